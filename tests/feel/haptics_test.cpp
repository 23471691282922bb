// Haptics on a real runtime: the registry with storage and the framework's haptic player, the spawn manager, real
// collectors and balls, the shipped tuning with the entries each test needs. What played is read from the platform
// haptics' own list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "feel/haptic_manager.h"
#include "feel/haptic_spawn_manager.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_game.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/haptics.h"

namespace feel_test {

using engine::GameObject;
using engine::services::HapticPlay;
using engine::services::Haptics;
using engine::services::HapticType;
using QB::Game::Characters::CharacterGame;
using QB::Game::Data::GameConfig;
using QB::Game::Feel::HapticSpawnManager;
using QB::Game::Managers::Managers;
using QB::Game::Objects::BallBase;
using TovrinSDKSlim::HapticTypes;
using eEvent = HapticSpawnManager::eEvent;
using HapticData = HapticSpawnManager::HapticData;
using HapticDataV2 = HapticSpawnManager::HapticDataV2;

// At 60 frames a second the tests' usual wait of 12 frames is 0.2 s, twice the 0.1 s delay that
// Configure sets by default.
constexpr float k_Frame = 1.f / 60.f;

// Takes the event and priority first for readable test tables and reorders them into the field
// order of HapticData: switch, event, type, priority. An entry is switched on unless the last
// argument says otherwise.
HapticData Entry(eEvent i_Event, int i_Priority, HapticTypes i_Type, bool i_IsWork = true) {
  return {i_IsWork, i_Event, i_Type, i_Priority};
}

// Asks for a haptic once, from the hook it is told, and notes the frame it asked in. Its order puts its Update after
// every default component's, so a manager that stepped in Update would miss it.
class HapticAsker : public engine::Component {
  ENGINE_EXECUTION_ORDER(50)
 public:
  bool FromFixedUpdate = false;
  HapticDataV2 Request{true, HapticTypes::HeavyImpact, 5};
  // Zero doubles as "has not asked yet", so the component must first run when the frame counter is
  // already past zero. SetUp's 12 frames see to that.
  uint64_t AskedInFrame = 0;

 protected:
  void FixedUpdate() override {
    if (FromFixedUpdate) ask();
  }
  void Update() override {
    if (!FromFixedUpdate) ask();
  }

 private:
  void ask() {
    // The hooks keep running for as long as the object lives; this guard keeps it to one request,
    // so the recorded frame stays that of the request.
    if (AskedInFrame) return;
    AskedInFrame = engine::Time::frameCount();
    Request.Haptic();
  }
};

class HapticsTest : public ::testing::Test {
 protected:
  // The order matters: preferences and the asset root are set before anything is loaded, the cache
  // is cleared before Configure edits the current config, and the scene comes last so that its
  // components start with all of it in place.
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Assets::ClearCache();
    // Tests that do not call Configure themselves rely on these two entries: a pickup is a
    // LightImpact of priority 1, a hit a HeavyImpact of priority 3.
    Configure(
        {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact), Entry(eEvent::Damaged, 3, HapticTypes::HeavyImpact)});
    // The registry's Storage and HapticManager fields name its two child objects. Storage() and
    // the test of the framework player go through these references, so the names must match.
    Make(R"({"name": "Scene", "children": [
      { "name": "Managers",
        "components": [ { "type": "Managers", "IsHapticEnabled": true, "Storage": "Storage",
                          "HapticManager": "HapticManager" } ],
        "children": [ { "name": "Storage", "components": [ { "type": "StorageManager" } ] },
                      { "name": "HapticManager", "components": [ { "type": "HapticManager" } ] } ] },
      { "name": "HapticSpawn", "components": [ { "type": "HapticSpawnManager" } ] } ] })");
    // The last attempt counts as made at time 0: start well clear of the delay.
    Frames(12);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a test may count on an
    // empty list at its start.
    ASSERT_TRUE(Played().empty());
  }
  void TearDown() override {
    // Objects go while the runtime, a member of the fixture, is still alive, and before the cached
    // assets they may have been built from.
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }

  // Edits the shared config in place, so a test can change the table between cases without making
  // the scene again. The delay is set after the entries because assigning a new HapticSpawnData
  // replaces the whole settings object, an earlier MinDelay included. An empty list leaves events
  // without an entry.
  static void Configure(std::vector<HapticData> i_Entries, float i_MinDelay = 0.1f) {
    auto& haptic = GameConfig::Current().Settings.Haptic;
    haptic = QB::Game::Data::HapticSpawnData(std::move(i_Entries));
    haptic.MinDelay = i_MinDelay;
  }

  GameObject* Make(const std::string& json) {
    return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
  }
  // The "." points the character's controller field at its own object, where the second component
  // is the controller type named by the argument. That type is what makes the collector the
  // player's or an enemy's.
  CharacterGame* Collector(const char* controller) {
    GameObject* go = Make(std::string(R"({"name": "Collector", "components": [
        { "type": "CharacterGame", "m_CharacterGameController": "." }, { "type": ")") +
                          controller + R"(" } ] })");
    return go->GetComponent<CharacterGame>();
  }
  // The rotation data refers to a child called Root, so the template has to bring one. Init ties
  // the ball to its collector, through which a hit can be traced to the player.
  BallBase* BallOf(CharacterGame* i_Character) {
    GameObject* go = Make(R"({"name": "Ball", "components": [ { "type": "BallBase", "m_WalkRotationData":
        { "Root": "Root" } } ], "children": [ { "name": "Root" } ] })");
    auto* ball = go->GetComponent<BallBase>();
    ball->Init(i_Character);
    return ball;
  }
  // Both balls of a hit are pushed, so the event comes twice, once for each side.
  static void Hit(BallBase* a, BallBase* b) {
    a->AddHitForce({1, 0, 0}, 1, b, 1);
    b->AddHitForce({-1, 0, 0}, 1, a, 1);
  }
  // Raises the event without a crowd member or a trigger. Only the argument is one higher; this
  // line stores no new count, so repeated calls can report the same number.
  static void Pickup(CharacterGame* c) { CharacterGame::OnPickupCountUpdated.Raise(c, c->PickupCount() + 1); }

  void Frame() { rt.RunFrame(k_Frame); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // This is the service's live list: later plays and ClearPlayed show through the reference. Copy
  // out a value that must outlast them.
  static const std::deque<HapticPlay>& Played() { return Haptics::Current().Played(); }
  static std::vector<HapticType> PlayedTypes() {
    std::vector<HapticType> out;
    for (const HapticPlay& p : Played()) out.push_back(p.type);
    return out;
  }
  static HapticSpawnManager& Spawner() { return *HapticSpawnManager::Instance(); }
  static QB::Game::Managers::StorageManager& Storage() {
    // The cast is unchecked and holds because SetUp's scene puts a StorageManager behind this
    // field. It needs a living registry.
    return static_cast<QB::Game::Managers::StorageManager&>(*Managers::Instance()->Storage);
  }

  // GoogleTest builds a new fixture for each test, so each gets its own runtime, made before SetUp
  // and destroyed after TearDown.
  engine::Runtime rt;
};

TEST_F(HapticsTest, TheServiceRecordsEveryPlayAndHandsItToItsBackend) {
  std::vector<HapticPlay> rumbled;
  Haptics::Current().SetBackend([&](const HapticPlay& p) { rumbled.push_back(p); });
  // Goes straight to the service, so neither the registry's switches nor the spawn manager's
  // priorities and delay apply. The two flags differ so that a swap would show.
  Haptics::Current().Play(HapticType::MediumImpact, true, false);
  ASSERT_EQ(rumbled.size(), 1u);
  EXPECT_EQ(rumbled[0].type, HapticType::MediumImpact);
  EXPECT_TRUE(rumbled[0].defaultToRegularVibrate);
  EXPECT_FALSE(rumbled[0].alsoRumble);
  EXPECT_DOUBLE_EQ(rumbled[0].time, engine::Time::time());
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_EQ(Played()[0].type, HapticType::MediumImpact);

  // With the MediumImpact above this makes k_MaxRecorded + 6 plays, so the six oldest drop out,
  // the MediumImpact among them, and a Success is at the front.
  for (size_t i = 0; i < Haptics::k_MaxRecorded + 5; ++i) Haptics::Current().Play(HapticType::Success, false, false);
  EXPECT_EQ(Played().size(), Haptics::k_MaxRecorded);
  EXPECT_EQ(Played().front().type, HapticType::Success) << "the oldest go first";
  Haptics::Current().ClearPlayed();
  EXPECT_TRUE(Played().empty());
}

TEST_F(HapticsTest, TheFrameworkPlayerNeedsTheRegistryItsSwitchAndVibration) {
  struct Case {
    const char* name;
    bool switchOn, vibrationOn, registry;
    bool plays;
  } cases[] = {
      {"all on", true, true, true, true},
      {"registry switch off", false, true, true, false},
      {"vibration off", true, false, true, false},
      {"no registry", true, true, false, false},
  };
  // The case without a registry must stay last: it destroys the registry that the start of the
  // loop body reads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Haptics::Current().ClearPlayed();
    Managers::Instance()->IsHapticEnabled = c.switchOn;
    Storage().SetIsVibrationOn(c.vibrationOn);
    TovrinSDKSlim::HapticManager* player = Managers::Instance()->HapticManager.Get();
    if (!c.registry) {
      // The registry's children go with it, the haptic manager just fetched included, so a player
      // on an object of its own replaces that pointer.
      engine::DestroyImmediate(&Managers::Instance()->gameObject());
      ASSERT_TRUE(Managers::IsInstanceNull());
      player = GameObject::Create("LoneHaptics")->AddComponent<TovrinSDKSlim::HapticManager>();
    }
    // The player is called directly, not through the spawn manager, so the play is recorded at
    // once: no frame has to run and no delay has to pass between cases.
    player->Haptic(HapticTypes::RigidImpact, false, true);
    if (c.plays) {
      ASSERT_EQ(Played().size(), 1u);
      EXPECT_EQ(Played()[0].type, HapticType::RigidImpact);
      EXPECT_FALSE(Played()[0].defaultToRegularVibrate);
      EXPECT_TRUE(Played()[0].alsoRumble);
    } else {
      EXPECT_TRUE(Played().empty());
    }
    // The two booleans must differ: where the case keeps its registry the instance is not null,
    // and where it was destroyed it is still null after the call.
    EXPECT_TRUE(Managers::IsInstanceNull() != c.registry) << "a haptic never creates a registry";
  }
}

TEST_F(HapticsTest, WithinAFrameTheStrictlyHighestRequestPlaysAlone) {
  CharacterGame* player = Collector("CharacterGamePlayer");
  CharacterGame* enemy = Collector("CharacterGameEnemy");
  BallBase* playerBall = BallOf(player);
  BallBase* enemyBall = BallOf(enemy);
  Frame();
  struct Case {
    const char* name;
    std::vector<HapticData> entries;
    std::function<void()> requests;
    std::vector<HapticType> played;
  } cases[] = {
      {"pickup 1, then collision 3",
       {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact), Entry(eEvent::Damaged, 3, HapticTypes::HeavyImpact)},
       [&] {
         // The pickup asks with 1 and the hit asks twice with 3. The second 3 only equals the
         // first and does not replace it, so one HeavyImpact plays.
         Pickup(player);
         Hit(playerBall, enemyBall);
       },
       {HapticType::HeavyImpact}},
      {"collision 3, then pickup 1",
       {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact), Entry(eEvent::Damaged, 3, HapticTypes::HeavyImpact)},
       [&] {
         Hit(playerBall, enemyBall);
         Pickup(player);
       },
       {HapticType::HeavyImpact}},
      {"equal priorities: the first stays",
       {Entry(eEvent::PickupCrowd, 2, HapticTypes::LightImpact), Entry(eEvent::Damaged, 2, HapticTypes::HeavyImpact)},
       [&] {
         Pickup(player);
         Hit(playerBall, enemyBall);
       },
       {HapticType::LightImpact}},
      {"a free-standing request outranks a pickup",
       {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact)},
       [&] {
         Pickup(player);
         // A free-standing request carries its own type and priority and needs no entry in the
         // table; its 5 beats the pickup's 1.
         HapticDataV2{true, HapticTypes::Success, 5}.Haptic();
       },
       {HapticType::Success}},
      {"priority -1 never wins",
       {},
       [&] {
         // Nothing else asks in this frame, so the refusal comes from the priority itself: a
         // request has to be above -1 to play.
         HapticDataV2{true, HapticTypes::Success, -1}.Haptic();
       },
       {}},
      {"a free-standing request switched off",
       {},
       [&] {
         HapticDataV2{false, HapticTypes::Success, 5}.Haptic();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.entries);
    Haptics::Current().ClearPlayed();
    c.requests();
    // The requests only compete until here; the winner plays when the manager steps within this
    // frame.
    Frame();
    EXPECT_EQ(PlayedTypes(), c.played);
    for (const HapticPlay& p : Played()) {  // the spawn manager's options: no plain vibration, rumble too
      EXPECT_FALSE(p.defaultToRegularVibrate);
      EXPECT_TRUE(p.alsoRumble);
    }
    Frames(12);  // past the delay before the next case
    // Checked again after 12 quiet frames, so a losing request that was kept for later instead of
    // dropped would be caught.
    EXPECT_EQ(Played().size(), c.played.size()) << "one frame plays at most once";
  }
}

TEST_F(HapticsTest, OnlyThePlayersPickupsAndTheHitsOfThePlayersBallAsk) {
  CharacterGame* player = Collector("CharacterGamePlayer");
  CharacterGame* enemy = Collector("CharacterGameEnemy");
  CharacterGame* other = Collector("CharacterGameEnemy");
  BallBase* playerBall = BallOf(player);
  BallBase* enemyBall = BallOf(enemy);
  BallBase* otherBall = BallOf(other);
  Frame();
  struct Case {
    const char* name;
    std::function<void()> event;
    bool plays;
  } cases[] = {
      {"the player's pickup", [&] { Pickup(player); }, true},
      {"an enemy's pickup", [&] { Pickup(enemy); }, false},
      {"the player's ball pushed",
       [&] {
         // One push instead of Hit, so that the player's ball is tested alone as the one pushed,
         // and in the next case as the one pushing.
         playerBall->AddHitForce({1, 0, 0}, 1, enemyBall, 1);
       },
       true},
      {"an enemy ball pushed by the player's",
       [&] {
         enemyBall->AddHitForce({1, 0, 0}, 1, playerBall, 1);
       },
       true},
      {"two enemy balls", [&] { Hit(enemyBall, otherBall); }, false},
      {"while the manager was switched off",
       [&] {
         Spawner().gameObject().SetActive(false);
         Pickup(player);
         Hit(playerBall, enemyBall);
         // Active again before the frame runs, so silence shows that the events were missed while
         // it was off, not merely that the manager did not step.
         Spawner().gameObject().SetActive(true);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Haptics::Current().ClearPlayed();
    c.event();
    Frame();
    EXPECT_EQ(PlayedTypes().size(), c.plays ? 1u : 0u);
    Frames(12);
  }
}

TEST_F(HapticsTest, EveryAttemptRestartsTheDelaySoAStreamPlaysOnlyItsFirst) {
  CharacterGame* player = Collector("CharacterGamePlayer");
  Frame();
  // Ten pickups, 0.017 s apart, span more than the 0.1 s delay. If only plays restarted the delay,
  // a later pickup of the stream would play too.
  for (int i = 0; i < 10; ++i) {
    Pickup(player);
    Frame();
  }
  ASSERT_EQ(Played().size(), 1u);
  double first = Played()[0].time;
  // A request's own frame counts towards the pause: 5 frames (0.083 s) after the last attempt is too soon, and
  // restarts the delay again; 7 frames (0.117 s) is enough.
  Frames(4);
  Pickup(player);
  Frame();
  EXPECT_EQ(Played().size(), 1u);
  Frames(6);
  Pickup(player);
  Frame();
  ASSERT_EQ(Played().size(), 2u);
  // From the first play, 9 frames lead to the stream's last attempt, 5 more to the one made too
  // soon and 7 more to the second play: 21 frames, or 0.35 s.
  EXPECT_NEAR(Played()[1].time - first, 21 * k_Frame, 1e-4);
}

TEST_F(HapticsTest, NothingPlaysWithVibrationOff) {
  CharacterGame* player = Collector("CharacterGamePlayer");
  Frame();
  Storage().SetIsVibrationOn(false);
  Pickup(player);
  HapticDataV2{}.Haptic();
  Frame();
  EXPECT_TRUE(Played().empty());

  // The refused pickup was no attempt: the next one, a frame later, is not held back by the delay.
  Frames(12);
  Pickup(player);
  Frame();
  Storage().SetIsVibrationOn(true);
  Pickup(player);
  Frame();
  EXPECT_EQ(PlayedTypes(), std::vector<HapticType>{HapticType::LightImpact});
}

TEST_F(HapticsTest, AnEventPlaysOnlyThroughItsFirstWorkingEntry) {
  CharacterGame* player = Collector("CharacterGamePlayer");
  Frame();
  // The lookup stops at the first entry for the event, even one switched off, so in the third case
  // the working MediumImpact behind it is not tried.
  struct Case {
    const char* name;
    std::vector<HapticData> entries;
    std::vector<HapticType> played;
  } cases[] = {
      {"no entry for the event", {Entry(eEvent::Damaged, 3, HapticTypes::HeavyImpact)}, {}},
      {"its entry switched off", {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact, false)}, {}},
      {"the first entry decides",
       {Entry(eEvent::PickupCrowd, 1, HapticTypes::LightImpact, false),
        Entry(eEvent::PickupCrowd, 1, HapticTypes::MediumImpact)},
       {}},
      {"a working entry", {Entry(eEvent::PickupCrowd, 1, HapticTypes::MediumImpact)}, {HapticType::MediumImpact}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.entries);
    Haptics::Current().ClearPlayed();
    Pickup(player);
    Frame();
    EXPECT_EQ(PlayedTypes(), c.played);
    Frames(12);
  }
}

// The manager steps late in the frame: what the physics step and every Update asked for plays in that same frame.
TEST_F(HapticsTest, RequestsOfThePhysicsStepAndOfUpdatePlayInTheirOwnFrame) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "from a fixed step" : "from a late Update");
    Haptics::Current().ClearPlayed();
    auto* asker = GameObject::Create("Asker")->AddComponent<HapticAsker>();
    // Set before any frame has run, so the request comes from the chosen hook only.
    asker->FromFixedUpdate = fixed;
    while (!asker->AskedInFrame) Frame();
    ASSERT_EQ(Played().size(), 1u);
    // The loop stops right after the frame of the request, so the current time and frame count are
    // still those of that frame.
    EXPECT_DOUBLE_EQ(Played()[0].time, engine::Time::time());
    EXPECT_EQ(asker->AskedInFrame, engine::Time::frameCount());
    engine::DestroyImmediate(&asker->gameObject());
    Frames(12);
  }
}

// A crowd member on a real trigger, taken by the shipped player collector: the pickup's haptic plays in its frame.
TEST_F(HapticsTest, ARealPickupPlaysInTheFrameOfItsPhysicsStep) {
  engine::Instantiate(engine::Assets::LoadTemplate("templates/Player.json"));
  engine::Instantiate(engine::Assets::LoadTemplate("templates/Crowd.json"));
  uint64_t pickedIn = 0;
  uint64_t token = CharacterGame::OnPickupCountUpdated.AddCallback(
      [&](CharacterGame*, int) { pickedIn = engine::Time::frameCount(); });
  // Waits at most 30 frames, half a second, and stops after the frame of the pickup, so that the
  // last check can compare the play with the current time.
  for (int i = 0; i < 30 && !pickedIn; ++i) Frame();
  // The callback writes to a local variable, so it is removed before the assertions, which can
  // leave the test early.
  CharacterGame::OnPickupCountUpdated.RemoveToken(token);
  ASSERT_NE(pickedIn, 0u) << "the collector never touched the member";
  ASSERT_EQ(PlayedTypes(), std::vector<HapticType>{HapticType::LightImpact});
  EXPECT_DOUBLE_EQ(Played()[0].time, engine::Time::time());
}

}  // namespace feel_test
