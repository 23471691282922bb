// Black-box runs of the real program: launches, stored data, and what it does with broken data.
#include "e2e_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using namespace e2e;

TEST_F(BinaryTest, TwoHeadlessLaunchesCountTwoAndResumeAtTheHighestLevel) {
  fs::path data = dir / "not/yet/there";  // a missing data folder is created
  // Both launches share one folder, so the second must find and raise the count the first one
  // stored. The first also has to create three levels of folders.
  for (int i = 0; i < 2; ++i) {
    Result r = run("--headless --frames 600 --data-dir " + data.string());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  auto prefs = dump(data);
  // Has to come before the lookups below: operator[] on a missing key would insert a null, and the
  // failure would then read as a wrong type instead of a missing count.
  ASSERT_TRUE(prefs.count("GameLaunchCount"));
  EXPECT_EQ(prefs["GameLaunchCount"]["type"], "int");
  EXPECT_EQ(prefs["GameLaunchCount"]["value"], 2);
}

TEST_F(BinaryTest, DamagedPreferenceFileIsSetAsideAndTheGameStartsOnDefaults) {
  fs::path data = dir / "data";
  fs::create_directories(data);
  {
    // The inner block closes the stream, so the damaged bytes are on disk before the program opens
    // the file.
    std::ofstream f(data / "prefs.sqlite3", std::ios::binary);
    f << "this is not a database, it is what is left of one after a bad day";
  }
  Result r = run("--headless --frames 60 --data-dir " + data.string());
  // Unlike broken assets, which end the program with status 2, a damaged store does not stop it.
  ASSERT_EQ(r.status, 0) << r.err;
  int damaged = 0;
  for (auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0) {
      // Only the start of the name is matched, as the part after the dash is not fixed here.
      // Counting the matches shows that the file was set aside exactly once.
      ++damaged;
      std::ifstream in(e.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text.rfind("this is not a database", 0), 0u);  // kept as it was
    }
  EXPECT_EQ(damaged, 1);
  EXPECT_NE(r.err.find("prefs.sqlite3"), std::string::npos) << r.err;
  // A count of 1 shows that a new, working store took the place of the damaged one and that this
  // launch was written to it.
  EXPECT_EQ(dump(data)["GameLaunchCount"]["value"], 1);
}

// Each case makes one small change to the text of a fresh copy of the assets, then expects status
// 2 and a single line that names the fault.
TEST_F(BinaryTest, BrokenDataStopsTheGameWithOneLineNamingFileObjectAndField) {
  struct Case {
    const char* file;      // under assets/
    // Only the first occurrence is changed, so the text must be specific enough to hit the right
    // place. A bare "{" hits the opening brace of the file.
    const char* find;      // text to replace
    // An empty string deletes the text, which is how a required field is taken out.
    const char* replace;
    const char* expected;  // in the error line
  } cases[] = {
      {"scenes/Game.json", "\"type\": \"LevelSpawner\"", "\"type\": \"LevelSpawnr\"", "unknown component type \"LevelSpawnr\""},
      {"scenes/Game.json", "\"m_Template\"", "\"m_Templat\"", "LevelSpawner.m_Templat: unknown field"},
      {"scenes/Game.json", "\"DefaultStartlevel\": 1", "\"DefaultStartlevel\": \"one\"",
       "StorageManager.DefaultStartlevel: expected an integer"},
      {"scenes/Game.json", "\"Storage\": \"Storage\"", "\"Storage\": \"Nowhere\"",
       "Managers.Storage: no object at \"Nowhere\""},
      {"templates/Level.json", "{", "{,", "Level.json: malformed JSON"},
      {"templates/Level.json", "\"m_Ground\": \"Ground\",", "",
       "Level.json: Level: Arena.m_Ground: a required reference is missing"},
      {"config/GameConfig.json", "\"DelayToShowLevelComplete\": 1.5", "\"DelayToShowLevelComplete\": true",
       "GameConfig.json: GameConfig: Menus.DelayToShowLevelComplete: expected a number"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "assets");
    fs::path assets = copyAssets();
    fs::path file = assets / c.file;
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The same file is opened for writing below, so the reader is closed first.
    in.close();
    size_t at = text.find(c.find);
    // Guards against assets that have moved on: without it, a text not found would make replace()
    // throw instead of saying which file and text no longer match.
    ASSERT_NE(at, std::string::npos) << c.file << " no longer holds " << c.find;
    text.replace(at, std::string(c.find).size(), c.replace);
    std::ofstream(file) << text;

    Result r = run("--headless --frames 10 --assets " + assets.string() + " --data-dir " + (dir / "data").string());
    EXPECT_EQ(r.status, 2) << c.expected << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(BinaryTest, CommandLineHelpAndMistakes) {
  Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  // Each entry is a whole command line, so "--frames ten" arrives as an option and its value. The
  // list mixes missing and bad values, unknown words, and options that lack the one they depend
  // on.
  for (const char* bad : {"--frames", "--frames ten", "--bogus", "prefs", "prefs show", "--headless --ui-dump",
                          "--ui-dump --at 1", "--headless --at 1", "--screenshot x.png", "--size 10x10"}) {
    Result r = run(bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("crowdsumo: "), std::string::npos) << bad;
  }
}

TEST_F(BinaryTest, TheInterfaceDumpNamesTheOpenScreensAtTheAskedTime) {
  Result r = run("--headless --ui-dump --at 1.5 --data-dir " + (dir / "data").string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Parsing all of stdout as one document also proves that nothing else is printed there; a stray
  // line would make the parse throw.
  nlohmann::json j = nlohmann::json::parse(r.out);
  // The game advances in frames, so the dump may miss the asked time by up to one frame at 60 per
  // second: 1.483 to 1.517 passes.
  EXPECT_NEAR(j["time"].get<double>(), 1.5, 1.0 / 60);
  EXPECT_EQ(j["screens"], nlohmann::json::array({"Screen_Welcome"})) << "the level waits on the welcome screen";
  EXPECT_TRUE(j["texts"].is_array());
  EXPECT_TRUE(j["buttons"].is_array());
}

TEST_F(BinaryTest, PrefsDumpOfAnEmptyFolderPrintsNothing) {
  // The folder is never created in this test, so the command meets a path that does not exist and
  // must still succeed.
  Result r = run("prefs dump --data-dir " + (dir / "empty").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

namespace {
// Reads one JSON object per line. Any other line, even a blank one, makes parse throw and so fails
// the test. Empty output gives an empty vector, so callers check the size or use at(0).
std::vector<nlohmann::json> summaries(const std::string& out) {
  std::vector<nlohmann::json> v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) v.push_back(nlohmann::json::parse(line));
  return v;
}
}  // namespace

TEST_F(BinaryTest, BotsPlayWholeLevelsAndEveryMemberIsAccountedFor) {
  std::string common = " --seed 7 --json --data-dir " + (dir / "data").string();
  Result smart = run("--headless --levels 3 --bot smart" + common);
  ASSERT_EQ(smart.status, 0) << smart.err;
  auto levels = summaries(smart.out);
  ASSERT_EQ(levels.size(), 3u) << smart.out;
  for (const auto& s : levels) {
    ASSERT_TRUE(s["result"] == "won" || s["result"] == "lost") << s;
    int enemies = 0;
    for (const auto& n : s["enemy_picked"]) enemies += n.get<int>();
    // Every member ends up in one of three places. With a crowd of 40, 15 picked by the player, 12
    // and 8 by two enemies and 5 vanished, the sum is 15 + 20 + 5 = 40.
    int accounted = s["picked"].get<int>() + enemies + s["vanished"].get<int>();
    // A level lost in the crowd phase leaves members standing; a won one went through the whole crowd.
    if (s["battle_seconds"].get<double>() > 0)
      EXPECT_EQ(accounted, s["crowd"].get<int>()) << s;
    else
      EXPECT_LE(accounted, s["crowd"].get<int>()) << s;
    EXPECT_GT(s["picked"].get<int>(), 0) << s;
    EXPECT_GT(enemies, 0) << s;
    EXPECT_EQ(s["enemies"].get<int>(), int(s["enemy_picked"].size()));
    EXPECT_GT(s["seconds"].get<double>(), 5.0);
    EXPECT_LE(s["battle_seconds"].get<double>(), s["seconds"].get<double>());
  }
  // Stored progress decides the level a run starts from, so the replay needs an empty folder as
  // well as the same seed. The outputs are then compared byte for byte.
  fs::remove_all(dir / "data");
  EXPECT_EQ(run("--headless --levels 3 --bot smart" + common).out, smart.out) << "the same seed must replay exactly";

  // The idle and reckless runs go on in the folder the replay left behind, so they need not start
  // at level 1. Their checks therefore do not depend on the level.
  Result idle = run("--headless --levels 1 --bot idle" + common);
  ASSERT_EQ(idle.status, 0) << idle.err;
  EXPECT_EQ(summaries(idle.out).at(0)["picked"], 0);

  Result reckless = run("--headless --levels 2 --bot reckless" + common);
  ASSERT_EQ(reckless.status, 0) << reckless.err;
  for (const auto& s : summaries(reckless.out)) EXPECT_EQ(s["result"], "lost") << s;
}

TEST_F(BinaryTest, ASmartBotWinsAndLosesAndProgressIsStoredAsTheGameStoresIt) {
  std::string data = " --data-dir " + (dir / "data").string();
  Result r = run("--headless --levels 20 --bot smart --seed 11 --json" + data);
  ASSERT_EQ(r.status, 0) << r.err;
  auto levels = summaries(r.out);
  ASSERT_EQ(levels.size(), 20u) << r.out;
  // `level` and `coins` follow what the store should hold, starting from a new folder. For won,
  // lost, won the summaries must show levels 1, 2, 2 and coins 90, 90, 180: the level is the one
  // played, the coins include its reward.
  int wins = 0, losses = 0, level = levels[0]["level"].get<int>(), coins = 0;
  EXPECT_EQ(level, 1);
  for (const auto& s : levels) {
    EXPECT_EQ(s["level"].get<int>(), level) << s;
    if (s["result"] == "won") {
      ++wins;
      ++level;
      coins += 90;
    } else {
      EXPECT_EQ(s["result"], "lost") << s;
      ++losses;
    }
    EXPECT_EQ(s["coins"].get<int>(), coins) << s;
  }
  // The seed must bring both outcomes, or one branch of the loop above would go untested.
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0);

  auto prefs = dump(dir / "data");
  // The stored level is the next one to play, hence one more than the wins.
  EXPECT_EQ(prefs.at("HighScoreLevel")["value"], 1 + wins);
  EXPECT_EQ(prefs.at("TotalGameWins")["value"], wins);
  EXPECT_EQ(prefs.at("CoinsAmount")["value"], 90 * wins);
  // Completing a listed level (6, 15, 25) offers the rate-us popup once; the bot's "Later" keeps it allowed.
  std::string offered;
  // Levels are won in order from 1, so a listed level was completed if it is no greater than the
  // number of wins. With 16 wins the string is "_6__15_".
  for (int listed : {6, 15, 25})
    if (listed <= wins) offered += "_" + std::to_string(listed) + "_";
  ASSERT_FALSE(offered.empty()) << "the run should pass level 6";
  EXPECT_EQ(prefs.at("RateUsLevelsBlackList")["value"], offered);
  EXPECT_FALSE(prefs.contains("IsAllowedToShow"));
  // A separate process on the same folder proves that the level was read back from disk: its first
  // summary must show the level after the last win.
  Result next = run("--headless --levels 1 --bot reckless --seed 11 --json" + data);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(summaries(next.out).at(0)["level"].get<int>(), 1 + wins);
}
