// The arena: where collectors and crowd spawn, how the crowd phase ends and the battle is scheduled, the fall
// volume, the ball-hit window and the AI's questions, on the shipped character templates with real physics and
// navigation.
#include <algorithm>
#include <map>
#include <set>

#include "crowd_test_support.h"
#include "game/balls/ball_base.h"
#include "game/characters/skin_base.h"
#include "game/managers/timer_to_battle_manager.h"
#include "game/objects/follow_position.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace crowd_test;
using QB::Game::Data::LevelsVariablesEditor;
using QB::Game::Data::RangeIntValue;
using QB::Game::Managers::TimerToBattleManager;
using QB::Game::Objects::BallBase;
using QB::Game::Objects::FollowPosition;

namespace {

// Shared set-up and lookups for the arena tests. The helpers dereference what Find returns without
// a check, so the level from SpawnLevel must hold the paths "Cameras/..." and "Ground/..." they
// ask for; renaming one of those objects in the template crashes the tests rather than failing an
// expectation.
class ArenaTest : public CrowdTest {
 protected:
  // n counts the player too: 3 gives the player and two enemies. It replaces the whole level list
  // with one entry, and the tests call it before SpawnLevel so that the level is built with it.
  void SetCollectorCount(int n) { GameConfig::Current().Levels = LevelsVariablesEditor({RangeIntValue(n)}); }

  // The pointers keep the order of Pickups(), which is the spawn order, so a test can name a
  // member by its index. The list is a snapshot and does not own the members.
  std::vector<CharacterPickup*> Members(Arena& arena) {
    std::vector<CharacterPickup*> out;
    for (auto& ref : arena.Pickups()) out.push_back(ref.Get());
    return out;
  }
  engine::render::VirtualCamera* Camera(Arena& arena, const char* name) {
    return arena.transform().Find(std::string("Cameras/") + name)->gameObject().GetComponent<engine::render::VirtualCamera>();
  }
  FollowPosition* Follow(Arena& arena, const char* name) {
    return arena.transform().Find(std::string("Cameras/") + name)->gameObject().GetComponent<FollowPosition>();
  }
  engine::Transform& Fall(Arena& arena) { return *arena.transform().Find("Ground/Fall"); }
  engine::Transform& Disc(Arena& arena) { return *arena.transform().Find("Ground/Disc"); }
};

// A ground point drawn as the arena draws one: an angle in [-pi, pi], then a distance in [0, r].
Vector3 drawCandidate(float r) {
  // The angle has to be drawn before the distance. The tests replay a seeded stream through this
  // function, and swapping the two draws would give other points from the same seed.
  float theta = engine::Random::Range(-engine::Mathf::PI, engine::Mathf::PI);
  float d = engine::Random::Range(0.f, r);
  // The angle is measured from +z towards +x: 0 gives {0, 0, d} and a quarter turn gives {d, 0,
  // 0}.
  return {d * std::sin(theta), 0, d * std::cos(theta)};
}

// The collectors stand 360/n degrees apart, starting from the player at 180 degrees. For three on
// radius 11 the angles are 180, 300 and 60. Each faces its own angle plus AddAngle: with 90 the
// player faces 270, which is {-1, 0, 0}, and the next faces 390, or 30, which is {0.5, 0, 0.866}.
// With nothing configured the result is that of AddAngle 180, which turns each to the centre.
TEST_F(ArenaTest, CollectorsStandEvenlyOnTheSpawnCircleFacingByItsAngle) {
  // The sideways distance of the two enemies on radius 11, 11 * sin(60°), about 9.53; their z is
  // 11 * cos(60°) = 5.5.
  const float s = 11 * std::sqrt(3.f) / 2;
  struct Case {
    const char* name;
    const char* circles;
    bool giant;
    std::vector<Vector3> at, facing;  // player first
  } cases[] = {
      {"none configured: radius 16, facing the centre", "[]", true,
       {{0, 0, -16}, {-16, 0, 0}, {0, 0, 16}, {16, 0, 0}},
       {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}}},
      {"radius 11, a quarter turn off the centre", R"([{"Radius": 11, "AddAngle": 90}])", false,
       {{0, 0, -11}, {-s, 0, 5.5f}, {s, 0, 5.5f}},
       {{-1, 0, 0}, {0.5f, 0, 0.866f}, {0.5f, 0, -0.866f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCollectorCount(int(c.at.size()));
    GameConfig::Current().GamePlay.AddGiant = c.giant;
    LevelOptions options;
    options.groundSize = 40;  // the circle well inside the walkable area
    options.spawnCircles = c.circles;
    Arena* arena = SpawnLevel(options);
    ASSERT_NE(arena, nullptr);
    Frame();  // the collectors' own start

    // The collectors are the parent's first children, the player at index 0. The parent may have
    // more children than collectors, so the size is checked as a lower bound.
    auto& children = arena->CharactersParent()->children();
    ASSERT_GE(children.size(), c.at.size());
    std::set<std::vector<float>> colours;
    for (size_t i = 0; i < c.at.size(); ++i) {
      SCOPED_TRACE(i);
      GameObject& go = children[i]->gameObject();
      auto* collector = go.GetComponent<CharacterGame>();
      ASSERT_NE(collector, nullptr);
      EXPECT_EQ(collector->TypeCharacter(), i == 0 ? CharacterBase::eType::Player : CharacterBase::eType::Enemy);
      EXPECT_EQ(go.tag(), i == 0 ? "Player" : "CharacterEnemy");
      ExpectNear(go.transform().position(), c.at[i], 2e-3f);
      ExpectNear(go.transform().forward(), c.facing[i], 2e-3f);
      // The player is left out, as its colour is not part of the promise. A repeated colour
      // collapses in the set, and the size check after the loop then comes out too small.
      if (i > 0) {
        engine::Color col = collector->Skin()->MainColor();
        colours.insert({col.r, col.g, col.b});
      }
    }
    EXPECT_EQ(colours.size(), c.at.size() - 1) << "no two enemies of a level share a colour";
    EXPECT_EQ(Follow(*arena, "CharacterFollow")->Follow.Get(), &children[0]->gameObject().transform());
    EXPECT_TRUE(Camera(*arena, "Character")->enabled());
    EXPECT_FALSE(Camera(*arena, "Ball")->enabled());
    EXPECT_FALSE(Camera(*arena, "Win")->enabled());
    EXPECT_EQ(arena->transform().Find("Giant")->gameObject().activeSelf(), c.giant);
    // Removed at once rather than at the end of a frame, so the next case spawns its level with no
    // arena left over from this one.
    engine::DestroyImmediate(&arena->gameObject());
  }
}

// The count is density * pi * radius² / 10, rounded. Density 1 on radius 15 gives 70.7, so 71;
// density 2 on radius 1 gives 0.63, so 1; density 1 on radius 1 gives 0.31, so nobody. A radius of
// 0 gives 0.
TEST_F(ArenaTest, CrowdCountIsDensityPerTenSquareUnitsRoundedToTheNearest) {
  struct Case {
    float density, radius;
    int count;
  } cases[] = {{1, 15, 71}, {1, 10, 31}, {1.5f, 16, 121}, {0.1f, 16, 8}, {2, 1, 1}, {1, 1, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    Arena::CrowdSpawnData data;
    data.m_Density = c.density;
    EXPECT_EQ(data.GetCrowdCount(c.radius), c.count) << c.density << " on radius " << c.radius;
  }
}

TEST_F(ArenaTest, CrowdSpawnsWithinTheGroundClearOfTheCollectorsTheGiantAndEachOther) {
  LevelOptions options;
  options.groundSize = 30;
  options.density = 1;
  options.spawnCircles = R"([{"Radius": 10, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  // Ground size is a diameter, so 30 means radius 15 and 71 members. The count uses the full
  // radius, while the members are placed within 13.5, which is 1.5 inside the rim.
  ASSERT_EQ(arena->Count(), 71);
  std::vector<Vector3> collectors;
  for (auto type : {CharacterBase::eType::Player, CharacterBase::eType::Enemy})
    for (CharacterGame* c : Collectors(*arena, type)) collectors.push_back(c->transform().position());
  ASSERT_EQ(collectors.size(), 4u);
  std::vector<Vector3> placed;
  std::set<int> facings;
  for (auto& ref : arena->Pickups()) {
    ASSERT_TRUE(ref);
    Vector3 p = ref->transform().position();
    EXPECT_EQ(p.y, 0.f);
    EXPECT_LE(p.magnitude(), 13.5f + 1e-4f);
    EXPECT_GE(p.magnitude(), 4.5f) << "the giant's hole";
    for (const Vector3& c : collectors) EXPECT_GE(Flat(p, c), 2.5f);
    for (const Vector3& q : placed) EXPECT_GE(Flat(p, q), 0.7f);
    placed.push_back(p);
    Vector3 f = ref->transform().forward();
    // With x before z the yaw is measured from +z, so a forward of {1, 0, 0} reads as 90 degrees.
    float yaw = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    // atan2 answers in -180 to 180, so a negative yaw is shifted by a full turn: -90 becomes 270.
    float whole = std::round(yaw < 0 ? yaw + 360 : yaw);
    EXPECT_NEAR(yaw < 0 ? yaw + 360 : yaw, whole, 0.01f) << "whole degrees";
    // The remainder folds 360 back to 0. A yaw a hair below zero becomes 359.999 and rounds to
    // 360, which would otherwise count as a second facing for the same direction.
    facings.insert(int(whole) % 360);
  }
  // Even draws over 360 whole degrees would give 71 members about 64 different facings, so 40
  // leaves wide room for chance.
  EXPECT_GT(facings.size(), 40u) << "facings are drawn, not shared";
}

TEST_F(ArenaTest, RandomGroundPointsKeepClearOfHolesAndFallBackToTheBestOfTwentyTries) {
  // No hole: the first try, one angle and one distance drawn.
  Arena::CrowdSpawnData open;
  engine::Random::InitState(5);
  Vector3 first = open.GetNewRandomPosition(10);
  // The number that follows the call shows how much of the stream the call used. If it equals the
  // one after a hand-made candidate from the same seed, the call made exactly one try of two
  // draws.
  uint32_t next = engine::Random::NextUInt();
  engine::Random::InitState(5);
  ExpectNear(first, drawCandidate(10), 1e-5f);
  EXPECT_EQ(engine::Random::NextUInt(), next);

  // A giant's hole in the middle: candidates inside it are drawn again.
  Arena::CrowdSpawnData giant;
  giant.AddHoleGiant({0, 0, 0});
  int nearRim = 0;
  // These draws carry on the stream seeded with 5 above, so the points, and the count near the
  // rim, repeat from run to run.
  for (int i = 0; i < 400; ++i) {
    Vector3 p = giant.GetNewRandomPosition(13.5f);
    ASSERT_GE(p.magnitude(), giant.m_CharacterRadiusData.Giant);
    ASSERT_LE(p.magnitude(), 13.5f + 1e-4f);
    if (p.magnitude() > 12) ++nearRim;
  }
  // Uniform in distance: the outer 1.5 of the 8.5 units left hold about a sixth of the points, not the third an
  // area-uniform draw would give.
  EXPECT_GT(nearRim, 30);
  // About 71 of the 400 points are expected here (400 * 1.5 / 8.5). The bounds of 30 and 110 lie
  // some five standard deviations to either side.
  EXPECT_LT(nearRim, 110);

  // Holes over the whole ground: after twenty tries the one whose nearest hole centre is farthest away.
  Arena::CrowdSpawnData blocked;
  // Each hole covers the whole disc: a point within 10 of the origin is at most 30 from either
  // centre, well under the radius of 100. No try can succeed, so the fallback has to answer.
  blocked.AddHole({-20, 0, 0}, 100);
  blocked.AddHole({20, 0, 0}, 100);
  for (uint64_t seed : {1u, 2u, 3u}) {
    engine::Random::InitState(seed);
    Vector3 got = blocked.GetNewRandomPosition(10);
    next = engine::Random::NextUInt();
    engine::Random::InitState(seed);
    Vector3 best;
    float bestNearest = -1;
    for (int i = 0; i < 20; ++i) {
      Vector3 c = drawCandidate(10);
      // Squared distances order the candidates as plain ones would. The point {0, 0, 10} scores
      // 500 and {10, 0, 0} scores 100, so the best candidates lie near the z axis and far out.
      float nearest = std::min((c - Vector3{-20, 0, 0}).sqrMagnitude(), (c - Vector3{20, 0, 0}).sqrMagnitude());
      // The strict comparison keeps the earlier of two equal candidates, and both variables have
      // to change together for the next comparison to be right.
      if (nearest > bestNearest) best = c, bestNearest = nearest;
    }
    EXPECT_EQ(engine::Random::NextUInt(), next) << "exactly twenty tries";
    ExpectNear(got, best, 1e-5f);
  }
}

// The crowd phase ends when every member is taken or dead; the battle follows once, after a delay of real time.
TEST_F(ArenaTest, TheLastMemberGoneCompletesThePhaseAndSchedulesTheBattleOnce) {
  SetCollectorCount(2);
  LevelOptions options;
  // On the ground of 32 the radius is 16, so the count is 0.05 * pi * 256 / 10 = 4.02, rounded to
  // 4.
  options.density = 0.05f;  // 4 members
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  ASSERT_EQ(arena->Count(), 4);
  std::vector<float> progress;
  int completed = 0, battles = 0;
  on.On(Arena::OnProgressionUpdated, [&](Arena* a, float p) {
    EXPECT_EQ(a, arena);
    progress.push_back(p);
  });
  on.On(Arena::OnPickupCompleted, [&](Arena*) { ++completed; });
  on.On(Arena::OnStartToBall, [&](Arena*) { ++battles; });
  auto members = Members(*arena);

  members[0]->Damage(3, members[0]->transform().position(), {1, 0, 0});
  members[1]->StartPickupAnimation();
  members[2]->StartPickupAnimation();
  EXPECT_EQ(arena->DieCount(), 1);
  EXPECT_EQ(arena->PickedupCount(), 2);
  EXPECT_FALSE(arena->IsCompleted());
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(arena->IsBalls());
  members[3]->StartPickupAnimation();
  // Deaths and pickups move the progress alike, by one of four members each: the death gives 0.25
  // and the three pickups the rest, with one event per member.
  EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
  EXPECT_TRUE(arena->IsCompleted());
  EXPECT_EQ(completed, 1);
  // The arena counts as being in its ball phase as soon as the crowd is gone, before the event
  // that starts the battle is raised.
  EXPECT_TRUE(arena->IsBalls());
  EXPECT_EQ(battles, 0) << "after the delay, not at once";

  // The delay is real time: a frozen game clock does not hold the battle back.
  engine::Time::SetTimeScale(0);
  Frames(0.45f);
  EXPECT_EQ(battles, 0);
  // Nothing at 0.45 s and one battle by 0.55 s: together the two checks pin the delay between
  // those times.
  Frames(0.1f);
  EXPECT_EQ(battles, 1);
  engine::Time::SetTimeScale(1);
  Frames(0.4f);
  // The battle widens the ground by a quarter, from 32 to 40, and the fall volume follows from 31
  // to 39.
  EXPECT_NEAR(arena->Ground()->Size(), 32 * 1.25f, 1e-3f);
  EXPECT_NEAR(Fall(*arena).localScale().x, 32 * 1.25f - 1, 1e-3f) << "the fall volume stays 1 smaller";

  // Later deaths complete it again, but the battle is not scheduled twice; the countdown's end changes nothing.
  Player(*arena)->SetFall();
  // A collector's fall raises the completion event a second time, so a listener must bear being
  // called more than once for one level.
  EXPECT_EQ(completed, 2);
  GameObject* timer = Make(R"({"name": "Timer", "components": [ { "type": "TimerToBattleManager" } ]})");
  GameConfig::Current().GamePlay.TimerToBalls.Time = 0.1f;
  StartLevel();
  // Counted here, after the fall, so that the check below covers just what the countdown's end
  // does.
  size_t events = progress.size();
  // Long enough for the 0.1 s countdown and a further battle delay of about half a second, so a
  // battle scheduled twice would show up in the count.
  Frames(1.5f);
  EXPECT_FALSE(timer->GetComponent<TimerToBattleManager>()->IsWork()) << "the countdown ran out";
  EXPECT_EQ(progress.size(), events);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(battles, 1);
}

// Members left at the end count as picked up and as vanished, but are credited to no collector. Of
// the four here one is dead, so 3 taken and 1 dead complete the phase, and the battle follows
// after its usual delay.
TEST_F(ArenaTest, TheCountdownsEndTakesTheRemainingCrowdForNobody) {
  SetCollectorCount(3);
  LevelOptions options;
  options.density = 0.05f;
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  Make(R"({"name": "Timer", "components": [ { "type": "TimerToBattleManager" } ]})");
  GameConfig::Current().GamePlay.TimerToBalls.Time = 0.5f;
  ParkCrowd(*arena);  // out of every collector's reach
  int completed = 0, battles = 0;
  on.On(Arena::OnPickupCompleted, [&](Arena*) { ++completed; });
  on.On(Arena::OnStartToBall, [&](Arena*) { ++battles; });
  auto members = Members(*arena);
  members[0]->Damage(1, {}, {});
  StartLevel();
  Frames(0.45f);
  EXPECT_EQ(arena->PickedupCount(), 0);
  // The countdown is 0.5 s: at 0.45 s nothing has been taken, and at 0.55 s all that remained has.
  Frames(0.1f);
  EXPECT_EQ(arena->PickedupCount(), 3);
  EXPECT_EQ(arena->VanishedCount(), 3);
  EXPECT_EQ(arena->DieCount(), 1);
  EXPECT_FALSE(members[0]->IsPickuped()) << "the dead member stays where it fell";
  for (auto type : {CharacterBase::eType::Player, CharacterBase::eType::Enemy})
    for (CharacterGame* c : Collectors(*arena, type)) EXPECT_EQ(c->PickupCount(), 0);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(arena->IsBalls());
  Frames(0.6f);
  EXPECT_EQ(battles, 1);
}

TEST_F(ArenaTest, TheFallVolumeStaysSmallerThanTheGroundByTheSameAmount) {
  Arena* arena = SpawnLevel();
  ArenaGround* ground = arena->Ground();
  EXPECT_EQ(ground->Size(), 32.f);
  // The sizes end on 32 so that the volume is left at 31, the value expected to stay once the disc
  // is gone.
  for (float size : {40.f, 20.f, 32.f}) {
    ground->SetSize(size);
    EXPECT_EQ(Disc(*arena).localScale(), (Vector3{size, 1, size}));
    EXPECT_EQ(Fall(*arena).localScale(), (Vector3{size - 1, 8, size - 1}));
  }
  // The disc must be gone at once, as the next line already asks for the size. Without a disc the
  // size reads as 1 and SetSize changes nothing.
  engine::DestroyImmediate(&Disc(*arena).gameObject());
  EXPECT_EQ(ground->Size(), 1.f);
  ground->SetSize(50);
  EXPECT_EQ(Fall(*arena).localScale().x, 31.f) << "no ground: nothing to resize";
}

TEST_F(ArenaTest, LeavingTheFallVolumeKillsCollectorsAndBallsButNotTheCrowd) {
  SetCollectorCount(3);
  LevelOptions options;
  options.density = 0.05f;
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  GameObject* ball = Make(R"({"name": "Ball", "tag": "Ball", "position": [3, 1, 3], "components": [
      { "type": "SphereCollider", "m_Radius": 0.5 }, { "type": "Rigidbody", "m_IsKinematic": true },
      { "type": "BallBase" } ]})");
  // Leaving needs an earlier overlap, so physics first gets a few steps with everything inside the
  // volume.
  Frames(0.1f);
  std::vector<CharacterBase*> died;
  std::vector<BallBase*> ballsDied;
  on.On(CharacterBase::OnDie, [&](CharacterBase* c) { died.push_back(c); });
  on.On(BallBase::OnDie, [&](BallBase* b) { ballsDied.push_back(b); });

  CharacterGame* player = Player(*arena);
  auto enemies = Collectors(*arena, CharacterBase::eType::Enemy);
  ASSERT_EQ(enemies.size(), 2u);
  CharacterPickup* member = arena->Pickups()[0].Get();
  // Switched off inside the volume (a collector turning into its ball): it did not leave the arena.
  enemies[1]->gameObject().SetActive(false);
  Frames(0.1f);
  EXPECT_TRUE(died.empty());

  // Each one goes to a side of its own, so they do not meet there. A distance of 25 is well past
  // the volume, which is 31 wide and so reaches 15.5 from the centre.
  player->transform().SetPosition({0, 0, -25});
  enemies[0]->GetComponent<engine::nav::NavMeshAgent>()->SetEnabled(false);  // or the agent keeps it on the mesh
  enemies[0]->transform().SetPosition({25, 0, 0});
  member->transform().SetPosition({0, 0, 25});
  ball->transform().SetPosition({-25, 1, 0});
  Frames(0.1f);
  EXPECT_TRUE(player->IsDie());
  EXPECT_TRUE(enemies[0]->IsDie());
  EXPECT_FALSE(enemies[1]->IsDie());
  EXPECT_EQ(died.size(), 2u);
  EXPECT_FALSE(member->IsDie());
  EXPECT_TRUE(member->IsCanPickup());
  BallBase* fallen = ball->GetComponent<BallBase>();
  EXPECT_EQ(ballsDied, (std::vector<BallBase*>{fallen}));
}

// The hits are reported by hand on bare objects without colliders, so what is tested is the
// arena's record of pairs and not the contact itself.
TEST_F(ArenaTest, OneContactBetweenTwoBallsCountsAsOneHitWithinTheWindow) {
  Arena* arena = SpawnLevel();
  BallBase* a = GameObject::Create("A")->AddComponent<BallBase>();
  BallBase* b = GameObject::Create("B")->AddComponent<BallBase>();
  BallBase* c = GameObject::Create("C")->AddComponent<BallBase>();
  EXPECT_TRUE(arena->IsCanHit(a, b)) << "never hit";
  arena->AddBallHit(a, b);
  EXPECT_FALSE(arena->IsCanHit(a, b));
  EXPECT_FALSE(arena->IsCanHit(b, a)) << "the pair in either order";
  EXPECT_TRUE(arena->IsCanHit(a, c));
  for (int i = 0; i < 8; ++i) Frame();  // 0.133 s
  // Still blocked after 8 frames of 1/60 s and free after 10, so the window closes between 0.133
  // and 0.167 s.
  EXPECT_FALSE(arena->IsCanHit(b, a));
  Frame(), Frame();  // 0.167 s
  EXPECT_TRUE(arena->IsCanHit(a, b));
  EXPECT_TRUE(arena->IsCanHit(b, a));

  arena->AddBallHit(b, a);  // refreshes the pair's record
  EXPECT_FALSE(arena->IsCanHit(a, b));
  engine::Time::SetTimeScale(0);
  Frames(1);
  EXPECT_FALSE(arena->IsCanHit(a, b)) << "the window is game time";
  engine::Time::SetTimeScale(1);
  Frames(0.2f);
  EXPECT_TRUE(arena->IsCanHit(a, b));
}

TEST_F(ArenaTest, ARandomCloseCharacterIsOneOfTheThreeNearestThatCanBeTaken) {
  SetCollectorCount(2);
  LevelOptions options;
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  auto m = Members(*arena);
  ASSERT_EQ(m.size(), 8u);
  // In spawn order: m[1] is pushed out of the three by m[3]; m[6] ties with m[0], which spawned first.
  const float x[] = {3, 5, 1, 2, 0.5f, 0.6f, 3, 4};
  // Of those that can be taken, the nearest three are m[2] at 1, m[3] at 2 and m[0] at 3.
  for (size_t i = 0; i < m.size(); ++i) m[i]->transform().SetPosition({x[i], 0, 0});
  // m[4] and m[5] stand closest of all, at 0.5 and 0.6, so a choice by distance alone would return
  // them although one is taken and the other dead.
  m[4]->StartPickupAnimation();
  m[5]->Damage(1, {}, {});

  auto draws = [&](int n) {
    std::map<CharacterPickup*, int> seen;
    // A null answer would become a key of its own, so the size check below also shows that none
    // was given.
    for (int i = 0; i < n; ++i) ++seen[arena->GetRandomCloseCharacter({0, 0, 0})];
    return seen;
  };
  auto seen = draws(300);
  // The size has to be checked before the counts: reading seen[p] adds a missing key and would
  // hide it.
  EXPECT_EQ(seen.size(), 3u);
  // An even choice gives each about 100 of the 300 draws; 60 allows for chance.
  for (CharacterPickup* p : {m[2], m[3], m[0]}) EXPECT_GT(seen[p], 60);

  // This leaves m[7] at 4 and m[1] at 5. With fewer than three left, the choice is among those
  // there are.
  for (size_t i : {0, 2, 3, 6}) m[i]->StartPickupAnimation();
  seen = draws(100);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[m[1]], 20);
  EXPECT_GT(seen[m[7]], 20);

  m[7]->StartPickupAnimation();
  m[1]->Damage(1, {}, {});
  EXPECT_EQ(arena->GetRandomCloseCharacter({0, 0, 0}), nullptr);
}

TEST_F(ArenaTest, BallsTakeOverTheCameraAnswerTheAIAndReportTheLastEnemyDeath) {
  SetCollectorCount(3);
  LevelOptions options;
  options.spawnCircles = R"([{"Radius": 8, "AddAngle": 180}])";
  Arena* arena = SpawnLevel(options);
  auto enemies = Collectors(*arena, CharacterBase::eType::Enemy);
  ASSERT_EQ(enemies.size(), 2u);
  // Init ties the ball to its character. The balls are otherwise made alike, so that is how the
  // arena can tell the player's ball from an enemy's.
  auto ballFor = [&](CharacterBase* c, Vector3 at) {
    GameObject* go = GameObject::Create("Ball");
    go->transform().SetPosition(at);
    BallBase* b = go->AddComponent<BallBase>();
    b->Init(c);
    return b;
  };
  BallBase* mine = ballFor(Player(*arena), {0, 0, 0});
  BallBase* e1 = ballFor(enemies[0], {0, 0, -10});
  BallBase* e2 = ballFor(enemies[1], {0, 0, -5});
  EXPECT_EQ(arena->Balls().size(), 3u);
  // No frame has run since the balls were made, so the cameras change over as part of making them.
  EXPECT_TRUE(Camera(*arena, "Ball")->enabled());
  EXPECT_FALSE(Camera(*arena, "Character")->enabled());
  EXPECT_EQ(Follow(*arena, "BallFollow")->Follow.Get(), &mine->transform());
  EXPECT_EQ(Follow(*arena, "WinFollow")->Follow.Get(), &mine->transform());

  // Through the target and beyond by up to 5 units, as long as that stays 1 inside the rim (ground 32).
  struct Aim {
    Vector3 from, target, expected;
  } aims[] = {
      {{0, 0, -10}, {0, 0, 0}, {0, 0, 5}},
      {{0, 0, -5}, {0, 0, 12}, {0, 0, 14}},
      {{0, 0, 0}, {0, 0, 16}, {0, 0, 16}},  // nothing inside: the target itself
  };
  // The rim is at 16, so a point has to stay short of 15. From -5 at a target of 12, the full 5
  // beyond would be 17; 12 + 3 = 15 lies on the limit and is not taken, and 12 + 2 = 14 is the
  // answer.
  for (const Aim& a : aims) {
    e1->transform().SetPosition(a.from);
    mine->transform().SetPosition(a.target);
    ExpectNear(arena->GetAttackToPlayerPosition(e1), a.expected);
  }
  e1->transform().SetPosition({0, 0, -10});
  mine->transform().SetPosition({0, 0, 0});
  ExpectNear(arena->GetAttackToEnemyPosition(e1), {0, 0, 0});  // at the other enemy, 5 beyond it

  // A point for a ball to head for, clear of a hole laid flat on the ground and 1.5 inside the rim.
  for (int i = 0; i < 200; ++i) {
    Vector3 p = arena->GetRandomPoint({3, 7, 4}, 5);
    ASSERT_EQ(p.y, 0.f);
    ASSERT_GE(Flat(p, {3, 0, 4}), 5.f);
    ASSERT_LE(p.magnitude(), 14.5f + 1e-4f);
  }

  int allDied = 0;
  on.On(Arena::OnAllEnemiesDied, [&](Arena*) { ++allDied; });
  e2->SetDie();
  EXPECT_EQ(allDied, 0);
  ExpectNear(arena->GetAttackToEnemyPosition(e1), {0, 0, 5});  // the last enemy goes for the player
  e1->SetDie();
  EXPECT_EQ(allDied, 1);
  mine->SetDie();
  // The event comes again when the player's ball dies with no enemy left, so it is not limited to
  // one per level.
  EXPECT_EQ(allDied, 2);
  ExpectNear(arena->GetAttackToPlayerPosition(e1), {0, 0, 0});  // no player ball: the centre

  // A failed level stops the following only; a completed one also brings the win camera after its delay.
  GameManagerBase::OnLevelFailed.Raise();
  EXPECT_FALSE(Follow(*arena, "BallFollow")->Follow);
  EXPECT_FALSE(Follow(*arena, "CharacterFollow")->Follow);
  EXPECT_TRUE(Follow(*arena, "WinFollow")->Follow) << "the win camera keeps the player's ball";
  // Longer than the win camera's delay, so a camera scheduled by the failure would be on by now.
  Frames(1);
  EXPECT_FALSE(Camera(*arena, "Win")->enabled());
  engine::Time::SetTimeScale(0);  // the delay is real time
  GameManagerBase::OnLevelCompleted.Raise();
  Frames(0.3f);
  EXPECT_FALSE(Camera(*arena, "Win")->enabled());
  // Off at 0.3 s and on by 0.5 s, which bounds the delay of the win camera.
  Frames(0.2f);
  EXPECT_TRUE(Camera(*arena, "Win")->enabled());
}

}  // namespace

// A game reset builds the next level at once; the old one, its ground widened for the battle, must not be part of the
// new level's navigation mesh.
TEST_F(ArenaTest, AResetLevelsNavigationCoversOnlyItsOwnGround) {
  Make(R"({"name": "Spawner", "components": [ { "type": "LevelSpawner", "m_Template": "templates/Level.json" } ]})");
  Frame();
  Frame();
  Arena* arena = Arena::Instance();
  ASSERT_TRUE(arena);
  const float size = arena->Ground()->Size();
  auto& nav = rt.Service<engine::nav::NavSystem>();
  // Outside the ground as built but inside the widened one. For a size of 32 the point is at 22,
  // past the rim at 16 by more than the search radius of 1, and within the 32 that doubling the
  // size reaches.
  const Vector3 beyond{size * 0.5f + 6, 0, 0};
  ASSERT_FALSE(nav.SamplePosition(beyond, 1.f)) << "outside the ground from the start";
  arena->Ground()->SetSize(size * 2);
  GameManagerBase::OnGameReset.Raise();
  Frame();
  Frame();
  ASSERT_NE(Arena::Instance(), arena);
  EXPECT_FLOAT_EQ(Arena::Instance()->Ground()->Size(), size);
  // Shows that a mesh was built for the new level; without this, the check below would also pass
  // with no mesh at all.
  EXPECT_TRUE(nav.SamplePosition({0, 0, 0}, 1.f));
  EXPECT_FALSE(nav.SamplePosition(beyond, 1.f)) << "the old, widened ground leaked into the new mesh";
}
