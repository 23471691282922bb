// The giant of the crowd phase on its shipped template: its AI states, the walk, the attack reach, the hammer's blow
// through the real animator's events and real physics triggers, the ground marker, the crowd it walks into, and the
// stop for good when the battle begins.
#include <algorithm>
#include <fstream>

#include "crowd_test_support.h"
#include "game/characters/character_game_controller.h"
#include "game/characters/character_walk.h"
#include "game/characters/skin_base.h"
#include "game/balls/ball_base.h"
#include "game/giant/character_giant.h"
#include "game/giant/damage_position_icon.h"
#include "game/giant/giant_ai_states.h"
#include "game/giant/trigger_check_character.h"
#include "game/giant/trigger_check_player.h"
#include "game/giant/weapon_hammer.h"
#include "game/values/range_int_value.h"
#include "platform/anim/animator.h"
#include "platform/anim/ragdoll.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

using namespace crowd_test;
using QB::Game::Characters::CharacterGamePlayer;
using QB::Game::Characters::CharacterGiant;
using QB::Game::Characters::GiantAIBase;
using QB::Game::Data::LevelsVariablesEditor;
using QB::Game::Data::RangeIntValue;
using QB::Game::Objects::DamagePositionIcon;
using QB::Game::Objects::TriggerCheckCharacter;
using QB::Game::Objects::TriggerCheckPlayer;
using QB::Game::Objects::WeaponHammer;
using eAIState = GiantAIBase::eAIState;
using engine::Quaternion;

namespace {

// The state's numeric value indexes the table directly, so the names must stay in the order of the
// enum and cover each of its values.
const char* Name(eAIState s) {
  static const char* const k_Names[] = {"WaitStart", "WalkToPlayer", "Idle", "JumpToPlayer", "Attack", "IdleToBall"};
  return k_Names[int(s)];
}

// Returns a reference into the template, so a write through it changes the giant that is built
// later. If nothing matches, the test is marked failed but goes on with a shared empty value, so
// the caller still has something to write to.
nlohmann::json& Child(nlohmann::json& node, const std::string& name) {
  for (auto& c : node["children"])
    if (c["name"] == name) return c;
  ADD_FAILURE() << "no child " << name;
  static nlohmann::json none;
  return none;
}
// Works like Child() but matches the type and returns the first component that has it, so a second
// one of the same type cannot be reached.
nlohmann::json& Comp(nlohmann::json& node, const std::string& type) {
  for (auto& c : node["components"])
    if (c["type"] == type) return c;
  ADD_FAILURE() << "no component " << type;
  static nlohmann::json none;
  return none;
}

// Degrees about the vertical, 0 along +z and 90 along +x. The result jumps between 180 and -180 at
// the back, so checks near a half turn compare its absolute value.
float Yaw(const engine::Transform& t) {
  Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
}

// A character the hammer may hit: two colliders on one object, tagged for the hammer or not.
std::string Dummy(const std::string& name, const std::string& tag, Vector3 at, int health) {
  nlohmann::json j = {{"name", name},
                      {"tag", tag},
                      {"position", {at.x, at.y, at.z}},
                      {"components",
                       {{{"type", "CharacterBase"}, {"m_HealthData", {{"m_Now", health}}}},
                        {{"type", "SphereCollider"}, {"m_Radius", 0.3}, {"m_Center", {0, 0.5, 0}}},
                        {{"type", "SphereCollider"}, {"m_Radius", 0.3}, {"m_Center", {0, 1.2, 0}}}}}};
  return j.dump();
}

// Builds the scene for each giant test: a floor, the shipped giant with its JSON changed before
// parsing, and the player's character. Tests fix the random ranges through Tune(), start a state
// or the level, step frames and read the current state from whichever AI object is switched on.
class GiantTest : public CrowdTest {
 protected:
  void SetUp() override {
    CrowdTest::SetUp();
    // A unit box scaled to a height of 1 and centred at y = -0.5 has its top at y = 0, where the
    // characters are placed.
    Make(R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [80, 1, 80],
             "components": [ { "type": "BoxCollider" } ]})");
  }

  // The shipped giant at the origin facing +z, its data changed by edit, after its first frame (it waits).
  CharacterGiant* Giant(const std::function<void(nlohmann::json&)>& edit = {}) {
    nlohmann::json j;
    // Read as raw JSON so that edit can change it before it is parsed. The value is local and read
    // anew on each call, so one test's changes never reach another.
    std::ifstream(fs::path(CROWDSUMO_ASSETS_DIR) / "templates/Giant.json") >> j;
    // The default argument is an empty function, and calling that would throw.
    if (edit) edit(j);
    GameObject* go = engine::Instantiate(engine::ParseTemplate(j, "Giant.json"));
    Frame();
    auto* giant = go->GetComponent<CharacterGiant>();
    EXPECT_EQ(StateOf(*giant), "WaitStart");
    return giant;
  }
  // Ranges, chances and delays of the states as a test needs them.
  static void Tune(nlohmann::json& j, const std::string& state, const std::string& field, nlohmann::json value) {
    // The state name gives both lookups: "Idle" leads to the child "AIIdle" and its component
    // "GiantAIIdle". The whole field is replaced, so subfields the test does not list are dropped
    // from the template's data.
    Comp(Child(j, "AI" + state), "GiantAI" + state)[field] = std::move(value);
  }
  // Equal ends leave nothing to chance: Range(1, 1) can only draw 1.
  static nlohmann::json Range(float min, float max) { return {{"Min", min}, {"Max", max}}; }

  // The shipped player's character, standing where it is put (it does not move before the level starts).
  CharacterGame* PlayerAt(Vector3 at, float yaw = 0) {
    GameObject* go = engine::Instantiate(engine::Assets::LoadTemplate("templates/Player.json"), at,
                                         Quaternion::AngleAxis(yaw, Vector3::up()));
    Frame();
    return go->GetComponent<CharacterGame>();
  }

  // The one state whose object is on, "none" or "several".
  static std::string StateOf(CharacterGiant& giant) {
    std::vector<GiantAIBase*> on;
    // Inactive objects are included in the search and filtered by their own flag afterwards, so
    // the result rests on each state object's switch and not on its parents'.
    for (GiantAIBase* s : giant.GetComponentsInChildren<GiantAIBase>(true))
      if (s->gameObject().activeSelf()) on.push_back(s);
    if (on.size() != 1) return on.empty() ? "none" : "several";
    return Name(on[0]->State());
  }
  static bool Walking(CharacterGiant& giant) {
    // Two things must agree: the walk component that moves the body and the animator's walk flag.
    return giant.Walk().IsWork && giant.animator()->GetBool(CharacterGiant::k_Walk);
  }
  // Seconds until the giant is in state, or -1 within maxSeconds.
  float SecondsUntil(CharacterGiant& giant, const std::string& state, float maxSeconds) {
    // Measured on the engine's clock, not the wall clock, and counted from this call, so a caller
    // that has already stepped frames must add them itself.
    double start = engine::Time::time();
    return RunUntil([&] { return StateOf(giant) == state; }, maxSeconds) ? float(engine::Time::time() - start) : -1.f;
  }
  static GameObject& Marker(CharacterGiant& giant) {
    return giant.transform().Find("Hammer/HitArea/Icon/Disc")->gameObject();
  }

  // Damage events as "<name> <damage>", while listen lives.
  void RecordDamage(Subscriptions& listen) {
    // Cleared here so that each case of a looped test starts with no recorded blows.
    damaged.clear();
    // The callback writes to this fixture, so listen must not outlive it. hitAt keeps the position
    // of the latest blow alone, while the list keeps them all.
    listen.On(CharacterBase::OnDamaged, [this](CharacterBase* c, int damage, Vector3 at) {
      damaged.push_back(c->name() + " " + std::to_string(damage));
      hitAt = at;
    });
  }
  std::vector<std::string> damaged;
  Vector3 hitAt;
};

TEST_F(GiantTest, ItWaitsForTheLevelStartAndItsDelayThenWalksTowardsThePlayer) {
  struct Case {
    float delay;
  } cases[] = {{0}, {0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    CharacterGame* player = PlayerAt({12, 0, 0});
    CharacterGiant* giant = Giant([&](nlohmann::json& j) {
      Tune(j, "WaitStart", "m_DelayToWalk", Range(c.delay, c.delay));
      // A nine-second walk outlasts the case, so the giant cannot drop into Idle while its turn
      // and path are measured.
      Tune(j, "WalkToPlayer", "m_WalkData", {{"TimeRange", Range(9, 9)}});
    });
    Frames(1);
    EXPECT_EQ(StateOf(*giant), "WaitStart") << "nothing before the level starts";
    EXPECT_FALSE(Walking(*giant));
    ExpectNear(giant->transform().position(), {0, 0, 0}, 0.1f);

    StartLevel();
    if (c.delay == 0) {
      EXPECT_EQ(StateOf(*giant), "WalkToPlayer") << "no wait at all";
    } else {
      // After 0.4 s the 0.5 s delay is still running; the next 0.15 s bring the total to 0.55 s
      // and past it.
      Frames(c.delay - 0.1f);
      EXPECT_EQ(StateOf(*giant), "WaitStart");
      Frames(0.15f);
      EXPECT_EQ(StateOf(*giant), "WalkToPlayer");
    }
    EXPECT_TRUE(Walking(*giant));
    StartLevel();  // heard only while waiting
    Frames(1.5f);
    EXPECT_EQ(StateOf(*giant), "WalkToPlayer");
    Vector3 toPlayer = player->transform().position() - giant->transform().position();
    EXPECT_NEAR(Yaw(giant->transform()), std::atan2(toPlayer.x, toPlayer.z) * engine::Mathf::Rad2Deg, 1)
        << "it turned to face the player";
    // At 3 units per second, 1.5 s would cover 4.5 units in a straight line. The bound of 2.5
    // leaves room for the quarter turn from +z to +x on the way.
    EXPECT_GT(giant->transform().position().x, 2.5f) << "and walks to it";
    // Both cases share one scene, so the giant and the player are removed at once, before the next
    // pair is created.
    engine::DestroyImmediate(&giant->gameObject());
    engine::DestroyImmediate(&player->gameObject());
  }
}

TEST_F(GiantTest, ItWalksForItsDrawnTimeThenIdlesForItsOwnThenWalksAgain) {
  // Fifteen units away, the player stays out of reach: two walks of 1 s cover about 6 units, so no
  // attack breaks the cycle.
  PlayerAt({0, 0, -15});
  CharacterGiant* giant = Giant([](nlohmann::json& j) {
    Tune(j, "WaitStart", "m_DelayToWalk", Range(0, 0));
    Tune(j, "WalkToPlayer", "m_WalkData", {{"TimeRange", Range(1, 1)}});
    Tune(j, "Idle", "m_IdleTimeData", {{"TimeRange", Range(0.5f, 0.5f)}});
  });
  StartLevel();
  // States change on whole frames, hence the two frames of tolerance. Each measurement starts when
  // the previous change was seen, so the errors do not add up over the cycle.
  EXPECT_NEAR(SecondsUntil(*giant, "Idle", 3), 1, 2 * k_Frame);
  EXPECT_FALSE(Walking(*giant));
  Vector3 at = giant->transform().position();
  EXPECT_NEAR(SecondsUntil(*giant, "WalkToPlayer", 3), 0.5f, 2 * k_Frame);
  EXPECT_LT(Flat(giant->transform().position(), at), 0.1f) << "an idle giant stands";
  EXPECT_TRUE(Walking(*giant));
  EXPECT_NEAR(SecondsUntil(*giant, "Idle", 3), 1, 2 * k_Frame);
}

// Idle with the player walking into the reach at a given time: the drawn chance decides on entry, the one look at
// MinIdleTimeToAttack (0.4 s) strikes whoever is inside then, whatever the draw.
TEST_F(GiantTest, AnIdleGiantStrikesOnEntryByItsChanceOrAtItsOneLookAtTheReach) {
  struct Case {
    // With chance 1 the entry itself strikes, at 0.2 s or 0.6 s. With chance 0 an entry at 0.2 s
    // waits for the look at 0.4 s, and one at 0.6 s comes after that look and is never struck.
    float chance, enterAt, attackAt;  // -1: no attack during the idle
  } cases[] = {{1, 0.2f, 0.2f}, {1, 0.6f, 0.6f}, {0, 0.2f, 0.4f}, {0, 0.6f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chance " << c.chance << " entering at " << c.enterAt);
    CharacterGame* player = PlayerAt({0, 0, -10});
    CharacterGiant* giant = Giant([&](nlohmann::json& j) {
      Tune(j, "Idle", "m_IdleTimeData", {{"TimeRange", Range(2, 2)}});
      Tune(j, "Idle", "m_AttackData", {{"MinIdleTimeToAttack", 0.4}, {"Chance", {{"Chance", c.chance}}}});
    });
    // Goes straight into Idle without the level start, so the times in the table count from here.
    giant->StartAIState(eAIState::Idle);
    Frames(c.enterAt);
    EXPECT_EQ(StateOf(*giant), "Idle");
    player->transform().SetPosition({0, 0, 2.5f});
    // The wait ends 0.1 s before the two-second idle does. For an entry at 0.6 s that is 1.3 s, up
    // to 1.9 s, so a strike from the next walk cannot be counted.
    float attack = SecondsUntil(*giant, "Attack", 2 - c.enterAt - 0.1f);
    if (c.attackAt < 0) {
      EXPECT_EQ(attack, -1) << "no second look";
      // Proves that the player really is in the reach, so the missing attack comes from the draw
      // and the timing, not from the position.
      EXPECT_TRUE(giant->IsHaveTriggerAttack());
    } else {
      // The move is noticed at a physics step and acted on in a frame, so the tolerance covers
      // both step lengths.
      EXPECT_NEAR(c.enterAt + attack, c.attackAt, 2 * k_Frame + engine::Time::fixedDeltaTime());
      // Just after the change the animator may not have left its old state yet; the raised flag is
      // accepted as well.
      EXPECT_TRUE(giant->animator()->GetCurrentStateInfo().IsName("Attack") || giant->animator()->GetBool("Attack"));
    }
    engine::DestroyImmediate(&giant->gameObject());
    engine::DestroyImmediate(&player->gameObject());
  }
}

TEST_F(GiantTest, WalkingIntoThePlayerStrikesAtOnceButAPlayerAlreadyInsideWaitsForTheIdleLook) {
  struct Case {
    bool inside;  // when the walk starts
    float attackAt;
  } cases[] = {{false, -1}, {true, 1.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside);
    CharacterGame* player = PlayerAt(c.inside ? Vector3{0, 0, 2.5f} : Vector3{0, 0, 7});
    CharacterGiant* giant = Giant([](nlohmann::json& j) {
      Tune(j, "WaitStart", "m_DelayToWalk", Range(0, 0));
      Tune(j, "WalkToPlayer", "m_WalkData", {{"TimeRange", Range(1, 1)}});
      // With chance 0 the idle cannot strike on an entry, so an attack during it must come from
      // the look at 0.4 s.
      Tune(j, "Idle", "m_AttackData", {{"MinIdleTimeToAttack", 0.4}, {"Chance", {{"Chance", 0}}}});
      Tune(j, "Idle", "m_IdleTimeData", {{"TimeRange", Range(3, 3)}});
    });
    Frames(0.1f);  // the physics has seen what is in the reach
    EXPECT_EQ(giant->IsHaveTriggerAttack(), c.inside);
    StartLevel();
    float attack = SecondsUntil(*giant, "Attack", 2);
    if (c.inside) {
      EXPECT_NEAR(attack, c.attackAt, 3 * k_Frame) << "walk 1 s, idle, look at 0.4 s";
    } else {
      // 7 units ahead, the reach's far edge 4 units ahead: in reach after about a second at 3 units per second.
      EXPECT_GT(attack, 0.6f);
      // The walk lasts 1 s, so an attack before that was set off by the player entering the reach
      // during the walk, not by the idle that follows.
      EXPECT_LT(attack, 1.f) << "the walk's timer had not run out";
    }
    engine::DestroyImmediate(&giant->gameObject());
    engine::DestroyImmediate(&player->gameObject());
  }
}

// The blow on the real animator: one swing lands at its clip's 0.99 s, once per character however many colliders
// it has inside, never on the dead or on a tag the hammer does not check, and kills a collector of 1 health with a
// push away from the giant's centre (not from the hit point).
TEST_F(GiantTest, OneBlowPerSwingHitsEachLiveCharacterInTheAreaOnceAndPushesTheDeadAwayFromTheGiant) {
  // All four stand around the landing point at (0, 0, 3). The crowd member is about 1 unit from it
  // and the player about 1.26, so it is the tag and not the distance that spares the crowd.
  CharacterGame* player = PlayerAt({1.2f, 0, 2.6f});
  auto* twin = Make(Dummy("Twin", "CharacterEnemy", {-0.8f, 0, 3.4f}, 10))->GetComponent<CharacterBase>();
  auto* dead = Make(Dummy("Dead", "Player", {0.3f, 0, 4.1f}, 1))->GetComponent<CharacterBase>();
  auto* crowd = Make(Dummy("Crowd", "CharacterCrowd", {-0.4f, 0, 2.1f}, 10))->GetComponent<CharacterBase>();
  CharacterGiant* giant = Giant([](nlohmann::json& j) {
    // Without the turn towards the player the giant keeps facing +z, and the hit area stays over
    // the four characters.
    Comp(Child(j, "AIAttack"), "GiantAIAttack")["m_LookToPlayerData"]["IsWork"] = false;
    // Keeps the idle after the swing from starting another one, which would add blows to the count
    // at the end.
    Tune(j, "Idle", "m_AttackData", {{"MinIdleTimeToAttack", 9}, {"Chance", {{"Chance", 0}}}});
  });
  Frame();
  // One damage uses up this dummy's single health point. It is dealt before recording starts, so
  // this death does not show up among the hammer's blows.
  dead->Damage(1, {}, {});
  RecordDamage(on);
  auto* trigger = static_cast<WeaponHammer*>(giant->Weapon())->Trigger();
  std::vector<CharacterBase*> inside = trigger->GetCharacters();
  // Sorted by name so that the comparison does not depend on the order in which the colliders
  // entered. The dead dummy is still listed here; it is the blow that passes it over.
  std::sort(inside.begin(), inside.end(), [](CharacterBase* a, CharacterBase* b) { return a->name() < b->name(); });
  EXPECT_EQ(inside, (std::vector<CharacterBase*>{dead, player, twin})) << "each once, the crowd's tag not checked";
  EXPECT_TRUE(trigger->IsTrigger(twin));
  EXPECT_FALSE(trigger->IsTrigger(crowd));
  auto* burst = giant->transform().Find("Hammer/HitArea/ShootParticles")->gameObject().GetComponent<engine::render::ParticleSystem>();
  EXPECT_FALSE(Marker(*giant).activeSelf()) << "no marker before a swing";

  giant->StartAIState(eAIState::Attack);
  // Stops short of the blow at 0.99 s; the next 0.15 s carry the swing to 1.05 s, just past it.
  Frames(0.9f);
  EXPECT_TRUE(damaged.empty());
  EXPECT_TRUE(Marker(*giant).activeSelf()) << "the marker shows where it will land";
  EXPECT_EQ(burst->playCount(), 0);
  Frames(0.15f);
  std::sort(damaged.begin(), damaged.end());
  EXPECT_EQ(damaged, (std::vector<std::string>{"Player 4", "Twin 4"}));
  ExpectNear(hitAt, {0, 0, 3}, 0.05f);
  EXPECT_EQ(twin->Health().Now(), 6);
  EXPECT_EQ(crowd->Health().Now(), 10);
  EXPECT_TRUE(player->IsDie()) << "4 on a collector of 1";
  EXPECT_EQ(burst->playCount(), 1);
  EXPECT_TRUE(burst->isPlaying());

  Frames(0.1f);
  EXPECT_FALSE(Marker(*giant).activeSelf());
  Vector3 push;
  // The limbs' velocities are summed because the push acts on a ragdoll of many bodies, and only
  // the overall direction matters here.
  for (engine::physics::Rigidbody* limb : player->Skin()->Puppet()->Rigidbodies()) push += limb->velocity();
  Vector3 away = player->transform().position() - giant->transform().Find("DirHelper")->position();
  // Height is dropped from both vectors so that gravity and any lift do not count. A dot product
  // above 0.95 allows about 18 degrees; a push from the hit point (0, 0, 3) would score only about
  // 0.1 against the direction from a giant at the origin.
  push.y = away.y = 0;
  EXPECT_GT(Vector3::Dot(push.normalized(), away.normalized()), 0.95f) << push.x << ", " << push.z;

  // By now 1.15 s of the swing have passed, which leaves about half a second of the 1.6 s clip.
  EXPECT_NEAR(SecondsUntil(*giant, "Idle", 1), 0.5f, 3 * k_Frame) << "AttackFinished at the clip's end, 1.6 s";
  EXPECT_EQ(damaged.size(), 2u) << "one blow per swing";
}

TEST_F(GiantTest, ItWalksAtThreeUnitsPerSecondAndTurnsAtMostFourHundredDegreesPerSecond) {
  CharacterGiant* giant = Giant();
  EXPECT_EQ(giant->Velocity(), 3);
  Frames(0.2f);  // settled on the ground
  Vector3 from = giant->transform().position();
  // Starts the movement directly while the AI still waits for the level, so no state timer ends
  // the walk during the measured second.
  giant->StartWalk();
  Frames(1);
  EXPECT_NEAR(Flat(giant->transform().position(), from), 3, 0.06f);
  EXPECT_NEAR(giant->transform().position().y, from.y, 0.1f) << "it falls only as far as the ground";

  // A half turn may go either way round, so the checks below ignore the sign of the yaw.
  giant->SetTargetRotation(Quaternion::AngleAxis(180, Vector3::up()));
  float most = 0;
  float last = Yaw(giant->transform());
  for (int i = 0; i < 15; ++i) {
    Frame();
    float yaw = Yaw(giant->transform());
    // A plain difference is enough here: fifteen frames turn the giant about 100 degrees, so the
    // yaw does not reach the jump at 180.
    most = std::max(most, std::fabs(yaw - last));
    last = yaw;
  }
  EXPECT_LE(most, 400 * k_Frame + 0.01f);
  EXPECT_NEAR(std::fabs(last), 100, 1) << "a quarter second at 400 degrees per second";
  // The remaining 80 degrees take 0.2 s at full speed; the extra time lets the turn settle on its
  // target.
  Frames(0.3f);
  EXPECT_NEAR(std::fabs(Yaw(giant->transform())), 180, 0.5f);

  giant->StartIdle();
  from = giant->transform().position();
  Frames(0.5f);
  EXPECT_LT(Flat(giant->transform().position(), from), 1e-3f);
}

TEST_F(GiantTest, TheReachCountsOnlyThePlayersCharacterAndReportsOnlyChanges) {
  // A box 4 units wide around the origin, so x = 0.5 is inside and x = 30 well outside.
  GameObject* reach = Make(R"({"name": "Reach", "components": [
      { "type": "TriggerCheckPlayer" }, { "type": "Rigidbody", "m_IsKinematic": true, "m_UseGravity": false },
      { "type": "BoxCollider", "m_IsTrigger": true, "m_Size": [4, 4, 4] } ]})");
  auto* check = reach->GetComponent<TriggerCheckPlayer>();
  std::vector<bool> reports;
  check->OnTriggerUpdated.AddCallback([&](TriggerCheckPlayer* t, bool inside, CharacterGamePlayer* p) {
    EXPECT_EQ(t, check);
    EXPECT_NE(p, nullptr);
    reports.push_back(inside);
  });
  // Each body carries two colliders, so that counting colliders and counting characters give
  // different results.
  auto body = [](const char* name, const char* tag, bool controller) {
    nlohmann::json j = {{"name", name}, {"tag", tag}, {"position", {30, 0, 0}},
                        {"components", {{{"type", "SphereCollider"}, {"m_Radius", 0.3}},
                                        {{"type", "SphereCollider"}, {"m_Radius", 0.3}, {"m_Center", {0, 1, 0}}}}}};
    if (controller) j["components"].push_back({{"type", "CharacterGamePlayer"}});
    return j.dump();
  };
  GameObject* player = Make(body("Player", "Player", true));
  // Each of these two lacks one condition: this one has the controller but the wrong tag, the next
  // the right tag but no controller. Neither may count alone.
  GameObject* untagged = Make(body("Stranger", "CharacterEnemy", true));
  GameObject* noController = Make(body("Crowd", "Player", false));
  for (GameObject* other : {untagged, noController}) other->transform().SetPosition({0.5f, 0, 0});
  Frames(0.1f);
  EXPECT_FALSE(check->IsHaveTrigger());
  EXPECT_TRUE(reports.empty());

  player->transform().SetPosition({-0.5f, 0, 0});
  Frames(0.1f);
  EXPECT_EQ(check->TriggerCount(), 2);
  EXPECT_EQ(reports, std::vector<bool>{true}) << "two colliders in: one report";
  // Disabling a collider inside the box counts as its leaving. One of the two remains, so there is
  // no change to report.
  player->GetComponents<engine::physics::SphereCollider>()[0]->SetEnabled(false);
  Frames(0.1f);
  EXPECT_TRUE(check->IsHaveTrigger()) << "inside until the last collider leaves";
  EXPECT_EQ(reports.size(), 1u);
  player->transform().SetPosition({30, 0, 0});
  Frames(0.1f);
  EXPECT_EQ(check->TriggerCount(), 0);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST_F(GiantTest, TheMarkerFadesInToItsOwnColourAndOutToOffAndLiesFlat) {
  // The parent is tilted and turned so that the marker lies flat only if it cancels the rotation
  // it inherits.
  GameObject* holder = Make(R"({"name": "Holder", "rotation": [30, 45, 0], "children": [
      { "name": "Icon", "components": [ { "type": "DamagePositionIcon", "m_MeshRenderer": "Disc",
                                          "m_ShowTime": 0.15, "m_HideTime": 0.1 } ],
        "children": [ { "name": "Disc", "components": [ { "type": "MeshRenderer", "m_Mesh": "disc",
                                                          "m_Materials": [ { "color": [1, 0, 0, 0.6] } ] } ] } ] } ]})");
  auto* icon = holder->transform().Find("Icon")->gameObject().GetComponent<DamagePositionIcon>();
  GameObject& disc = holder->transform().Find("Icon/Disc")->gameObject();
  auto color = [&] { return disc.GetComponent<engine::render::Renderer>()->material().color(); };
  Frame();
  EXPECT_LT(Quaternion::Angle(icon->transform().rotation(), Quaternion::identity()), 0.01f) << "flat on the ground";

  icon->Hide(false);
  EXPECT_FALSE(disc.activeSelf());
  icon->Show(true);
  EXPECT_TRUE(disc.activeSelf());
  EXPECT_EQ(color(), (engine::Color{1, 0, 0, 0}));
  // Half of the 0.15 s show time, so half of the full alpha of 0.6. One frame of 1/60 s changes
  // the alpha by about 0.067, which is what the tolerance allows.
  Frames(0.075f);
  EXPECT_NEAR(color().a, 0.3f, 0.07f) << "linear, within a frame";
  Frames(0.1f);
  EXPECT_EQ(color(), (engine::Color{1, 0, 0, 0.6f}));

  icon->Hide(true);
  // Half of the 0.1 s hide time. The disc must stay on until the fade is over, or the fade would
  // not be seen.
  Frames(0.05f);
  EXPECT_TRUE(disc.activeSelf());
  EXPECT_NEAR(color().a, 0.3f, 0.1f);
  icon->Show(true);  // a hide cut short comes back from where it was
  // Long enough for the whole show and past the moment the interrupted hide would have ended, so a
  // hide still running would have switched the disc off by now.
  Frames(0.2f);
  EXPECT_TRUE(disc.activeSelf());
  EXPECT_NEAR(color().a, 0.6f, 1e-5f);
  icon->Hide(true);
  Frames(0.15f);
  EXPECT_FALSE(disc.activeSelf());
  EXPECT_NEAR(color().a, 0, 1e-5f);
  // Without a fade the full colour must come back in the same call, although the last hide left
  // the alpha at 0.
  icon->Show(false);
  EXPECT_TRUE(disc.activeSelf());
  EXPECT_EQ(color(), (engine::Color{1, 0, 0, 0.6f}));
}

TEST_F(GiantTest, CrowdInItsWayLeavesPlayToNoCollector) {
  // The player sets the direction of the walk. At z = 16 it stays out of reach, since 2.5 s of
  // walking cover at most about 7.5 units and the reach adds 4.
  CharacterGame* player = PlayerAt({0, 0, 16});
  auto member = [&](Vector3 at) {
    return engine::Instantiate(engine::Assets::LoadTemplate("templates/Crowd.json"), at, Quaternion::identity())
        ->GetComponent<CharacterPickup>();
  };
  CharacterPickup* atFeet = member({1.2f, 0, 0.5f});
  CharacterPickup* ahead = member({0.5f, 0, 5});
  CharacterPickup* deadAhead = member({-0.9f, 0, 5});
  CharacterPickup* aside = member({6, 0, 3});
  CharacterGiant* giant = Giant([](nlohmann::json& j) {
    Tune(j, "WaitStart", "m_DelayToWalk", Range(0, 0));
    Tune(j, "WalkToPlayer", "m_WalkData", {{"TimeRange", Range(9, 9)}});
  });
  std::vector<CharacterPickup*> taken;
  // Subscribed after Giant() has run its first frame. The member at the giant's feet is taken in
  // that frame, so the list holds those taken later.
  on.On(CharacterPickup::OnPickuped, [&](CharacterPickup* p) { taken.push_back(p); });
  Frame();
  // Killed before the giant gets there, and placed as far ahead as the live one, so being dead is
  // what keeps it from being taken.
  deadAhead->Damage(1, {}, {});
  EXPECT_TRUE(atFeet->IsPickuped()) << "standing at its feet is in the way";
  EXPECT_FALSE(atFeet->gameObject().activeSelf());

  StartLevel();
  Frames(2.5f);
  EXPECT_GT(giant->transform().position().z, 5);
  EXPECT_EQ(taken, std::vector<CharacterPickup*>{ahead});
  EXPECT_FALSE(ahead->gameObject().activeSelf());
  EXPECT_TRUE(deadAhead->gameObject().activeSelf()) << "the dead are not taken";
  EXPECT_TRUE(aside->IsCanPickup());
  // Taken by the giant means gone from play, not credited to the player.
  EXPECT_EQ(player->PickupCount(), 0);
}

TEST_F(GiantTest, TheBattleStartStopsTheGiantForGoodAndASwingInProgressNeverLands) {
  struct Case {
    const char* name;
    eAIState before;
  } cases[] = {{"walking", eAIState::WalkToPlayer}, {"mid-swing", eAIState::Attack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterGame* player = PlayerAt({0, 0, 3});
    CharacterGiant* giant = Giant([](nlohmann::json& j) {
      // With the turn switched off the swing stays aimed at the player 3 units ahead, so a blow
      // that did land would hit.
      Comp(Child(j, "AIAttack"), "GiantAIAttack")["m_LookToPlayerData"]["IsWork"] = false;
    });
    engine::Ref<GameObject> giantObject(&giant->gameObject());
    Subscriptions listen;
    RecordDamage(listen);
    giant->StartAIState(c.before);
    // Half a second is well before the blow at 0.99 s, so the battle start cuts the swing short
    // while its marker is showing.
    Frames(0.5f);
    EXPECT_EQ(Marker(*giant).activeSelf(), c.before == eAIState::Attack);

    Arena::OnStartToBall.Raise(nullptr);
    EXPECT_EQ(StateOf(*giant), "IdleToBall");
    EXPECT_FALSE(Walking(*giant));
    Frames(0.15f);
    EXPECT_FALSE(Marker(*giant).activeSelf()) << "no marker for a blow that will not land";
    EXPECT_TRUE(giant->animator()->GetCurrentStateInfo().IsName("JumpToBall"));
    // Nothing that moves the other states moves this one.
    for (const char* event : {"AttackHammer", "AttackFinished"}) giant->AnimationEvent(event);
    // Reports a player entering the reach, by hand and with no character; in the walk or idle
    // state an entry can start an attack.
    giant->CheckPlayer()->OnTriggerUpdated.Raise(giant->CheckPlayer(), true, nullptr);
    StartLevel();
    Frames(0.2f);
    EXPECT_EQ(StateOf(*giant), "IdleToBall") << "no way out";
    EXPECT_TRUE(damaged.empty());
    EXPECT_FALSE(player->IsDie());

    std::vector<QB::Game::Objects::BallBase*> balls;
    // Subscribed before the jump ends, since the ball is announced once it is made. Balls of other
    // characters are ignored.
    listen.On(QB::Game::Objects::BallBase::OnInited, [&](QB::Game::Objects::BallBase* b) {
      if (b->Character() == giant) balls.push_back(b);
    });
    Frames(1.5f);
    EXPECT_FALSE(giantObject->activeSelf()) << "it jumped into its ball, as the collectors do";
    // Fatal, because the lines below use the first element and an empty list has none.
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->TypeCharacter(), CharacterBase::eType::Enemy) << "one more enemy ball to knock off";
    EXPECT_TRUE(damaged.empty());
    // The ball is a separate object from the giant that jumped into it, so it has to be removed as
    // well before the next case.
    engine::DestroyImmediate(&balls[0]->gameObject());
    engine::DestroyImmediate(giantObject.Get());
    engine::DestroyImmediate(&player->gameObject());
  }
}

// The shipped level: the arena switches the giant on at the centre, a player who stands still in its way is struck
// down well within a countdown, and the crowd it walks through counts as taken by no one.
TEST_F(GiantTest, InTheShippedLevelTheGiantHuntsDownAPlayerWhoStandsStill) {
  GameConfig::Current().Levels = LevelsVariablesEditor({RangeIntValue(1)});
  LevelOptions options;
  options.density = 1.5f;
  options.spawnCircles = R"([{"Radius": 11, "AddAngle": 180}])";
  nlohmann::json level = nlohmann::json::parse(LevelJson(options));
  // The loop variable is a reference, so the assignment replaces the whole child inside the level,
  // with any position or switch it had, by the shipped giant.
  for (auto& child : level["children"])
    if (child["name"] == "Giant") child = {{"template", "templates/Giant.json"}, {"name", "Giant"}};
  engine::Instantiate(engine::ParseTemplate(level, "level.json"));
  Frame();
  Arena* arena = Arena::Instance();
  ASSERT_NE(arena, nullptr);
  auto* giant = arena->transform().Find("Giant")->gameObject().GetComponent<CharacterGiant>();
  ASSERT_NE(giant, nullptr);
  EXPECT_TRUE(giant->gameObject().activeInHierarchy());
  CharacterGame* player = Player(*arena);
  RecordDamage(on);
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return player->IsDie(); }, 15));
  // One blow of 4 is enough for a collector with 1 health, so the list must hold exactly one
  // entry.
  EXPECT_EQ(damaged, std::vector<std::string>{"Player 4"});
  EXPECT_EQ(player->PickupCount(), 0);
  EXPECT_GT(Flat(giant->transform().position(), {}), 3) << "it walked out to the player";
  // Checked first so that the equality below cannot pass as 0 = 0. Together they show that each
  // crowd member taken out of play went to no collector.
  EXPECT_GT(arena->VanishedCount(), 0);
  EXPECT_EQ(arena->PickedupCount(), arena->VanishedCount());
}

}  // namespace
