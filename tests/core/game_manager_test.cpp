// The game state machine on the test scene: transitions and their events, the gameplay handlers, screens, the
// delayed completed screen, tweens across a reset, level re-creation and the debug shortcuts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clear_in_restart.h"
#include "core/level_spawner.h"
#include "core/shortcuts_manager.h"
#include "core/tween_ids.h"
#include "core_test_support.h"
#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_base.h"
#include "platform/tween/tween.h"

namespace core_test {

using engine::prefs::PlayerPrefs;
using QB::Game::Characters::CharacterBase;
using QB::Game::Data::GameConfig;
using QB::Game::Managers::ClearInRestart;
using QB::Game::Managers::LevelSpawner;
using QB::Game::Managers::Managers;
using QB::Game::Objects::Arena;
using QB::Game::Objects::BallBase;
using TovrinSDKSlim::ShortcutsManager;
using TovrinSDKSlim::GameManagerV1::eGameState;
using Type = CharacterBase::eType;
using Names = std::vector<std::string>;

// A character whose type is a plain field, so one class can serve as player, enemy or crowd member
// in the death events.
class TestCharacter : public CharacterBase {
 public:
  Type Kind = Type::Crowd;
  Type TypeCharacter() const override { return Kind; }
};

class GameManagerTest : public CoreTest {
 protected:
  // The launch has to end here, ahead of the base teardown. Left to the destructor, it would
  // outlive CoreTest::TearDown, since gtest destroys the fixture and its members only after
  // TearDown has returned.
  void TearDown() override {
    m_Launch.reset();
    CoreTest::TearDown();
  }
  // Launched on first use, so a test may prepare the store first.
  Launch& L() {
    // Resetting m_Launch and calling this again gives a second, separate launch. The tests that
    // loop over cases rely on that to start each case from a new scene and the store they have
    // just prepared.
    if (!m_Launch) m_Launch.emplace();
    return *m_Launch;
  }
  // Goes through L(), so the first call also launches. A test that begins with Game().StartGame()
  // needs no separate launch step, but must have its preferences in place by then.
  QB::Game::Managers::GameManager& Game() { return L().Game(); }

  // The type is assigned only after AddComponent returns, so code that runs while the component is
  // being added still sees the default, Crowd. The type is right by the time the character is
  // passed to an event.
  CharacterBase* character(Type i_Type) {
    auto* c = engine::GameObject::Create("Character")->AddComponent<TestCharacter>();
    c->Kind = i_Type;
    return c;
  }
  // Gives the ball a new owner of the wanted type. The owner is the only difference between the
  // player's and the enemy's ball here, so the handler has to look at it to tell a defeat from an
  // ordinary kill.
  BallBase* ball(Type i_Type) {
    auto* b = engine::GameObject::Create("Ball")->AddComponent<BallBase>();
    b->Init(character(i_Type));
    return b;
  }

  // Empty until L() is called, and again after a reset.
  std::optional<Launch> m_Launch;
};

// ---------------------------------------------------------------------------------------------------------------
// Transitions

enum class Op {
  StartGame,
  AllEnemiesDied,
  PlayerBallDied,
  EnemyBallDied,
  PlayerDied,
  CrowdDied,
  // Maps to GameOver(false), which stops in GamePreOver while a continue is left.
  GameOverWithContinue,
  // Maps to GameOver(true), which goes to GameOver even when a continue is left.
  GameOverForced,
  LevelContinue,
  Pause,
  UnPause,
  ResetGame,
  ResetLevel,
};

// One row of the table. For "Continue", StartGame and GameOver(false) run first, then
// LevelContinue must give Playing, raise just OnLevelContinue, leave the revive screen in the list
// and bring the continue count to 1.
struct TransitionCase {
  const char* name;
  // Played on a new launch to reach the starting state; the events these steps raise are not part
  // of the expectation.
  std::vector<Op> before;
  Op op;
  eGameState to;
  Names events;   // raised by op, in order
  // Compared as a whole list, so a screen that should have closed, or a different order, fails the
  // row.
  Names screens;  // open after op
  // The count after op, including continues used in the before steps. The reset after a failure
  // uses one beforehand and still expects 0, which shows that ResetGame clears it.
  int continues = 0;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// TransitionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) {
  *os << c.name;
}

class TransitionTest : public GameManagerTest, public ::testing::WithParamInterface<TransitionCase> {
 protected:
  // Deaths and the win go through the static events, so those rows also depend on the game manager
  // being subscribed to them. The other operations call the manager directly.
  void apply(Op op) {
    // Fetched before the switch because it launches the game if needed: the objects that ball()
    // and character() create need a runtime to live in.
    auto& gm = Game();
    // clang-format off
    switch (op) {
      case Op::StartGame: gm.StartGame(); break;
      // Sends the arena found in the running scene, so the handler receives the level that is
      // really being played.
      case Op::AllEnemiesDied: Arena::OnAllEnemiesDied.Raise(engine::FindObjectOfType<Arena>()); break;
      case Op::PlayerBallDied: BallBase::OnDie.Raise(ball(Type::Player)); break;
      case Op::EnemyBallDied: BallBase::OnDie.Raise(ball(Type::Enemy)); break;
      case Op::PlayerDied: CharacterBase::OnDie.Raise(character(Type::Player)); break;
      case Op::CrowdDied: CharacterBase::OnDie.Raise(character(Type::Crowd)); break;
      case Op::GameOverWithContinue: gm.GameOver(false); break;
      case Op::GameOverForced: gm.GameOver(true); break;
      case Op::LevelContinue: gm.LevelContinue(); break;
      case Op::Pause: gm.PauseGame(); break;
      case Op::UnPause: gm.UnPauseGame(); break;
      case Op::ResetGame: gm.ResetGame(); break;
      case Op::ResetLevel: gm.ResetLevel(); break;
    }
    // clang-format on
  }
};

// Runs the before steps, then checks four results of the last one: the state, the events in order,
// the open screens and the number of continues used. An ignored operation is a row with no events
// and an unchanged state, such as a second StartGame.
TEST_P(TransitionTest, ReachesItsStateRaisingItsEventsAndOpeningItsScreens) {
  const TransitionCase& c = GetParam();
  // Launches even when the before list is empty, so that the launch's own OnLevelLoaded falls
  // outside the log.
  L();
  for (Op op : c.before) apply(op);
  // Created after the before steps, so it holds only what the operation under test raises.
  GameEventLog log;
  apply(c.op);
  EXPECT_EQ(Game().GameState, c.to);
  EXPECT_EQ(log.Names, c.events);
  EXPECT_EQ(L().OpenScreens(), c.screens);
  EXPECT_EQ(Game().CurrContinueAmount, c.continues);
}

// Short names keep the table rows readable; the values are the screen names as OpenScreens returns
// them.
const char* const W = "Screen_Welcome";
const char* const G = "Screen_Gameplay";
const char* const F = "Screen_LevelFailed";
const char* const R = "Screen_LevelFailedwithRevive";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, TransitionTest,
    ::testing::Values(
        TransitionCase{"StartFromIdle", {}, Op::StartGame, eGameState::Playing, {"OnLevelStarted"}, {W, G}},
        TransitionCase{"SecondStartIgnored", {Op::StartGame}, Op::StartGame, eGameState::Playing, {}, {W, G}},
        TransitionCase{"AllEnemiesDiedWhilePlaying", {Op::StartGame}, Op::AllEnemiesDied, eGameState::Finished,
                       {"OnLevelCompleted"}, {W}},
        TransitionCase{"AllEnemiesDiedWhenIdle", {}, Op::AllEnemiesDied, eGameState::Idle, {}, {W}},
        TransitionCase{"AllEnemiesDiedAfterThePlayer", {Op::StartGame, Op::PlayerDied}, Op::AllEnemiesDied,
                       eGameState::GameOver, {}, {W, F}},
        TransitionCase{"PlayerBallDiedWhilePlaying", {Op::StartGame}, Op::PlayerBallDied, eGameState::GameOver,
                       {"OnLevelFailedNoContinue"}, {W, F}},
        TransitionCase{"PlayerBallDiedAfterTheWin", {Op::StartGame, Op::AllEnemiesDied}, Op::PlayerBallDied,
                       eGameState::Finished, {}, {W}},
        TransitionCase{"EnemyBallDied", {Op::StartGame}, Op::EnemyBallDied, eGameState::Playing, {}, {W, G}},
        TransitionCase{"PlayerDiedOutsidePlaying", {}, Op::PlayerDied, eGameState::GameOver,
                       {"OnLevelFailedNoContinue"}, {W, F}},
        TransitionCase{"CrowdMemberDied", {Op::StartGame}, Op::CrowdDied, eGameState::Playing, {}, {W, G}},
        TransitionCase{"GameOverWithAContinueLeft", {Op::StartGame}, Op::GameOverWithContinue,
                       eGameState::GamePreOver, {"OnLevelFailed"}, {W, R}},
        TransitionCase{"GameOverForced", {Op::StartGame}, Op::GameOverForced, eGameState::GameOver,
                       {"OnLevelFailedNoContinue"}, {W, F}},
        TransitionCase{"Continue", {Op::StartGame, Op::GameOverWithContinue}, Op::LevelContinue,
                       eGameState::Playing, {"OnLevelContinue"}, {W, R}, 1},
        TransitionCase{"PauseWhilePlaying", {Op::StartGame}, Op::Pause, eGameState::Paused, {"OnGamePause"}, {W, G}},
        TransitionCase{"PauseWhenIdleOnlyRaises", {}, Op::Pause, eGameState::Idle, {"OnGamePause"}, {W}},
        TransitionCase{"UnPause", {Op::StartGame, Op::Pause}, Op::UnPause, eGameState::Playing, {"OnGameUnPause"},
                       {W, G}},
        TransitionCase{"UnPauseWhenIdleOnlyRaises", {}, Op::UnPause, eGameState::Idle, {"OnGameUnPause"}, {W}},
        // No fade overlay in the test scene: the reset runs at once.
        TransitionCase{"ResetGameAfterAFailure", {Op::StartGame, Op::GameOverWithContinue, Op::LevelContinue,
                                                  Op::GameOverForced},
                       Op::ResetGame, eGameState::Idle, {"OnGameReset", "OnLevelLoaded"}, {W}},
        TransitionCase{"ResetLevelChangesNoScreen", {Op::StartGame}, Op::ResetLevel, eGameState::Idle,
                       {"OnLevelReset", "OnLevelLoaded"}, {W, G}}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------------------------
// Launch, continues, declined revive

TEST_F(GameManagerTest, FirstFrameAnnouncesTheLevelBuildsItAndOpensTheWelcomeScreen) {
  // Here the log comes before the launch, the reverse of the transition test, because the launch's
  // own event is what is being checked.
  GameEventLog log;
  L();
  EXPECT_EQ(log.Names, (Names{"OnLevelLoaded"}));
  EXPECT_EQ(L().OpenScreens(), (Names{W}));
  EXPECT_EQ(Game().GameState, eGameState::Idle);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  // Exactly one arena: a level built twice during startup would show up as two.
  EXPECT_EQ(engine::FindObjectsOfType<Arena>().size(), 1u);
}

TEST_F(GameManagerTest, ContinuesOfferedFollowTheRemoteMaximum) {
  struct Case {
    // Empty means the key is left out of the store, which checks the built-in default of one
    // continue.
    std::optional<int> stored;
    int offered;
  };
  for (Case c : {Case{std::nullopt, 1}, Case{2, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "default");
    // The old launch goes before the store is cleared, and the next one starts only at
    // Game().StartGame() below, once the values are in place.
    m_Launch.reset();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("FlushDeviceConfig", "1");  // a returning player: the values are this build's
    if (c.stored) PlayerPrefs::SetInt("MaxContinueAmount", *c.stored);
    Game().StartGame();
    int offered = 0;
    // GameOver(false) runs before the first check and again after each continue, so the loop ends
    // at the first failure that offers nothing. With 2 stored, two failures stop in GamePreOver
    // and are continued, and the third goes to GameOver. With 0 the body does not run at all.
    for (Game().GameOver(false); Game().GameState == eGameState::GamePreOver; Game().GameOver(false)) {
      ++offered;
      Game().LevelContinue();
      QB::Game::Managers::MenuManager::Instance()->CloseMenuScreen(R);  // as the revive screen does on success
    }
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(Game().GameState, eGameState::GameOver);
    // Each offer was accepted, so the continues used must equal the continues offered, and the
    // final refused failure must not add one.
    EXPECT_EQ(Game().CurrContinueAmount, c.offered);
  }
}

TEST_F(GameManagerTest, DecliningTheReviveResetsAtOnceUnlessTheFailedScreenIsWanted) {
  struct Case {
    // When false, declining goes straight through a reset to Idle and only the welcome screen is
    // left. When true, the game stays in GameOver and the failed screen opens after the revive
    // screen.
    bool failedScreenAfterRevive;
    eGameState to;
    Names events;
    Names screens;
  };
  const Case cases[] = {
      {false, eGameState::Idle, {"OnLevelFailedNoContinue", "OnGameReset", "OnLevelLoaded"}, {W}},
      {true, eGameState::GameOver, {"OnLevelFailedNoContinue"}, {W, R, F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failedScreenAfterRevive);
    m_Launch.reset();
    Game().StartGame();
    // Both cases set the flag themselves, so neither depends on the configured default. It has to
    // be in place before the decline, which is what reads differently in the two cases.
    GameConfig::Instance()->Menus.OpenLevelFailedScreenAfterReviveScreen = c.failedScreenAfterRevive;
    Game().GameOver(false);
    // Without an open revive screen the second GameOver would be a plain forced failure and not a
    // decline, so the case stops here.
    ASSERT_TRUE(L().IsOpen(R));
    // Starts after the offer, which leaves the first failure's OnLevelFailed out of the expected
    // events.
    GameEventLog log;
    Game().GameOver(true);  // the revive screen's decline
    EXPECT_EQ(Game().GameState, c.to);
    EXPECT_EQ(log.Names, c.events);
    EXPECT_EQ(L().OpenScreens(), c.screens);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Timed steps

TEST_F(GameManagerTest, CompletedScreenOpensAfterTheDelayInRealTime) {
  Game().StartGame();
  Game().LevelCompleted();
  engine::Time::SetTimeScale(0);  // a frozen game must not hold the screen back
  // The two checks only bracket the delay: more than one second and at most two. A change of the
  // delay within that range does not disturb the test.
  L().Frames(1.f);
  EXPECT_FALSE(L().IsOpen("Screen_LevelCompleted"));
  L().Frames(1.f);
  EXPECT_TRUE(L().IsOpen("Screen_LevelCompleted"));
}

TEST_F(GameManagerTest, ResetWhileTheCompletedScreenIsPendingCancelsIt) {
  Game().StartGame();
  Game().LevelCompleted();
  // Half a second is well before the screen is due, so the reset meets a pending call.
  L().Frames(0.5f);
  Game().ResetGame();
  // Waits past the two seconds by which the screen opens in the test above, so a call that had
  // survived the reset would be seen.
  L().Frames(3.f);
  EXPECT_FALSE(L().IsOpen("Screen_LevelCompleted"));
  EXPECT_EQ(L().OpenScreens(), (Names{W}));
}

TEST_F(GameManagerTest, ResetKillsEveryTweenButTheExcludedIdsAndRestoresTheTimeScale) {
  using QB::Game::Managers::TweenIds;
  struct Case {
    // Empty means SetId is not called; a tween without an id must be killed like one with an
    // ordinary id.
    std::optional<int> id;
    bool survives;
  };
  const Case cases[] = {{TweenIds::RateUsRays, true},
                        {TweenIds::NoKillOnReset, true},
                        {TweenIds::Example, true},
                        {TweenIds::Default, false},
                        {5, false},
                        {std::nullopt, false}};
  L();
  std::vector<engine::tween::Tween> tweens;
  // Sized once and not resized afterwards, so the reference and the index captured by the
  // callbacks stay valid. Counting instead of setting a flag also catches a call that completes
  // twice.
  std::vector<int> completions(std::size(cases), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index is captured by value because the loop variable changes and is gone before the
    // callback runs.
    engine::tween::Tween t = engine::tween::DelayedCall(0.5f, [&completions, i] { ++completions[i]; });
    if (cases[i].id) t.SetId(*cases[i].id);
    tweens.push_back(t);
  }
  // A value other than 1, so the check after the reset proves that the scale was put back.
  engine::Time::SetTimeScale(0.5f);

  Game().ResetGame();
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  // With the scale back at 1 this is twice the tweens' delay, so whatever survived the reset has
  // had time to complete.
  L().Frames(1.f);

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].id ? std::to_string(*cases[i].id) : "no id");
    EXPECT_EQ(completions[i], cases[i].survives ? 1 : 0) << "killed tweens never complete";
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Level re-creation

TEST_F(GameManagerTest, ResetRebuildsTheLevelAndClearsSpawnedObjectsByTheEndOfThatFrame) {
  L();
  engine::Transform& spawner = engine::FindObjectOfType<LevelSpawner>()->transform();
  engine::Transform& cleared = engine::FindObjectOfType<ClearInRestart>()->transform();
  ASSERT_EQ(spawner.childCount(), 1);
  // A Ref tests false once its object is destroyed, which the checks after the frame need; a raw
  // pointer would dangle there.
  engine::Ref<engine::GameObject> oldLevel = &spawner.GetChild(0)->gameObject();
  // Placed under the object with ClearInRestart, so it stands for anything spawned during play
  // that a reset has to remove.
  engine::Ref<engine::GameObject> spawned = engine::GameObject::Create("Fireworks", &cleared);

  Game().ResetGame();
  ASSERT_EQ(spawner.childCount(), 2) << "the old level stays until the end of the frame";
  // The new copy is added after the old one, so for the rest of this frame it is child 1.
  engine::Ref<Arena> newArena = spawner.GetChild(1)->gameObject().GetComponent<Arena>();
  ASSERT_TRUE(newArena);
  EXPECT_TRUE(newArena->Internal_Awoken()) << "the new copy wakes within the reset";

  // One frame is enough to carry out the delayed destruction of the old level and the spawned
  // object.
  L().rt.RunFrame(k_Frame);
  EXPECT_FALSE(oldLevel);
  EXPECT_FALSE(spawned);
  ASSERT_EQ(spawner.childCount(), 1);
  // Checks which copy survived: a count of one would also hold if the new level had been destroyed
  // and the old one kept.
  EXPECT_EQ(spawner.GetChild(0)->gameObject().GetComponent<Arena>(), newArena.Get());
}

// ---------------------------------------------------------------------------------------------------------------
// Debug shortcuts

struct ShortcutCase {
  // A view that does not own its text, so it must refer to strings that outlive the table, as the
  // literal in the last row does.
  std::string_view name;
  eGameState to;
  int level;  // from 3
  Names events;
  int maxContinue = 0;  // stored 0 beforehand
};

TEST_F(GameManagerTest, ShortcutsDriveTheGameLoopInDebugMode) {
  engine::Application::SetDebugBuild(true);
  const Names reset{"OnGameReset", "OnLevelLoaded"};
  // The shortcuts that end or reset a level first reset the game and start it, so their events
  // begin with this list even though the game was idle.
  const Names restart{"OnGameReset", "OnLevelLoaded", "OnLevelStarted"};
  // Takes the list by value and returns the extended copy, so reset and restart can be reused by
  // later rows.
  auto with = [](Names a, std::initializer_list<const char*> more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const ShortcutCase cases[] = {
      {ShortcutsManager::k_LevelComplete, eGameState::Finished, 3, with(restart, {"OnLevelCompleted"})},
      {ShortcutsManager::k_LevelFailedWithRevive, eGameState::GamePreOver, 3, with(restart, {"OnLevelFailed"}), 1},
      {ShortcutsManager::k_LevelFailed, eGameState::GameOver, 3, with(restart, {"OnLevelFailedNoContinue"})},
      {ShortcutsManager::k_PreviousLevel, eGameState::Idle, 2, reset},
      {ShortcutsManager::k_NextLevel, eGameState::Idle, 4, reset},
      {ShortcutsManager::k_ResetLevel, eGameState::Idle, 3, with(restart, {"OnLevelReset", "OnLevelLoaded"})},
      {ShortcutsManager::k_ResetGame, eGameState::Idle, 3, reset},
      {"No Such Shortcut", eGameState::Idle, 3, {}},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_Launch.reset();
    PlayerPrefs::DeleteAll();
    // The launch begins at the highest level reached, so this starts each case at level 3, with
    // room to step down to 2 and up to 4.
    PlayerPrefs::SetInt("HighScoreLevel", 3);
    PlayerPrefs::SetString("FlushDeviceConfig", "1");  // kept: the values are this build's
    PlayerPrefs::SetInt("MaxContinueAmount", 0);  // the revive shortcut still offers one, raising it to 1
    L();
    // Created after the launch, so an unknown shortcut can be expected to leave it empty.
    GameEventLog log;
    ShortcutsManager::Instance()->TriggerShortcut(c.name);
    EXPECT_EQ(Game().GameState, c.to);
    EXPECT_EQ(L().Storage().CurrentLevel(), c.level);
    EXPECT_EQ(log.Names, c.events);
    // The fallback of -1 separates a missing key from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("MaxContinueAmount", -1), c.maxContinue);
  }

  // The store is kept on purpose: the last case left the maximum at 0, so the 1 read below must
  // come from the simulated failure.
  m_Launch.reset();
  L();
  Managers::Instance()->SimulateLevelFailedWithRevive();
  EXPECT_EQ(Game().GameState, eGameState::GamePreOver) << "the registry's buttons go through the same names";
  EXPECT_EQ(PlayerPrefs::GetInt("MaxContinueAmount", -1), 1);

  auto& debug = GameConfig::Instance()->Debug;
  // The toggle proves something only if the buttons start out hidden.
  ASSERT_FALSE(debug.ShowGameLoopButtons());
  ShortcutsManager::Instance()->TriggerShortcut(ShortcutsManager::k_ToggleGameLoopButtons);
  EXPECT_TRUE(debug.ShowGameLoopButtons());
}

TEST_F(GameManagerTest, ShortcutsDoNothingOutsideADebugBuild) {
  engine::Application::SetDebugBuild(false);
  GameEventLog log;
  L();
  // Drops what the launch raised, so anything in the log afterwards comes from the shortcuts.
  log.Names.clear();
  for (std::string_view name :
       {ShortcutsManager::k_LevelComplete, ShortcutsManager::k_NextLevel, ShortcutsManager::k_ResetGame})
    ShortcutsManager::Instance()->TriggerShortcut(name);
  Managers::Instance()->SimulateLevelFailed();
  EXPECT_EQ(Game().GameState, eGameState::Idle);
  // A working Next Level would have left 2 here.
  EXPECT_EQ(L().Storage().CurrentLevel(), 1);
  EXPECT_TRUE(log.Names.empty());
}

}  // namespace core_test
