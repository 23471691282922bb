// The collectors of the crowd phase on the shipped templates: taking crowd members through real physics triggers,
// growing by the tuning tables, the player's joystick walk and knock-back, the enemies' chase with real DetourCrowd
// agents on a real navigation mesh, and the jump that hands a collector over to its ball.
#include <algorithm>

#include "crowd_test_support.h"
#include "game/balls/ball_base.h"
#include "game/characters/skin_base.h"
#include "input/button_joystick_base.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

using namespace crowd_test;
using QB::Game::Characters::CharacterGameControllerBase;
using QB::Game::Characters::CharacterGameEnemy;
using QB::Game::Characters::CharacterGamePlayer;
using QB::Game::Data::LevelsVariablesEditor;
using QB::Game::Data::RangeIntValue;
using QB::Game::Input::ButtonJoystickBase;
using QB::Game::Objects::BallBase;
using eState = CharacterGameControllerBase::eState;

namespace {

// Tests share one level with a player and a single enemy, drive it through the static events that
// the game itself raises, and read the results back after running fixed 1/60 s frames.
class CollectorsTest : public CrowdTest {
 protected:
  // The base goes first because it loads the test configuration; a level list set before it would
  // not be in the object that Current returns afterwards.
  void SetUp() override {
    CrowdTest::SetUp();
    GameConfig::Current().Levels = LevelsVariablesEditor({RangeIntValue(2)});  // the player and one enemy
  }
  // Puts the collectors on one circle of the given radius, turned by 180 degrees. The player
  // template is read here, so a test has to patch it before calling this. The spawn frame has
  // already run when it returns.
  Arena* Level(float density = 0.05f, float circle = 8) {
    LevelOptions options;
    options.density = density;
    options.spawnCircles = R"([{"Radius": )" + std::to_string(circle) + R"(, "AddAngle": 180}])";
    options.player = m_PlayerTemplate;
    return SpawnLevel(options);
  }
  // at throws when no enemy was spawned, so the test fails there instead of reading past an empty
  // list.
  static CharacterGame* Enemy(Arena& arena) { return Collectors(arena, CharacterBase::eType::Enemy).at(0); }
  // The arguments are x then z, so 0 is +z and angles grow towards +x: a forward of (1, 0, 0)
  // gives 90.
  static float Yaw(const engine::Transform& t) {
    Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
  }
  // Reads the animator flag rather than any movement, so it can be checked straight after an event
  // without running a frame.
  static bool Walking(CharacterBase& c) { return c.animator()->GetBool(CharacterGameControllerBase::k_Walk); }

  // PatchedTemplate returns the same path it was given; what changes is the assets root, which
  // then points at the edited copy.
  std::string m_PlayerTemplate = "templates/Player.json";
};

TEST_F(CollectorsTest, ACollectorStartsAtTheSizeOfItsTablesFirstEntry) {
  struct Case {
    const char* name;
    bool emptyEnemyTable;
    float player, enemy;
  } cases[] = {{"both tables", false, 1.2f, 0.8f}, {"no enemy table: the template's size", true, 1.2f, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cleared table stays cleared for the rest of the test, so this case has to come last.
    if (c.emptyEnemyTable) GameConfig::Current().Settings.EnemyCharacter.PickupScale = {};
    Arena* arena = Level();
    Frame();
    EXPECT_EQ(Player(*arena)->transform().localScale(), (Vector3{c.player, c.player, c.player}));
    EXPECT_EQ(Enemy(*arena)->transform().localScale(), (Vector3{c.enemy, c.enemy, c.enemy}));
    // Removed at once, so that the next case spawns its level with no earlier arena or characters
    // around.
    engine::DestroyImmediate(&arena->gameObject());
  }
}

// The player walks through a dead member (its trigger does not block) and takes the live one behind it.
TEST_F(CollectorsTest, ACollectorTakesTheLiveMembersItRunsIntoAndPassesTheDeadOnes) {
  MainCamera();
  Arena* arena = Level();
  CharacterGame* player = Player(*arena);
  CharacterPickup* dead = arena->Pickups()[0].Get();
  CharacterPickup* live = arena->Pickups()[1].Get();
  ParkCrowd(*arena, {dead, live});
  // Both stand on the straight line from the player's start to the centre, the dead one nearer, so
  // the player can reach the live one only by going through it.
  dead->transform().SetPosition({0, 0, -6});
  live->transform().SetPosition({0, 0, -3});
  // One point of damage is enough to kill a member; the IsDie check below confirms it.
  dead->Damage(1, {}, {});
  std::vector<CharacterPickup*> taken;
  std::vector<std::pair<CharacterGame*, int>> counts;
  on.On(CharacterPickup::OnPickuped, [&](CharacterPickup* p) { taken.push_back(p); });
  on.On(CharacterGame::OnPickupCountUpdated, [&](CharacterGame* c, int n) { counts.push_back({c, n}); });
  Frame();
  auto* skin = player->Skin()->GetComponentInChildren<engine::render::Renderer>();
  // Taken before any pickup, as the flash changes the material colour and the end of the test
  // compares against this value.
  const engine::Color resting = skin->material().color();

  StartLevel();
  ButtonJoystickBase::OnTapDown.Raise();  // no drag: it walks the way it faces, towards the centre
  // Stops on the very frame of the pickup, so the checks below see the state before growth and
  // flash have run. The live member is about 5 units away at 5 units per second, so 2 seconds
  // leave room.
  ASSERT_TRUE(RunUntil([&] { return !taken.empty(); }, 2));
  EXPECT_EQ(taken, std::vector<CharacterPickup*>{live});
  EXPECT_GT(player->transform().position().z, dead->transform().position().z) << "it passed the dead one";
  EXPECT_TRUE(live->IsPickuped());
  EXPECT_FALSE(live->gameObject().activeSelf());
  EXPECT_FALSE(dead->IsPickuped());
  EXPECT_TRUE(dead->IsDie());
  EXPECT_EQ(player->PickupCount(), 1);
  EXPECT_EQ(counts, (std::vector<std::pair<CharacterGame*, int>>{{player, 1}}));
  EXPECT_EQ(Enemy(*arena)->PickupCount(), 0);
  EXPECT_EQ(arena->PickedupCount(), 1);
  EXPECT_EQ(arena->DieCount(), 1);
  // Dead members count as progress too: one taken plus one dead makes 2 over the total.
  EXPECT_FLOAT_EQ(arena->Progression(), 2.f / float(arena->Count()));
  // The burst stays in the level where the member stood.
  engine::Transform* burst = arena->CharactersParent()->Find("PickupBurst");
  ASSERT_NE(burst, nullptr);
  // The member itself is inactive by now, so the burst can be active in the hierarchy only because
  // it was moved out from under it.
  EXPECT_TRUE(burst->gameObject().activeInHierarchy());
  EXPECT_LT(Flat(burst->position(), {0, 0, -3}), 0.01f);

  // It grows to the player table's size for one (1.2 at 0, 2.0 at 4) and flashes back to its resting colour.
  Frames(0.05f);
  // Three frames in, the flash is still under way; the 24 frames that follow let both the flash
  // and the growth finish.
  EXPECT_NE(skin->material().color(), resting);
  Frames(0.4f);
  // A quarter of the way from 0 to 4 in the table: 1.2 + (2.0 - 1.2) / 4 = 1.4.
  EXPECT_NEAR(player->transform().localScale().x, 1.4f, 1e-4f);
  EXPECT_EQ(skin->material().color(), resting);
  EXPECT_EQ(player->PickupCount(), 1) << "nothing else came its way";
  EXPECT_FLOAT_EQ(player->Controller()->Velocity(), 5 * 0.875f) << "slower by the player's speed table";
  ButtonJoystickBase::OnTapUp.Raise();
}

// The level is never started, so neither collector walks and the positions set by hand decide what
// touches what.
TEST_F(CollectorsTest, TwoCollectorsTouchingOneMemberInTheSameStepOnlyOneTakesIt) {
  Arena* arena = Level();
  CharacterGame* player = Player(*arena);
  CharacterGame* enemy = Enemy(*arena);
  CharacterPickup* member = arena->Pickups()[0].Get();
  CharacterPickup* untagged = arena->Pickups()[1].Get();
  untagged->gameObject().SetTag("Untagged");
  ParkCrowd(*arena);
  player->transform().SetPosition({-0.6f, 0, 0});
  enemy->transform().SetPosition({0.5f, 0, 0});
  // Lets physics take in the moved collectors before the handlers are added and a member is placed
  // between them.
  Frames(0.1f);
  int taken = 0, updates = 0;
  on.On(CharacterPickup::OnPickuped, [&](CharacterPickup*) { ++taken; });
  on.On(CharacterGame::OnPickupCountUpdated, [&](CharacterGame*, int) { ++updates; });

  untagged->transform().SetPosition({0, 0, 0});  // not tagged as crowd: not for taking
  Frames(0.1f);
  EXPECT_TRUE(untagged->IsCanPickup());
  // Moved out of reach first, so that the tagged member is the only one touching the collectors in
  // the next step.
  untagged->transform().SetPosition({0, 0, 30});
  member->transform().SetPosition({0, 0, 0});  // into both at once
  Frames(0.1f);
  EXPECT_TRUE(member->IsPickuped());
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(updates, 1);
  // Which of the two wins is left open; the sum only demands that the member is counted once.
  EXPECT_EQ(player->PickupCount() + enemy->PickupCount(), 1);
}

TEST_F(CollectorsTest, ThePlayerWalksWhileTheFingerIsDownTurningAtItsRateOnlyInTheCrowdPhase) {
  MainCamera();
  Arena* arena = Level();
  ParkCrowd(*arena);
  CharacterGame* player = Player(*arena);
  auto* controller = dynamic_cast<CharacterGamePlayer*>(player->Controller());
  ASSERT_NE(controller, nullptr);
  Frame();
  const Vector3 start = player->transform().position();

  ButtonJoystickBase::OnTapDown.Raise();  // before the level starts: ignored
  // Half a second is long enough for a wrongly accepted tap to show as 2.5 units of walking.
  Frames(0.5f);
  EXPECT_FALSE(controller->Walk().IsWork);
  EXPECT_FALSE(Walking(*player));
  EXPECT_LT(Flat(player->transform().position(), start), 1e-3f);

  StartLevel();
  EXPECT_EQ(controller->State(), eState::CollectCrowd);
  ButtonJoystickBase::OnTapDown.Raise();
  EXPECT_TRUE(Walking(*player));
  ButtonJoystickBase::OnDrag.Raise({1, 0}, 0.3f, {});  // right on the screen is +x; the power is not the speed
  Frame();
  // One frame turns it by 720 / 60 = 12 degrees, starting from yaw 0.
  EXPECT_NEAR(Yaw(player->transform()), 12, 0.5f) << "720 degrees per second";
  // Twelve more frames could turn it 144 degrees while only 78 remain, so this also checks that
  // the turn stops at the target instead of overshooting.
  Frames(0.2f);
  EXPECT_NEAR(Yaw(player->transform()), 90, 0.01f);
  // The finger rests: no more drags, and it keeps walking that way at 5 units per second.
  Vector3 from = player->transform().position();
  // The crowd is parked, so the count stays at zero and the speed table does not slow the player
  // during this second.
  Frames(1);
  EXPECT_NEAR(player->transform().position().x - from.x, 5, 0.1f);
  EXPECT_NEAR(player->transform().position().z, from.z, 1e-3f);
  ButtonJoystickBase::OnDrag.Raise({0, 1}, 1, {});  // up on the screen: away from the camera, +z
  Frames(0.2f);
  EXPECT_NEAR(Yaw(player->transform()), 0, 0.01f);

  ButtonJoystickBase::OnTapUp.Raise();
  EXPECT_FALSE(Walking(*player));
  from = player->transform().position();
  Frames(0.5f);
  EXPECT_LT(Flat(player->transform().position(), from), 1e-3f);

  // The battle stops it even with the finger down; taps do nothing from then on.
  ButtonJoystickBase::OnTapDown.Raise();
  arena->PickupAllCrowd();
  // The battle does not begin in the same call that empties the crowd; 36 frames give the state
  // time to change.
  Frames(0.6f);
  EXPECT_EQ(controller->State(), eState::AnimationToBalls);
  EXPECT_FALSE(Walking(*player));
  ButtonJoystickBase::OnTapUp.Raise();
  ButtonJoystickBase::OnTapDown.Raise();
  EXPECT_TRUE(controller->Walk().IsWork) << "the tap-up was ignored too";
  EXPECT_FALSE(Walking(*player));
}

TEST_F(CollectorsTest, AHitKnocksThePlayerBackFadingOverItsTimeButNotWhenItKills) {
  m_PlayerTemplate = PatchedTemplate("templates/Player.json", [](nlohmann::json& j) {
    // Health 3 makes the first hit of 1 survivable and leaves 2, which the later hit of 5 exceeds.
    j["components"][0]["m_HealthData"]["m_Now"] = 3;
    j["components"][1]["m_DamageData"] = {{"m_Power", 8}, {"m_Time", 0.4}};
  });
  Arena* arena = Level();
  ParkCrowd(*arena);
  CharacterGame* player = Player(*arena);
  StartLevel();
  Frames(0.1f);
  Vector3 from = player->transform().position();
  player->Damage(1, from, {1, 0, 0});
  // 8 units per second fading to 0 in 0.4 s: 1.6 units.
  Frames(0.2f);
  // With a linear fade the speed has dropped from 8 to 4 after 0.2 s, so the distance is (8 + 4) /
  // 2 * 0.2 = 1.2.
  float half = player->transform().position().x - from.x;
  EXPECT_GT(half, 1.1f);
  EXPECT_LT(half, 1.3f);
  Frames(0.4f);
  // 0.6 s have passed, more than the 0.4 s of the push, so this is the whole distance: 8 * 0.4 / 2
  // = 1.6.
  EXPECT_NEAR(player->transform().position().x - from.x, 1.6f, 0.1f);
  float rest = player->transform().position().x;
  Frames(0.3f);
  EXPECT_NEAR(player->transform().position().x, rest, 1e-4f);

  // The finger is down before the fatal hit, so the last check covers walking as well as the push.
  ButtonJoystickBase::OnTapDown.Raise();
  player->Damage(5, player->transform().position(), {0, 0, 1});
  EXPECT_TRUE(player->IsDie());
  auto* controller = dynamic_cast<CharacterGamePlayer*>(player->Controller());
  EXPECT_EQ(controller->Knockback().DirNow(), Vector3{}) << "a hit on a dead player does nothing";
  from = player->transform().position();
  Frames(0.4f);
  EXPECT_LT(Flat(player->transform().position(), from), 1e-3f) << "a dead player neither walks nor is pushed";
}

TEST_F(CollectorsTest, AnEnemyChasesOneOfTheThreeNearestAndRetargetsWhenItsTargetGoes) {
  Arena* arena = Level(0.13f, 6);
  // The steps below use up at least five members: the first target, two others, the second target
  // and the third. The last chase needs a sixth.
  ASSERT_GE(arena->Count(), 6);
  CharacterGame* player = Player(*arena);
  CharacterGame* enemy = Enemy(*arena);
  auto* ai = dynamic_cast<CharacterGameEnemy*>(enemy->Controller());
  auto* agent = enemy->GetComponent<engine::nav::NavMeshAgent>();
  ASSERT_TRUE(ai && agent);
  Frame();
  // The enemy has no target until the level starts, even though members are already standing
  // around it.
  EXPECT_FALSE(ai->AI().CurrentTarget);
  EXPECT_FALSE(Walking(*enemy));
  EXPECT_FLOAT_EQ(agent->speed(), 4);
  EXPECT_FLOAT_EQ(agent->angularSpeed(), 540);
  EXPECT_GE(agent->avoidancePriority(), 1);
  EXPECT_LE(agent->avoidancePriority(), 99);

  // Which of the free members are among the three nearest to the enemy now.
  auto isAmongNearest = [&](CharacterPickup* target) {
    std::vector<float> d;
    for (auto& ref : arena->Pickups())
      if (ref && ref->IsCanPickup()) d.push_back(Flat(ref->transform().position(), enemy->transform().position()));
    std::sort(d.begin(), d.end());
    // With three or fewer left, each one qualifies. Otherwise the limit is the third smallest
    // distance: for 2, 3, 5 and 7 a target at 5 passes and one at 7 fails. The small margin
    // absorbs rounding.
    return d.size() <= 3 || Flat(target->transform().position(), enemy->transform().position()) <= d[2] + 1e-4f;
  };
  auto expectChasing = [&](const char* when) {
    SCOPED_TRACE(when);
    CharacterPickup* target = ai->AI().CurrentTarget.Get();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsCanPickup());
    EXPECT_TRUE(isAmongNearest(target));
    EXPECT_LT(Flat(agent->destination(), target->transform().position()), 0.05f);
    EXPECT_FALSE(agent->isStopped());
    EXPECT_TRUE(Walking(*enemy));
  };

  StartLevel();
  // No frame runs between the event and this check, so the target, the destination and the walk
  // flag have to be set inside the handler.
  expectChasing("level started");
  CharacterPickup* first = ai->AI().CurrentTarget.Get();
  ASSERT_TRUE(RunUntil([&] { return first->IsPickuped(); }, 10)) << "the agent walks it into its target";
  EXPECT_GE(enemy->PickupCount(), 1);
  EXPECT_NE(ai->AI().CurrentTarget.Get(), first);
  expectChasing("its target taken by itself");

  // Others taken while its target stays free: it keeps chasing the same one.
  CharacterPickup* second = ai->AI().CurrentTarget.Get();
  // These are taken without any collector, so the enemy hears of pickups that are not its own and
  // must not switch target for them.
  for (int i = 0; i < 2; ++i) {
    auto other = std::find_if(arena->Pickups().begin(), arena->Pickups().end(),
                              [&](auto& p) { return p && p->IsCanPickup() && p.Get() != second; });
    ASSERT_NE(other, arena->Pickups().end());
    (*other)->StartPickupAnimation();
    EXPECT_EQ(ai->AI().CurrentTarget.Get(), second);
  }
  // Noted before the player is put on the target, to prove that the pickup is credited to the
  // player and not to the chaser.
  int enemyCount = enemy->PickupCount();
  player->transform().SetPosition(second->transform().position());
  // In three frames the enemy covers at most 4 * 3 / 60 = 0.2 units, while the player already
  // stands on the member.
  Frames(0.05f);
  EXPECT_TRUE(second->IsPickuped());
  EXPECT_GE(player->PickupCount(), 1);
  EXPECT_EQ(enemy->PickupCount(), enemyCount);
  expectChasing("its target taken by the player");
  EXPECT_FLOAT_EQ(agent->speed(), ai->Velocity()) << "the speed follows its own count";
  // The enemy has taken at least one member by now, so its table must have brought it below the
  // starting speed of 4.
  EXPECT_LT(agent->speed(), 4);

  CharacterPickup* third = ai->AI().CurrentTarget.Get();
  // Death has to trigger a new choice just as a pickup does, again with no frame in between.
  third->Damage(1, {}, {});
  expectChasing("its target died");

  arena->PickupAllCrowd();
  // With no free member left the chase ends in the same call; the agent is switched off only
  // later, once the jump state is reached.
  EXPECT_FALSE(ai->AI().CurrentTarget);
  EXPECT_TRUE(agent->isStopped());
  EXPECT_FALSE(Walking(*enemy));
  Frames(0.6f);
  EXPECT_EQ(ai->State(), eState::AnimationToBalls);
  EXPECT_FALSE(agent->enabled());
}

// The jump's clip events rise the collector, tint and release the burst, and hand the first active ball over.
TEST_F(CollectorsTest, TheJumpToBallHandsTheCollectorOverToItsFirstActiveBall) {
  m_PlayerTemplate = PatchedTemplate("templates/Player.json", [](nlohmann::json& j) {
    // The inactive ball is listed first and two active ones follow, so the test can tell the first
    // active entry from the first entry and from the last.
    j["children"].push_back({{"name", "Spare"}, {"active", false}, {"components", {{{"type", "BallBase"}}}}});
    j["children"].push_back({{"name", "Ball"}, {"components", {{{"type", "BallBase"}}}}});
    j["children"].push_back({{"name", "Extra"}, {"components", {{{"type", "BallBase"}}}}});
    j["components"][0]["m_AnimationToBallsData"]["Balls"] = {"Spare", "Ball", "Extra"};
    // White at half alpha makes the tint visible: red, green and blue must come from the skin
    // while the alpha of 0.5 is kept.
    for (auto& child : j["children"])
      if (child["name"] == "ToBallBurst") child["components"][0]["main"]["startColor"] = {1, 1, 1, 0.5};
  });
  Arena* arena = Level();
  CharacterGame* player = Player(*arena);
  engine::Ref<GameObject> playerObject(&player->gameObject());
  // The balls and the burst are looked up now because the jump moves some of them to another
  // parent, where a search from the player would no longer find them.
  BallBase* ball = player->transform().Find("Ball")->gameObject().GetComponent<BallBase>();
  BallBase* spare = player->transform().Find("Spare")->gameObject().GetComponent<BallBase>();
  BallBase* extra = player->transform().Find("Extra")->gameObject().GetComponent<BallBase>();
  auto* burst = player->transform().Find("ToBallBurst")->gameObject().GetComponent<engine::render::ParticleSystem>();
  const engine::Color skin = player->Skin()->MainColor();
  StartLevel();
  Frame();
  const float ground = player->transform().position().y;
  std::vector<BallBase*> ready;
  on.On(BallBase::OnInited, [&](BallBase* b) {
    // The enemy jumps in the same phase, so its ball is filtered out.
    if (b->Character() == player) ready.push_back(b);
  });

  arena->PickupAllCrowd();
  float top = ground;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Height is sampled only while the player is active, which makes top the peak of the jump
        // before the handover.
        if (playerObject->activeSelf()) top = std::max(top, playerObject->transform().position().y);
        return !playerObject->activeSelf();
      },
      3));
  EXPECT_NEAR(top - ground, 1.5f, 0.05f) << "DistanceUp";
  EXPECT_EQ(ready, std::vector<BallBase*>{ball});
  EXPECT_EQ(ball->Character(), player);
  EXPECT_EQ(ball->transform().parent(), arena->CharactersParent());
  for (BallBase* other : {spare, extra}) {
    EXPECT_EQ(other->transform().parent(), &player->transform()) << "only one ball is handed over";
    EXPECT_FALSE(other->Character());
  }
  // The arena's own list must also hold exactly one ball for this player, with empty references
  // skipped.
  EXPECT_EQ(std::count_if(arena->Balls().begin(), arena->Balls().end(),
                          [&](const auto& b) { return b && b->Character() == player; }),
            1);
  EXPECT_EQ(burst->transform().parent(), arena->CharactersParent());
  // Under its new parent the burst keeps playing although the player's object is now inactive.
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(burst->main().startColor, (engine::Color{skin.r, skin.g, skin.b, 0.5f}));
  auto* ballCamera = arena->transform().Find("Cameras/Ball")->gameObject().GetComponent<engine::render::VirtualCamera>();
  EXPECT_TRUE(ballCamera->enabled());
  // The fall volume reaches from y -2 to 6, so a rise of 1.5 never leaves it; being deactivated
  // inside must not be taken for leaving it.
  EXPECT_FALSE(player->IsDie()) << "switched off inside the fall volume, not fallen";
}

}  // namespace
