// The real game killed with SIGKILL at random moments of headless runs on one data folder, relaunched each time.
// CROWDSUMO_KILL_TRIALS sets the number of kills (scripts/kill-trials runs many).
#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// Coins of a level won without the rewarded claim, the only way the smart bot is paid.
constexpr int k_CoinsPerWin = 90;

int trials() {
  const char* text = std::getenv("CROWDSUMO_KILL_TRIALS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 24;
}

// Starts the game with its standard output and errors in files; returns its pid.
pid_t launch(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(CROWDSUMO_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(CROWDSUMO_BIN, argv.data());
    ::_exit(127);
  }
  return pid;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int intPref(const std::map<std::string, nlohmann::json>& prefs, const std::string& key, int otherwise) {
  auto it = prefs.find(key);
  return it == prefs.end() ? otherwise : it->second.at("value").get<int>();
}

}  // namespace

TEST_F(BinaryTest, KilledAtRandomMomentsTheGameLosesNothingAcknowledgedAndPaysNoAwardTwice) {
  const fs::path data = dir / "data", out = dir / "out.jsonl", err = dir / "err.txt";
  std::mt19937 rng(12);
  // Start-up alone takes a good part of a second in the sanitizer build; kills land in it, in levels and on screens.
  std::uniform_int_distribution<int> killAfterMs(30, 2500);
  int level = 1, attempts = 0, launches = 0, wins = 0, kills = 0;
  for (int trial = 0; trial < trials(); ++trial, ++kills) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    pid_t pid = launch({"--headless", "--levels", "100000", "--bot", "smart", "--json", "--seed",
                        std::to_string(trial + 1), "--data-dir", data.string()},
                       out, err);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by itself before the kill: " << readFile(err);

    // What the run acknowledged: each summary line is printed after its level's result was stored.
    nlohmann::json acknowledged;
    std::istringstream lines(readFile(out));
    for (std::string line; std::getline(lines, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded()) acknowledged = j;  // a line cut by the kill is not acknowledged
    }
    std::string errors = readFile(err);
    EXPECT_EQ(errors.find("damaged"), std::string::npos) << errors;

    Result relaunch = run("prefs dump --data-dir " + data.string());
    ASSERT_EQ(relaunch.status, 0) << relaunch.err;
    EXPECT_EQ(relaunch.err, "") << "the store opens as it was left";
    auto prefs = dump(data);
    const int storedLevel = intPref(prefs, "HighScoreLevel", 1), storedWins = intPref(prefs, "TotalGameWins", 0),
              storedCoins = intPref(prefs, "CoinsAmount", 0), storedAttempts = intPref(prefs, "TotalAttempts", 0),
              storedLaunches = intPref(prefs, "GameLaunchCount", 0);
    EXPECT_GE(storedLevel, level);
    EXPECT_GE(storedWins, wins);
    EXPECT_GE(storedAttempts, attempts);
    EXPECT_GE(storedLaunches, launches);
    if (!acknowledged.is_null()) {
      EXPECT_GE(storedCoins, acknowledged.at("coins").get<int>());
      EXPECT_GE(storedLevel, acknowledged.at("level").get<int>() + (acknowledged.at("result") == "won" ? 1 : 0));
    }
    // Every win is one advance and one payment: a level paid twice, or paid and not advanced, breaks these.
    EXPECT_EQ(storedCoins, k_CoinsPerWin * storedWins);
    EXPECT_EQ(storedLevel, 1 + storedWins);
    level = storedLevel, wins = storedWins, attempts = storedAttempts, launches = storedLaunches;
    if (HasFailure()) break;
  }
  std::printf("%d kills: reached level %d, %d wins, %d attempts, %d launches\n", kills, level, wins, attempts,
              launches);
  EXPECT_GT(wins, 0) << "the kills left no time to win a level; the check saw nothing";
}
