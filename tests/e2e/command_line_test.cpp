// How a run of the program ends: on a signal, on a mistake in its command line, without a display, on a second game
// in the same data folder; and that a headless run never plays on the player's own save.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "e2e_support.h"

extern char** environ;

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// How long a child may take to do what a check waits for before the check gives up on it. Not a measure of speed:
// every wait ends as soon as the child has done it.
constexpr double k_Patience = 60;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The environment of this test with `unset` left out and `extra` added.
std::vector<std::string> environment(const std::vector<std::string>& unset, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    bool drop = false;
    for (const std::string& name : unset) drop |= v.starts_with(name + "=");
    for (const std::string& added : extra) drop |= v.starts_with(added.substr(0, added.find('=') + 1));
    if (!drop) env.emplace_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The program as a child whose id the test holds, to signal it: stdout read line by line through a pipe, stderr in
// a file. Killed by its id if the test leaves it running.
class Game {
 public:
  Game(const std::vector<std::string>& args, const fs::path& errFile, const std::vector<std::string>& env)
      : m_ErrFile(errFile) {
    std::vector<std::string> all{CROWDSUMO_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&m_Pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    m_Out = out[0];
  }
  Game(const std::vector<std::string>& args, const fs::path& errFile) : Game(args, errFile, environment({}, {})) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game() {
    if (m_Pid > 0 && !m_Status) {
      ::kill(m_Pid, SIGKILL);
      Wait(k_Patience);
    }
    if (m_Out >= 0) ::close(m_Out);
  }

  bool Started() const { return m_Pid > 0; }

  // The next line it prints; nothing if it ends its output or stays silent too long.
  std::optional<std::string> ReadLine() {
    auto until = Clock::now() + std::chrono::duration<double>(k_Patience);
    while (m_Buffer.find('\n') == std::string::npos) {
      pollfd p{m_Out, POLLIN, 0};
      if (Clock::now() > until) return std::nullopt;
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(m_Out, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      m_Buffer.append(buf, size_t(n));
    }
    std::string line = m_Buffer.substr(0, m_Buffer.find('\n'));
    m_Buffer.erase(0, line.size() + 1);
    return line;
  }

  void Signal(int sig) { ::kill(m_Pid, sig); }

  // Its exit status (128 + the signal that ended it), or nothing while it still runs after `seconds`.
  std::optional<int> Wait(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!m_Status) {
      int st = 0;
      pid_t r = ::waitpid(m_Pid, &st, WNOHANG);
      if (r == m_Pid) {
        m_Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (r < 0 || Clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_Status;
  }

  // What it printed after the lines read, once it has ended.
  std::string RestOfOutput() {
    char buf[4096];
    for (ssize_t n; (n = ::read(m_Out, buf, sizeof buf)) > 0;) m_Buffer.append(buf, size_t(n));
    return std::exchange(m_Buffer, {});
  }
  std::string Err() const { return readFile(m_ErrFile); }

 private:
  pid_t m_Pid = -1;
  int m_Out = -1;
  std::string m_Buffer;
  std::optional<int> m_Status;
  fs::path m_ErrFile;
};

bool waitFor(const fs::path& file) {
  auto until = Clock::now() + std::chrono::duration<double>(k_Patience);
  while (!fs::exists(file)) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<fs::path> contents(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) found.push_back(e.path());
  return found;
}

}  // namespace

// Each kind of headless run, stopped by each signal in the middle of its work: it ends on the signal with 128 plus
// its number, prints nothing of what was cut short, and leaves its store closed as a clean exit does (SQLite folds
// and deletes the write-ahead log when the last connection closes; a killed process leaves it behind) with every
// coin of the levels it reported.
TEST_F(BinaryTest, ASignalStopsAHeadlessRunAtTheEndOfAFrame) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;
  };
  const std::vector<Case> cases = {
      {"levels, SIGTERM", {"--headless", "--levels", "1000", "--bot", "smart", "--json"}, SIGTERM},
      {"levels, SIGINT", {"--headless", "--levels", "1000", "--bot", "smart", "--json", "--seed", "5"}, SIGINT},
      {"frames, SIGTERM", {"--headless", "--frames", "100000000"}, SIGTERM},
      {"ui-dump, SIGINT", {"--headless", "--ui-dump", "--at", "86400"}, SIGINT},
  };
  // A lambda, so that a case that fails ends itself only.
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    fs::path data = dir / "data";
    fs::remove_all(data);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", data.string()});
    Game game(args, dir / "err.txt");
    ASSERT_TRUE(game.Started());
    int coins = -1;
    bool levels = c.args[1] == "--levels";
    if (levels) {
      // One level reported, so there is something stored to keep.
      std::optional<std::string> line = game.ReadLine();
      ASSERT_TRUE(line) << game.Err();
      coins = nlohmann::json::parse(*line)["coins"].get<int>();
    } else {
      // Into its frames, past the start-up, when the game's sound is on. Not a measure: the signal ends the run
      // at any moment after the store opens; the pause only puts it where SDL's handlers would have taken it.
      ASSERT_TRUE(waitFor(data / "prefs.sqlite3")) << game.Err();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    game.Signal(c.signal);
    std::optional<int> status = game.Wait(k_Patience);
    ASSERT_TRUE(status) << "still running after the signal";
    EXPECT_EQ(*status, 128 + c.signal) << game.Err();
    std::string rest = game.RestOfOutput();
    if (!levels) {
      EXPECT_EQ(rest, "") << "a run cut short prints nothing";
    }
    std::istringstream more(rest);
    for (std::string l; std::getline(more, l);) coins = nlohmann::json::parse(l)["coins"].get<int>();
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite3"));
    EXPECT_FALSE(fs::exists(data / "prefs.sqlite3-wal")) << "the store was not closed";
    auto stored = dump(data);
    if (levels) {
      ASSERT_GT(coins, 0) << "the smart bot won nothing to keep";
      ASSERT_TRUE(stored.contains("CoinsAmount"));
      EXPECT_GE(stored["CoinsAmount"]["value"].get<int>(), coins);
    }
    for (const auto& f : contents(data)) EXPECT_EQ(f.string().find("damaged"), std::string::npos) << f;
  };
  for (const Case& c : cases) check(c);
}

// Every combination the program would accept and then ignore in part, and every --at that is no time of a game:
// one line naming the mistake, the usage, exit 2, and nothing run. (Without the display the window cases would
// otherwise open on, they would run unseen until killed.)
TEST_F(BinaryTest, TheCommandLineRefusesWhatItWouldIgnore) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // in the error line
  };
  const std::vector<Case> cases = {
      {{"--levels", "3"}, "--levels"},
      {{"--frames", "10"}, "--frames"},
      {{"--json"}, "--json"},
      {{"--claim"}, "--claim"},
      {{"--headless", "--frames", "10", "--levels", "3"}, "--frames"},
      {{"--headless", "--json"}, "--json"},
      {{"--headless", "--claim"}, "--claim"},
      {{"--headless", "--bot", "smart"}, "--bot"},
      {{"--headless", "--frames", "60", "--bot", "smart"}, "--bot"},
      {{"--headless", "--size", "600x800"}, "--size"},
      {{"--headless", "--levels", "1", "--size", "600x800"}, "--size"},
      {{"--headless", "--screenshot", "x.png", "--at", "1"}, "--screenshot"},
      {{"--headless", "--ui-dump", "--at", "1", "--levels", "2"}, "--levels"},
      {{"--headless", "--ui-dump", "--at", "1", "--frames", "2"}, "--frames"},
      {{"--headless", "--ui-dump", "--at", "1", "--bot", "smart"}, "--bot"},
      {{"--headless", "prefs", "dump"}, "prefs dump"},
      {{"prefs", "dump", "--headless"}, "prefs dump"},
      {{"prefs", "dump", "--seed", "3"}, "--seed"},
      {{"prefs", "dump", "--assets", "x"}, "--assets"},
      {{"prefs", "dump", "--levels", "3"}, "--levels"},
      {{"prefs", "dump", "--yes"}, "--yes"},
      {{"prefs", "clear", "--stats", "--yes"}, "--stats"},
      {{"prefs", "clear", "--yes", "--seed", "3"}, "--seed"},
      {{"prefs", "wipe"}, "prefs"},
      {{"prefs", "clear", "--headless", "--yes"}, "prefs clear"},
      {{"events", "dump", "--yes"}, "--yes"},
      {{"events", "dump", "--assets", "x"}, "--assets"},
      {{"events", "list"}, "events"},
      {{"events"}, "events"},
      {{"--headless", "events", "dump"}, "events dump"},
      {{"events", "dump", "prefs", "dump"}, "prefs"},
      {{"--headless", "--yes"}, "--yes"},
      {{"--headless", "--levels", "1", "--stats"}, "--stats"},
      {{"--yes"}, "--yes"},
      {{"--data-dir", ""}, "--data-dir"},
      {{"--headless", "--assets", ""}, "--assets"},
      {{"--headless", "--ui-dump", "--at", "inf"}, "--at"},
      {{"--headless", "--ui-dump", "--at", "nan"}, "--at"},
      {{"--headless", "--ui-dump", "--at", "1e9"}, "--at"},
      {{"--headless", "--ui-dump", "--at", "86400.5"}, "--at"},
      {{"--headless", "--ui-dump", "--at", "-1"}, "--at"},
      {{"--headless", "--ui-dump", "--at", " 1"}, "--at"},
      {{"--headless", "--ui-dump", "--at", "1s"}, "--at"},
      {{"--screenshot", "x.png", "--at", "infinity"}, "--at"},
  };
  fs::path data = dir / "data";
  const auto noDisplay = environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {});
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", data.string()});
    Game game(args, dir / "err.txt", noDisplay);
    ASSERT_TRUE(game.Started());
    std::optional<int> status = game.Wait(20);
    if (!status) {
      ADD_FAILURE() << shown << "runs";
      continue;
    }
    EXPECT_EQ(*status, 2) << shown << "\n" << game.Err();
    std::string err = game.Err(), first = err.substr(0, err.find('\n'));
    EXPECT_TRUE(first.starts_with("crowdsumo: ") && first.find(c.named) != std::string::npos) << shown << first;
    EXPECT_NE(err.find("usage:"), std::string::npos) << shown;
    EXPECT_EQ(game.RestOfOutput(), "") << shown;
  }
  EXPECT_FALSE(fs::exists(data)) << "a refused command line touched the data folder";

  // The bound of --at is itself a time of a game.
  Result zero = run("--headless --ui-dump --at 0 --seed 3 --data-dir " + data.string());
  EXPECT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(nlohmann::json::parse(zero.out)["time"], 0.0);
}

// Without a display the window game does not start unseen on a driver that draws nowhere (where it would run until
// killed): it says why and how to play instead, and exits 3 before touching the player's data.
TEST_F(BinaryTest, AWindowWithoutADisplayExitsThreeWithTheWayToPlay) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool seenBeforeSdl = true;  // else SDL finds it out, after the data folder was taken
  };
  const std::vector<std::string> displays = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const std::vector<Case> cases = {
      {"no display", {}},
      {"SDL's offscreen driver", {"SDL_VIDEODRIVER=offscreen"}},
      {"SDL's offscreen driver, with a display named", {"SDL_VIDEODRIVER=offscreen", "DISPLAY=:0"}},
      {"SDL's dummy driver, with a display named", {"SDL_VIDEODRIVER=x11,dummy", "WAYLAND_DISPLAY=wayland-0"}},
      // SDL gets as far as its start-up here, which leaves a buffer of the system's message-bus library behind.
      {"a display with no server behind it", {"DISPLAY=:97", "ASAN_OPTIONS=detect_leaks=0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path data = dir / "data";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--data-dir", data.string()},
          std::vector<std::string>{"--bot", "smart", "--screenshot", (dir / "x.png").string(), "--at", "1",
                                   "--data-dir", data.string()}}) {
      fs::remove_all(data);
      fs::remove(dir / "x.png");
      Game game(args, dir / "err.txt", environment(displays, c.env));
      ASSERT_TRUE(game.Started());
      std::optional<int> status = game.Wait(k_Patience);
      if (!status) {
        ADD_FAILURE() << "the window game runs without a display";
        continue;
      }
      EXPECT_EQ(*status, 3) << game.Err();
      std::string err = game.Err();
      EXPECT_TRUE(err.find(c.seenBeforeSdl ? "crowdsumo: there is no display" : "no display (SDL's") !=
                  std::string::npos)
          << err;
      EXPECT_NE(err.find("xvfb-run -a -s '-screen 0 1080x1920x24' " CROWDSUMO_BIN " --bot smart"), std::string::npos)
          << err;
      EXPECT_NE(err.find(CROWDSUMO_BIN " --headless --levels 3 --bot smart"), std::string::npos) << err;
      if (c.seenBeforeSdl) {
        EXPECT_FALSE(fs::exists(data));
      }
      EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
  }
}

// A headless run given no --data-dir, with the player's folders (HOME, XDG_DATA_HOME) pointed at empty ones: it says
// where it plays, plays there from the first level, and leaves nothing behind, neither in the player's folders nor
// in the temporary one.
TEST_F(BinaryTest, AHeadlessRunWithoutADataDirNeverTouchesThePlayersSave) {
  fs::path home = dir / "home", xdg = dir / "xdg", tmp = dir / "tmp";
  for (const fs::path& p : {home, xdg, tmp}) fs::create_directories(p);
  auto env = environment({}, {"HOME=" + home.string(), "XDG_DATA_HOME=" + xdg.string(), "TMPDIR=" + tmp.string()});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless", "--levels", "2", "--bot", "smart", "--seed", "3", "--json"},
        std::vector<std::string>{"--headless", "--frames", "30"}}) {
    SCOPED_TRACE(args[1]);
    Game game(args, dir / "err.txt", env);
    ASSERT_TRUE(game.Started());
    std::optional<int> status = game.Wait(300);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << game.Err();
    std::string err = game.Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("no --data-dir"), std::string::npos) << err;
    EXPECT_NE(err.find(tmp.string() + "/crowdsumo-"), std::string::npos) << err;
    if (args[1] == "--levels") {
      std::istringstream lines(game.RestOfOutput());
      std::string first;
      ASSERT_TRUE(std::getline(lines, first));
      EXPECT_EQ(nlohmann::json::parse(first)["level"], 1) << "a fresh folder starts at the first level";
    }
    for (const fs::path& p : {home, xdg, tmp}) EXPECT_TRUE(contents(p).empty()) << p;
  }
}

// A second game on a folder a game is playing on is refused with the lock's message and exit 1, before it opens the
// store; the first plays on as if nothing happened, and the store can be read meanwhile.
TEST_F(BinaryTest, ASecondGameOnTheSameDataFolderIsRefused) {
  fs::path data = dir / "data";
  Game first({"--headless", "--levels", "1000", "--bot", "smart", "--json", "--data-dir", data.string()},
             dir / "first.err");
  ASSERT_TRUE(first.Started());
  std::optional<std::string> line = first.ReadLine();
  ASSERT_TRUE(line) << first.Err();

  for (const char* second : {"--headless --levels 1 --bot smart", "--headless --frames 10"}) {
    Result r = run(std::string(second) + " --data-dir " + data.string());
    EXPECT_EQ(r.status, 1) << second << "\n" << r.err;
    EXPECT_EQ(r.err, "crowdsumo: another game is running on the data folder " + data.string() +
                         "; close it first, or give this one its own --data-dir\n")
        << second;
    EXPECT_EQ(r.out, "") << second;
  }
  EXPECT_FALSE(dump(data).empty()) << "the store cannot be read while a game plays";

  // The first game plays on from where it was.
  std::optional<std::string> next = first.ReadLine();
  ASSERT_TRUE(next) << first.Err();
  EXPECT_GE(nlohmann::json::parse(*next)["level"].get<int>(), nlohmann::json::parse(*line)["level"].get<int>());
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(k_Patience), 143) << first.Err();
  EXPECT_EQ(first.Err(), "");
}

// prefs clear deletes every stored key through the store, only when told --yes, and never under a running game: the
// folder's lock refuses it with the lock's reason. A refusal changes nothing; a folder without a store is not made.
TEST_F(BinaryTest, PrefsClearDeletesEveryKeyOnlyWithYesAndNeverUnderARunningGame) {
  fs::path data = dir / "data";
  Result played = run("--headless --frames 30 --data-dir " + data.string());
  ASSERT_EQ(played.status, 0) << played.err;
  const auto stored = dump(data);
  ASSERT_TRUE(stored.contains("GameLaunchCount"));

  Result refused = run("prefs clear --data-dir " + data.string());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "crowdsumo: refusing to clear the preferences in " + data.string() + " without --yes\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(dump(data), stored);

  {
    Game game({"--headless", "--levels", "1000", "--bot", "smart", "--json", "--data-dir", data.string()},
              dir / "game.err");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.ReadLine()) << game.Err();
    Result locked = run("prefs clear --yes --data-dir " + data.string());
    EXPECT_EQ(locked.status, 1);
    EXPECT_TRUE(locked.err.starts_with("crowdsumo: cannot clear the preferences: another game is running on the "
                                       "data folder " +
                                       data.string()))
        << locked.err;
    EXPECT_EQ(std::count(locked.err.begin(), locked.err.end(), '\n'), 1) << locked.err;
    EXPECT_TRUE(dump(data).contains("GameLaunchCount"));
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(k_Patience), 143) << game.Err();
  }

  Result cleared = run("prefs clear --data-dir " + data.string() + " --yes");
  EXPECT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_EQ(cleared.err, "");
  EXPECT_TRUE(dump(data).empty());
  // The store is still a store: the next launch counts from one.
  Result again = run("--headless --frames 1 --data-dir " + data.string());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(dump(data)["GameLaunchCount"]["value"], 1);

  fs::path none = dir / "none";
  Result nothing = run("prefs clear --yes --data-dir " + none.string());
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_FALSE(fs::exists(none));
}

// events dump on a folder with no outbox prints nothing and makes nothing; an outbox it cannot read is one line and
// exit 1, in both of its forms.
TEST_F(BinaryTest, EventsDumpOfNoOutboxIsEmptyAndOfADamagedOneFails) {
  fs::path none = dir / "none";
  for (const char* form : {"", " --stats"}) {
    SCOPED_TRACE(form);
    Result r = run("events dump --data-dir " + none.string() + form);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(none));

  fs::path data = dir / "data";
  fs::create_directories(data);
  std::ofstream(data / "analytics.sqlite3") << std::string(8192, 'x');
  for (const char* form : {"", " --stats"}) {
    SCOPED_TRACE(form);
    Result r = run("events dump --data-dir " + data.string() + form);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("crowdsumo: cannot read the analytics outbox " + (data / "analytics.sqlite3").string()))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(fs::file_size(data / "analytics.sqlite3"), 8192u) << "the tool changed what it could not read";
}
