// The real game window on a virtual X display: the mouse moves through the X server as a person's would, and the
// checks read the frames the game saved, beside the state it wrote for each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int k_Width = 540, k_Height = 960;
constexpr int k_Idle = 0, k_Playing = 1;
constexpr int k_DrawCallBudget = 60;

void sleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((fs::path(d) / name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A child process with its output in files; ended by its id when the test is done with it.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Stop(); }

  // `keepFd` is handed to the child as fd 3.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out,
             const fs::path& err, int keepFd = -1) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    int rc = posix_spawnp(&m_Pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) m_Pid = -1;
    return rc == 0;
  }

  bool Running() {
    if (m_Pid < 0) return false;
    int st = 0;
    pid_t r = ::waitpid(m_Pid, &st, WNOHANG);
    if (r == 0) return true;
    m_Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    m_Pid = -1;
    return false;
  }

  // The exit status, or nothing if it is still running after `seconds`.
  std::optional<int> Wait(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
      if (Clock::now() > until) return std::nullopt;
      sleepFor(0.02);
    }
    return m_Status;
  }

  void Stop() {
    if (!Running()) return;
    ::kill(m_Pid, SIGTERM);
    if (!Wait(3)) {
      ::kill(m_Pid, SIGKILL);
      Wait(3);
    }
  }

 private:
  pid_t m_Pid = -1;
  int m_Status = -1;
};

struct Rgb {
  int r, g, b;
};

// Sand to wood, lit or shaded: the arena's ground. Not the sky, the crowd's grey or the player's blue.
bool isWarm(Rgb c) {
  return c.r > c.b + 60 && c.g > c.b + 20;
}
bool isNear(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60;
}
// The player's #2E8BFF, lit or shaded. The sky is blue too, so this only means something where ground would be.
bool isPlayerBlue(Rgb c) {
  return c.b > c.r + 80 && c.b > c.g + 40;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;

  static Picture Load(const fs::path& file) {
    Picture p;
    int n = 0;
    if (unsigned char* d = stbi_load(file.c_str(), &p.w, &p.h, &n, 3)) {
      p.px.assign(d, d + size_t(p.w) * p.h * 3);
      stbi_image_free(d);
    }
    return p;
  }
  Rgb At(int x, int y) const {
    const unsigned char* q = &px[(size_t(y) * w + x) * 3];
    return {q[0], q[1], q[2]};
  }
  // The share of the box's pixels (clipped to the picture) that pass `test`.
  double Share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
    int in = 0, all = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x, ++all) in += test(At(x, y));
    return all ? double(in) / all : 0;
  }
  // Most of the middle of the frame is arena: a frame of sky alone, or of nothing, fails.
  double GroundShare() const { return Share(w / 5, h * 3 / 10, w * 4 / 5, h * 7 / 10, isWarm); }
  // The ground's colour around a circle: channel by channel, the middle of the warm pixels on a ring two radii out,
  // so a neighbour or a shadow on part of the ring does not count. Nothing if the ring is mostly not ground.
  std::optional<Rgb> GroundAround(double x, double y, double r) const {
    constexpr int k_Samples = 32;
    std::vector<int> rs, gs, bs;
    for (int i = 0; i < k_Samples; ++i) {
      double a = 2 * M_PI * i / k_Samples;
      int px = int(std::lround(x + 2 * r * std::cos(a))), py = int(std::lround(y + 2 * r * std::sin(a)));
      if (px < 0 || py < 0 || px >= w || py >= h || !isWarm(At(px, py))) continue;
      Rgb c = At(px, py);
      rs.push_back(c.r), gs.push_back(c.g), bs.push_back(c.b);
    }
    if (rs.size() < k_Samples / 2) return std::nullopt;
    auto mid = [](std::vector<int>& v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    return Rgb{mid(rs), mid(gs), mid(bs)};
  }
};

const json* findCollector(const json& shot, const std::string& type) {
  for (const json& c : shot["collectors"])
    if (c["type"] == type) return &c;
  return nullptr;
}

double coord(const json& c, const char* field, int i) {
  return c[field][i].get<double>();
}

// The player's character from its feet (its "screen" point) up to about its knees, by its scale.
double playerBlueShare(const Picture& pic, const json& player) {
  int x = int(coord(player, "screen", 0)), y = int(coord(player, "screen", 1));
  int up = int(std::lround(30 * player["scale"].get<double>()));
  return pic.Share(x - 4, y - up, x + 4, y - 6, isPlayerBlue);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setup installs both; a machine without them cannot say anything about the window.
    for (const char* tool : {"Xvfb", "xdotool"})
      ASSERT_TRUE(onPath(tool)) << tool << " is not installed: run scripts/setup (it installs xvfb and xdotool)";
    m_Dir = fs::temp_directory_path() / ("crowdsumo_window_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
    startDisplay();
  }

  void TearDown() override {
    m_Game.Stop();
    m_X.Stop();
    if (m_Dir.empty()) return;
    if (HasFailure())
      std::printf("window test: frames and logs kept in %s\n", m_Dir.c_str());
    else
      fs::remove_all(m_Dir);
  }

  // Xvfb picks a free display itself and names it on the descriptor, so parallel runs never collide.
  void startDisplay() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    bool started =
        m_X.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  childEnv(""), m_Dir / "xvfb.out", m_Dir / "xvfb.err", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto until = Clock::now() + std::chrono::seconds(30);
    while (started && Clock::now() < until && number.find('\n') == std::string::npos) {
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[16];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    ASSERT_TRUE(started && number.find('\n') != std::string::npos) << "Xvfb did not start a display:\n"
                                                                   << readFile(m_Dir / "xvfb.err");
    m_Display = ":" + number.substr(0, number.find('\n'));
    fs::path socket = "/tmp/.X11-unix/X" + m_Display.substr(1);
    while (!fs::exists(socket) && Clock::now() < until) sleepFor(0.05);
    ASSERT_TRUE(fs::exists(socket)) << socket;
  }

  std::vector<std::string> childEnv(const std::string& display) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v(*e);
      if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("SDL_VIDEODRIVER=") ||
          v.starts_with("ASAN_OPTIONS="))
        continue;
      env.emplace_back(v);
    }
    // In the sanitizer build: the software GL driver and D-Bus (opened by SDL) leave unfreed blocks at exit, in
    // libraries unloaded before the report can name them. Leaks of our own code are checked by the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    return env;
  }

  fs::path copyAssets(const std::function<void(json& config)>& tune) {
    fs::path a = m_Dir / "assets";
    fs::copy(CROWDSUMO_ASSETS, a, fs::copy_options::recursive);
    fs::path file = a / "config/GameConfig.json";
    auto config = json::parse(readFile(file));
    tune(config);
    std::ofstream(file) << config.dump(2);
    return a;
  }

  void startGame(const fs::path& assets, const std::vector<std::string>& extra) {
    std::vector<std::string> args{CROWDSUMO_BIN,
                                  "--size",
                                  std::to_string(k_Width) + "x" + std::to_string(k_Height),
                                  "--data-dir",
                                  (m_Dir / "data").string(),
                                  "--assets",
                                  assets.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(m_Game.Start(args, childEnv(m_Display), m_Dir / "game.out", m_Dir / "game.err"));
  }

  fs::path shot(const std::string& name) const { return m_Dir / (name + ".png"); }

  // The frame's state once the game has written all of it; empty if the game quit or stalled first.
  json waitForShot(const std::string& name, double seconds = 90) {
    fs::path meta = shot(name).string() + ".json";
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (fs::exists(meta)) {
        json j = json::parse(readFile(meta), nullptr, false);
        if (!j.is_discarded()) return j;
      }
      if (!m_Game.Running() && !fs::exists(meta)) break;
      sleepFor(0.02);
    }
    ADD_FAILURE() << "no shot " << name << "; the game said:\n" << readFile(m_Dir / "game.err");
    return {};
  }

  std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    Process p;
    fs::path out = m_Dir / "xdotool.out";
    EXPECT_TRUE(p.Start(all, childEnv(m_Display), out, m_Dir / "xdotool.err"));
    std::optional<int> st = p.Wait(20);
    EXPECT_EQ(st, 0) << "xdotool " << args[0] << ": " << readFile(m_Dir / "xdotool.err");
    return readFile(out);
  }

  void moveTo(const std::string& window, int x, int y) {
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  }

  // A drag in a few steps, as a hand moves, so the game sees motion across frames.
  void dragTo(const std::string& window, int x0, int y0, int x1, int y1) {
    constexpr int k_Steps = 5;
    for (int i = 1; i <= k_Steps; ++i) {
      moveTo(window, x0 + (x1 - x0) * i / k_Steps, y0 + (y1 - y0) * i / k_Steps);
      sleepFor(0.04);
    }
  }

  void expectExit() {
    std::optional<int> st = m_Game.Wait(60);
    EXPECT_EQ(st, 0) << "the game did not quit after its last shot:\n" << readFile(m_Dir / "game.err");
  }

  fs::path m_Dir;
  std::string m_Display;
  Process m_X, m_Game;
};

}  // namespace

TEST_F(WindowTest, MouseStartsTheLevelAndTheDragSteersThePlayer) {
  // No giant to end the level under the held mouse, and a walk slow enough that the whole drag stays on the arena.
  fs::path assets = copyAssets([](json& c) {
    c["GamePlay"]["AddGiant"] = false;
    c["Settings"]["PlayerCharacter"]["Movement"]["Velocity"] = 2.5;
  });
  ASSERT_NO_FATAL_FAILURE(startGame(
      assets, {"--screenshot", shot("a").string(), "--at", "1", "--screenshot", shot("started").string(), "--at", "2",
               "--screenshot", shot("b").string(), "--at", "4.5", "--screenshot", shot("c").string(), "--at", "7.5"}));
  json a = waitForShot("a");
  ASSERT_FALSE(a.is_null());
  std::string window = xdotool({"search", "--sync", "--name", "^crowdsumo$"});
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  const int cx = k_Width / 2, cy = k_Height / 2;
  moveTo(window, cx, cy);
  // The press on the welcome screen's "Tap To Start" starts the level, and the same finger steers at once.
  xdotool({"mousedown", "1"});
  json started = waitForShot("started");
  ASSERT_FALSE(started.is_null());
  ASSERT_EQ(started["state"], k_Playing) << "the press did not start the level";
  dragTo(window, cx, cy, cx + 150, cy);
  json b = waitForShot("b");
  dragTo(window, cx + 150, cy, cx, cy - 150);
  json c = waitForShot("c");
  xdotool({"mouseup", "1"});
  ASSERT_FALSE(b.is_null() || c.is_null());
  expectExit();

  EXPECT_EQ(a["state"], k_Idle);
  EXPECT_EQ(b["state"], k_Playing);
  EXPECT_EQ(c["state"], k_Playing);
  const json *pa = findCollector(a, "player"), *pb = findCollector(b, "player"), *pc = findCollector(c, "player");
  const json* ps = findCollector(started, "player");  // a held finger walks on the way it faces before any drag
  ASSERT_TRUE(pa && ps && pb && pc);
  double dxB = coord(*pb, "world", 0) - coord(*ps, "world", 0), dzB = coord(*pb, "world", 2) - coord(*ps, "world", 2);
  double dxC = coord(*pc, "world", 0) - coord(*pb, "world", 0), dzC = coord(*pc, "world", 2) - coord(*pb, "world", 2);
  EXPECT_GT(dxB, 3.0) << "dragging right runs to +x";
  EXPECT_LT(std::abs(dzB), 1.5);
  EXPECT_GT(dzC, 3.0) << "dragging up runs away from the camera";
  EXPECT_GT(dzC, std::abs(dxC) * 2) << "the player turned with the drag";

  for (auto [name, meta, player] : {std::tuple{"a", &a, pa}, {"b", &b, pb}, {"c", &c, pc}}) {
    SCOPED_TRACE(name);
    Picture pic = Picture::Load(shot(name));
    ASSERT_EQ(pic.w, k_Width);
    ASSERT_EQ(pic.h, k_Height);
    EXPECT_EQ((*meta)["screen"], json::array({k_Width, k_Height}));
    EXPECT_GT(pic.GroundShare(), 0.5);
    EXPECT_GT(playerBlueShare(pic, *player), 0.4) << "at " << (*player)["screen"];
    EXPECT_LT((*meta)["render"]["draw_calls"].get<int>(), k_DrawCallBudget);
  }
}

TEST_F(WindowTest, TheBotsCrowdGrowsAndTheBattleShowsItsBalls) {
  // The countdown ends the crowd phase 12 s into the level, so the battle comes early: after the hand-over every ball
  // is out by 16 s.
  fs::path assets = copyAssets([](json& c) { c["GamePlay"]["TimerToBalls"]["Time"] = 12; });
  ASSERT_NO_FATAL_FAILURE(startGame(
      assets, {"--bot", "smart", "--seed", "11", "--screenshot", shot("early").string(), "--at", "3", "--screenshot",
               shot("late").string(), "--at", "11", "--screenshot", shot("battle").string(), "--at", "17"}));
  json early = waitForShot("early"), late = waitForShot("late"), battle = waitForShot("battle");
  ASSERT_FALSE(early.is_null() || late.is_null() || battle.is_null());
  expectExit();

  for (const json* s : {&early, &late, &battle}) {
    EXPECT_EQ((*s)["state"], k_Playing) << (*s)["time"];
    EXPECT_LT((*s)["render"]["draw_calls"].get<int>(), k_DrawCallBudget) << (*s)["time"];
  }
  const json *pe = findCollector(early, "player"), *pl = findCollector(late, "player");
  ASSERT_TRUE(pe && pl);
  EXPECT_GT((*pl)["count"].get<int>(), (*pe)["count"].get<int>());
  bool grown = false;
  for (const json& c : late["collectors"]) grown |= c["count"].get<int>() > 0 && c["scale"].get<double>() > 1.0;
  EXPECT_TRUE(grown) << late["collectors"];
  for (const char* name : {"early", "late"}) {
    SCOPED_TRACE(name);
    Picture pic = Picture::Load(shot(name));
    EXPECT_GT(pic.GroundShare(), 0.4);
    EXPECT_GT(playerBlueShare(pic, name == std::string("early") ? *pe : *pl), 0.4);
  }

  // The camera looks down on the balls, so the ground around a ball is what its place would show without it. A ball
  // rolling over the edge has no ground around it and is left out.
  Picture pic = Picture::Load(shot("battle"));
  ASSERT_EQ(pic.w, k_Width);
  int shown = 0;
  bool player = false;
  for (const json& ball : battle["balls"]) {
    double x = coord(ball, "screen", 0), y = coord(ball, "screen", 1), r = ball["screen_radius"].get<double>();
    if (x - r < 0 || y - r < 0 || x + r >= pic.w || y + r >= pic.h) continue;
    std::optional<Rgb> ground = pic.GroundAround(x, y, r);
    if (!ground) continue;
    SCOPED_TRACE(ball.dump());
    ++shown;
    EXPECT_GT(r, 5.0);
    int x0 = int(x - r * 0.35), y0 = int(y - r * 0.35), x1 = int(x + r * 0.35), y1 = int(y + r * 0.35);
    EXPECT_LT(pic.Share(x0, y0, x1, y1, [&](Rgb c) { return isNear(c, *ground); }), 0.1);
    if (ball["type"] == "player") {
      player = true;
      EXPECT_GT(pic.Share(x0, y0, x1, y1, isPlayerBlue), 0.6);
    }
  }
  EXPECT_GE(shown, 2) << battle["balls"];
  EXPECT_TRUE(player) << battle["balls"];
}
