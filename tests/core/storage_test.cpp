// Persistent player data on a real preference file, across launches (a new runtime and a reopened file each).
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs_bool.h"
#include "core_test_support.h"
#include "game/arena/arena.h"

namespace core_test {

using engine::prefs::PlayerPrefs;
using QB::Game::Managers::StorageManager;
using QB::Game::Objects::Arena;
using TovrinSDKSlim::PrefsBool;

class StorageTest : public CoreTest {
 protected:
  // A launch that ends as the process does: the runtime goes, the file is closed and opened again.
  void Relaunch() {
    // The order matters: the old launch must be gone before the file is closed, and the new one
    // must start from the reopened file, so only what was really written carries over.
    m_Launch.reset();
    ReopenPrefs();
    m_Launch.emplace();
  }
  // Unlike L() in the game manager tests this does not launch, so m_Launch must hold a launch
  // before it is called.
  Launch& Now() { return *m_Launch; }
  void TearDown() override {
    m_Launch.reset();
    CoreTest::TearDown();
  }

  // One counted failure. The forced GameOver skips the revive offer, and the reset returns the
  // game to Idle, so StartGame works again right after it.
  void failLevel() {
    Now().Game().StartGame();
    Now().Game().GameOver(true);
    Now().Game().ResetGame();  // the failed screen's restart
  }

  std::optional<Launch> m_Launch;
};

TEST_F(StorageTest, FirstLaunchStartsAtLevelOneWithDefaultsAndTheSecondIsNoLongerFirst) {
  m_Launch.emplace();
  // This reference dies with the launch, so the checks after Relaunch fetch the storage again.
  StorageManager& s = Now().Storage();
  // The fallback of -1 shows that the count was really written and not just supplied as a default.
  EXPECT_EQ(PlayerPrefs::GetInt("GameLaunchCount", -1), 1);
  EXPECT_TRUE(s.IsFirstLaunch());
  EXPECT_TRUE(s.IsFirstAttempt());
  EXPECT_EQ(s.CurrentLevel(), 1);
  EXPECT_EQ(s.HighScoreLevel(), 1);
  EXPECT_TRUE(s.IsVibrationOn());
  EXPECT_FALSE(s.IsMusicMuted());
  EXPECT_FALSE(s.IsSFXMuted());
  EXPECT_FALSE(s.IsGDPRConsentGiven());
  for (const char* key : {"IsVibrationOn", "IsMusicMuted", "IsSFXMuted", "HighScoreLevel", "CoinsAmount"})
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key << ": reading a default never writes it";

  Relaunch();
  EXPECT_EQ(Now().Storage().GameLaunchCount(), 2);
  EXPECT_FALSE(Now().Storage().IsFirstLaunch());
}

// The level's attempts go 1 after the first failure, 2 after the revived run fails, stay at 2
// through the win and drop to 0 when the level advances. The total keeps the two failures: 10 + 2
// = 12.
TEST_F(StorageTest, FailuresAWinAndTheAdvanceCountAndTheNextLaunchResumesAtTheHighestLevel) {
  // Written before the launch because the level to play is taken from the store at startup.
  PlayerPrefs::SetInt("HighScoreLevel", 3);
  PlayerPrefs::SetInt("TotalAttempts", 10);
  m_Launch.emplace();
  ASSERT_EQ(Now().Storage().CurrentLevel(), 3);

  std::vector<int> attempts;
  failLevel();
  attempts.push_back(Now().Storage().CurrentLevelAttempts());
  EXPECT_FALSE(Now().Storage().IsFirstAttempt());
  // A continue (revive) counts nothing.
  Now().Game().StartGame();
  Now().Game().GameOver(false);
  Now().Game().LevelContinue();
  QB::Game::Managers::MenuManager::Instance()->CloseMenuScreen("Screen_LevelFailedwithRevive");  // as it does itself
  Now().Game().GameOver(true);
  Now().Game().ResetGame();
  attempts.push_back(Now().Storage().CurrentLevelAttempts());
  Now().Game().StartGame();
  // Needs the StartGame just before it, since the win is ignored outside Playing. No arena is
  // passed, as the counters depend only on the event.
  Arena::OnAllEnemiesDied.Raise(nullptr);
  attempts.push_back(Now().Storage().CurrentLevelAttempts());
  Now().Storage().SetCurrentLevel(4);  // the completed screen's advance
  attempts.push_back(Now().Storage().CurrentLevelAttempts());

  EXPECT_EQ(attempts, (std::vector<int>{1, 2, 2, 0}));
  EXPECT_EQ(PlayerPrefs::GetInt("TotalAttempts"), 12);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalGameWins"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("HighScoreLevel"), 4);

  // The debug "Previous Level" lowers the level but never the highest one reached.
  Now().Storage().SetCurrentLevel(2);
  EXPECT_EQ(Now().Storage().HighScoreLevel(), 4);

  Relaunch();
  // The session ended on level 2, yet the launch resumes at 4: only the highest level is carried
  // over, not the one last played.
  EXPECT_EQ(Now().Storage().CurrentLevel(), 4);
  EXPECT_EQ(Now().Storage().TotalAttempts(), 12) << "resetting the session counters at wake counts nothing";
  EXPECT_EQ(Now().Storage().TotalGameWins(), 1);
  EXPECT_TRUE(Now().Storage().IsFirstAttempt());
}

TEST_F(StorageTest, SettingTheSameLevelKeepsItsAttempts) {
  m_Launch.emplace();
  failLevel();
  ASSERT_EQ(Now().Storage().CurrentLevelAttempts(), 1);
  // Only a real change of level clears the attempts; a setter that cleared them every time would
  // give 0 here.
  Now().Storage().SetCurrentLevel(Now().Storage().CurrentLevel());
  EXPECT_EQ(Now().Storage().CurrentLevelAttempts(), 1);
}

TEST_F(StorageTest, ScoreOnlyRaisesTheHighScore) {
  m_Launch.emplace();
  Now().Storage().SetCurrentScore(5);
  Now().Storage().SetCurrentScore(3);
  // The current score follows each write, even downwards, while the stored high score keeps the 5.
  EXPECT_EQ(Now().Storage().CurrentScore(), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("HighScore"), 5);
}

TEST_F(StorageTest, EveryCoinWriteIsAnnouncedAndKept) {
  m_Launch.emplace();
  std::vector<int> seen;
  // The callback refers to a local vector, so it must be removed by its token before the test
  // returns.
  uint64_t token = StorageManager::OnCoinsAmountChanged.AddCallback([&](int v) { seen.push_back(v); });
  Now().Storage().SetCoinsAmount(40);
  // The same amount again must still raise the event, so a listener cannot take a call to mean
  // that the value changed.
  Now().Storage().SetCoinsAmount(40);
  StorageManager::OnCoinsAmountChanged.RemoveToken(token);
  EXPECT_EQ(seen, (std::vector<int>{40, 40}));

  Relaunch();
  EXPECT_EQ(Now().Storage().CoinsAmount(), 40);
}

// A missing key gives the default, but a key that is present gives true only for the integer 1.
// The string "1" therefore reads false even for vibration, whose default is true.
TEST_F(StorageTest, StoredBooleansReadTrueOnlyForTheIntegerOne) {
  struct Case {
    const char* label;
    std::optional<int> storedInt;
    const char* storedString;
    bool vibration;  // default true
    bool music;      // default false
  };
  const Case cases[] = {
      {"missing", std::nullopt, nullptr, true, false},
      {"1", 1, nullptr, true, true},
      {"0", 0, nullptr, false, false},
      {"2", 2, nullptr, false, false},
      {"-1", -1, nullptr, false, false},
      {"a string", std::nullopt, "1", false, false},
  };
  m_Launch.emplace();
  // One launch serves all the cases, so the getters have to read the store on each call; a value
  // cached at wake would fail from the second case on.
  StorageManager& s = Now().Storage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PlayerPrefs::DeleteAll();
    for (const char* key : {"IsVibrationOn", "IsMusicMuted"}) {
      if (c.storedInt) PlayerPrefs::SetInt(key, *c.storedInt);
      if (c.storedString) PlayerPrefs::SetString(key, c.storedString);
    }
    EXPECT_EQ(s.IsVibrationOn(), c.vibration);
    EXPECT_EQ(s.IsMusicMuted(), c.music);
    // The helper and the storage getter must agree, as both follow the same rule.
    EXPECT_EQ(PrefsBool::GetBool("IsVibrationOn", true), c.vibration);
  }
  s.SetIsSFXMuted(true);
  EXPECT_EQ(PlayerPrefs::GetInt("IsSFXMuted", -1), 1);
  // Turning the option off stores a 0 and does not remove the key, so the fallback of -1 is not
  // returned.
  s.SetIsSFXMuted(false);
  EXPECT_EQ(PlayerPrefs::GetInt("IsSFXMuted", -1), 0);
}

// Each step takes five quarter-second frames: 1.0 is not more than a second, 1.25 is. The counter
// drops at frames 5, 10 and 15. It is still 1 at frame 14, which shows that the time restarts from
// zero; carrying over the spare quarter would reach 0 at frame 13. Frame 20 shows that it stops at
// 0.
TEST_F(StorageTest, InterstitialCoolDownStepsOnlyAfterMoreThanAWholeSecond) {
  engine::Runtime rt;
  StorageManager* s = engine::GameObject::Create("Storage")->AddComponent<StorageManager>();
  s->InterstitialCoolDownCounter = 3;
  // Quarter-second frames are exact in binary: four make exactly one second, which is not yet enough.
  std::vector<int> seen;
  for (int frame = 1; frame <= 20; ++frame) {
    rt.RunFrame(0.25f);
    if (frame == 4 || frame == 5 || frame == 14 || frame == 15 || frame == 20)
      seen.push_back(s->InterstitialCoolDownCounter);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0, 0}));
}

TEST_F(StorageTest, DeveloperButtonsClearEveryKeyAndOpenTheDataFolder) {
  m_Launch.emplace();
  // Makes sure there is at least one key to clear, so the empty store below is the result of the
  // call.
  PlayerPrefs::SetString("RateUsLevelsBlackList", "_3_");
  Now().Storage().ClearAllPrefs();
  EXPECT_TRUE(PlayerPrefs::Store().Entries().empty());

  engine::Application::SetPersistentDataPath(m_Dir.string());
  Now().Storage().OpenPersistentPath();
  EXPECT_EQ(engine::Application::LastOpenedURL(), "file://" + m_Dir.string());
}

// Each step of a won level's award, with a crash (a relaunch without the rest) after it: the level is either replayed
// unpaid or found paid and advanced, never paid twice.
TEST_F(StorageTest, AWonLevelIsPaidAndAdvancedInOneWriteSoACrashNeverPaysItTwice) {
  // The order is significant: the >= tests below run every step up to the chosen one, so a new
  // step has to be inserted where it happens.
  enum Step { Won, HalfTheCoinsLanded, AllCoinsLanded, Advanced };
  for (Step crashAfter : {Won, HalfTheCoinsLanded, AllCoinsLanded, Advanced}) {
    SCOPED_TRACE(int(crashAfter));
    // The previous case has ended its launch, so the store is rewritten while no game is running
    // on it.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("HighScoreLevel", 5);
    PlayerPrefs::SetInt("CoinsAmount", 100);
    PlayerPrefs::SetInt("TotalGameWins", 4);
    m_Launch.emplace();
    StorageManager& s = Now().Storage();
    std::vector<int> shown;
    uint64_t token = StorageManager::OnCoinsAmountChanged.AddCallback([&](int v) { shown.push_back(v); });
    Now().Game().StartGame();
    Arena::OnAllEnemiesDied.Raise(nullptr);
    EXPECT_EQ(s.TotalGameWins(), 5) << "the win counts at once";
    // Each half pays 45, so the listener sees 100 + 45 = 145 and then 190. These amounts exist
    // only in the running game until the level advances.
    if (crashAfter >= HalfTheCoinsLanded) s.CreditCoins(45);
    if (crashAfter >= AllCoinsLanded) s.CreditCoins(45);
    // The step that commits the award: level, coins and win count become visible to the next
    // launch together.
    if (crashAfter >= Advanced) s.SetCurrentLevel(s.CurrentLevel() + 1);
    StorageManager::OnCoinsAmountChanged.RemoveToken(token);
    std::vector<int> expectShown;
    if (crashAfter >= HalfTheCoinsLanded) expectShown.push_back(145);
    if (crashAfter >= AllCoinsLanded) expectShown.push_back(190);
    EXPECT_EQ(shown, expectShown) << "the counter shows each landing";

    Relaunch();
    // Only the last step counts as paid. After AllCoinsLanded the counter has shown 190, yet the
    // relaunch finds level 5, 100 coins and 4 wins, so the level can be played again for its
    // reward.
    const bool paid = crashAfter == Advanced;
    EXPECT_EQ(Now().Storage().CurrentLevel(), paid ? 6 : 5);
    EXPECT_EQ(Now().Storage().CoinsAmount(), paid ? 190 : 100);
    EXPECT_EQ(Now().Storage().TotalGameWins(), paid ? 5 : 4);
    // Ends the launch before the next case clears the store.
    m_Launch.reset();
  }
}

// The counterpart of the award above: with no won level waiting to be advanced, nothing holds the
// write back, so the coins survive a relaunch straight away.
TEST_F(StorageTest, CoinsCreditedOutsideAnAwardAreStoredAtOnce) {
  m_Launch.emplace();
  Now().Storage().CreditCoins(30);
  Relaunch();
  EXPECT_EQ(Now().Storage().CoinsAmount(), 30);
}

TEST_F(StorageTest, StoredValuesAreReadAsWhatTheGameCanUse) {
  struct Case {
    const char* key;
    int stored;
    // A pointer to the getter under test, so one loop can check several properties.
    int (StorageManager::*read)() const;
    int expected;
  };
  // Values below the usable range are raised to its lower end, 1 for the level and 0 for the
  // counters. The level is also capped one below INT_MAX, which leaves room for the + 1 of an
  // advance.
  const Case cases[] = {
      {"HighScoreLevel", -5, &StorageManager::HighScoreLevel, 1},
      {"HighScoreLevel", 0, &StorageManager::HighScoreLevel, 1},
      {"HighScoreLevel", INT_MAX, &StorageManager::HighScoreLevel, INT_MAX - 1},
      {"CoinsAmount", -40, &StorageManager::CoinsAmount, 0},
      {"TotalGameWins", INT_MIN, &StorageManager::TotalGameWins, 0},
      {"TotalAttempts", -1, &StorageManager::TotalAttempts, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt(c.key, c.stored);
    m_Launch.emplace();
    // The outer parentheses are required, since a function call binds tighter than the .*
    // operator.
    EXPECT_EQ((Now().Storage().*c.read)(), c.expected);
    m_Launch.reset();
  }
  // The level a launch plays, and sums that would wrap around.
  PlayerPrefs::SetInt("HighScoreLevel", -5);
  // Only 10 below the limit, so the credit of 90 has to stop at INT_MAX; a plain addition would
  // overflow a signed int.
  PlayerPrefs::SetInt("CoinsAmount", INT_MAX - 10);
  // A launch normally adds one to this count, so at the limit it must stay where it is.
  PlayerPrefs::SetInt("GameLaunchCount", INT_MAX);
  m_Launch.emplace();
  EXPECT_EQ(Now().Storage().CurrentLevel(), 1);
  Now().Storage().CreditCoins(90);
  EXPECT_EQ(Now().Storage().CoinsAmount(), INT_MAX);
  EXPECT_EQ(Now().Storage().GameLaunchCount(), INT_MAX);
}

}  // namespace core_test
