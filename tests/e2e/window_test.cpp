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
constexpr int k_Idle = 0, k_Playing = 1, k_GameOver = 4, k_Finished = 5;  // eGameState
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

  // SIGTERM, which the game takes as the window's close; its exit status, or nothing if it hangs.
  std::optional<int> Terminate(double seconds) {
    if (Running()) ::kill(m_Pid, SIGTERM);
    return Wait(seconds);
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
  // The mean of r + g + b over the box.
  double Brightness(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    int all = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x, ++all) {
        Rgb c = At(x, y);
        sum += c.r + c.g + c.b;
      }
    return all ? sum / all : 0;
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

// The interface as the frame's data lists it: open screens, visible texts, buttons with their window rectangles.
bool screenOpen(const json& shot, const std::string& name) {
  for (const json& s : shot["ui"]["screens"])
    if (s == name) return true;
  return false;
}
bool textShown(const json& shot, const std::string& text) {
  for (const json& t : shot["ui"]["texts"])
    if (t["text"] == text) return true;
  return false;
}
// By the button's object name or the text on it.
const json* findButton(const json& shot, const std::string& nameOrLabel) {
  for (const json& b : shot["ui"]["buttons"])
    if (b["name"] == nameOrLabel || b["label"] == nameOrLabel) return &b;
  return nullptr;
}
bool fullyShown(const json* button) {
  return button && button->at("interactable") == true && button->at("alpha").get<double>() > 0.99;
}
const json* findBall(const json& shot, const std::string& type) {
  for (const json& b : shot["balls"])
    if (b["type"] == type) return &b;
  return nullptr;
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
    if (HasFailure()) {
      std::printf("window test: frames and logs kept in %s\n", m_Dir.c_str());
      return;
    }
    // Past a pass only the flow's screens stay, for a person to look at.
    for (const fs::directory_entry& e : fs::directory_iterator(m_Dir))
      if (e.path() != keptDir()) fs::remove_all(e.path());
    if (fs::exists(keptDir()))
      std::printf("window test: the screens of the flow are in %s\n", keptDir().c_str());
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

  std::string gameWindow() {
    std::string window = xdotool({"search", "--sync", "--name", "^crowdsumo$"});
    return window.substr(0, window.find('\n'));
  }

  void click(const std::string& window, const json& rect) {
    int x = int(rect[0].get<double>() + rect[2].get<double>() / 2);
    int y = int(rect[1].get<double>() + rect[3].get<double>() / 2);
    moveTo(window, x, y);
    xdotool({"click", "1"});
  }

  // Shots named `prefix`0, 1, ... every `step` seconds of game time up to `until`, as arguments for the game.
  std::vector<std::string> shotsEvery(const std::string& prefix, double step, double until) {
    std::vector<std::string> args;
    for (int i = 0; step * (i + 1) <= until + 1e-9; ++i) {
      args.insert(args.end(),
                  {"--screenshot", shot(prefix + std::to_string(i)).string(), "--at", std::to_string(step * (i + 1))});
    }
    return args;
  }

  fs::path keptDir() const { return m_Dir / "screens"; }

  // A frame worth looking at, copied to a folder that outlives the test: one file per screen of the flow.
  void keep(const std::string& shotName, const std::string& as) {
    fs::path dir = keptDir();
    fs::create_directories(dir);
    fs::copy_file(shot(shotName), dir / (as + ".png"), fs::copy_options::overwrite_existing);
    fs::copy_file(shot(shotName).string() + ".json", dir / (as + ".png.json"), fs::copy_options::overwrite_existing);
  }

  // Every stored preference, by key, as `crowdsumo prefs dump` prints it.
  json prefs() {
    Process p;
    fs::path out = m_Dir / "prefs.out";
    EXPECT_TRUE(p.Start({CROWDSUMO_BIN, "prefs", "dump", "--data-dir", (m_Dir / "data").string()}, childEnv(""), out,
                        m_Dir / "prefs.err"));
    EXPECT_EQ(p.Wait(30), 0) << readFile(m_Dir / "prefs.err");
    json all = json::object();
    std::stringstream lines(readFile(out));
    for (std::string line; std::getline(lines, line);)
      if (json j = json::parse(line, nullptr, false); !j.is_discarded()) all[j["key"].get<std::string>()] = j["value"];
    return all;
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

namespace {

// A drag offset for a walk or a roll along the world's (x, z): right on the screen is +x, up is +z.
std::pair<int, int> stick(double wx, double wz, int reach) {
  double n = std::hypot(wx, wz);
  if (n < 1e-6) return {0, 0};
  return {int(std::lround(wx / n * reach)), int(std::lround(-wz / n * reach))};
}

double worldX(const json& o) {
  return coord(o, "world", 0);
}
double worldZ(const json& o) {
  return coord(o, "world", 2);
}

}  // namespace

// The claim takes the tripled reward through a rewarded video from the ad kit's house inventory, watched to its end
// on the drawn ad layer and closed with its cross.
TEST_F(WindowTest, APlayerWinsALevelClaimsTheTripledCoinsWithAVideoAndTakesThemToTheNextLevel) {
  // One enemy that barely walks (its crowd, and so its ball, stays small), no giant, a short crowd phase and short
  // waits on the completed screen.
  fs::path assets = copyAssets([](json& c) {
    c["GamePlay"]["AddGiant"] = false;
    c["GamePlay"]["TimerToBalls"]["Time"] = 5;
    c["Levels"]["m_Counts"] = json::array({{{"Min", 2}, {"Max", 2}}});
    c["Settings"]["EnemyCharacter"]["Movement"]["Velocity"] = 0.5;
    c["Menus"]["DelayToShowLevelComplete"] = 0.5;
    c["Menus"]["TimeToShowNoThanks"] = 0.5;
    c["Menus"]["ShowNoThanksDuration"] = 0.5;
  });
  EXPECT_FALSE(prefs().contains("CoinsAmount"));
  ASSERT_NO_FATAL_FAILURE(startGame(assets, shotsEvery("f", 0.25, 45)));
  const int hx = k_Width / 2, hy = k_Height / 2;  // where the finger goes down and the stick's middle stays
  std::string window;
  enum class Phase { Welcome, Crowd, Battle, Completed, Ad, Coins, Done } phase = Phase::Welcome;
  json welcome, crowd, battle, completed, ad, closable, next;
  double pressedAt = -1, startedAt = -1, battleAt = -1, welcomeAt = -1, adAt = -1;
  bool keyW = false;
  json lastBall;
  auto steer = [&](std::pair<int, int> d) { moveTo(window, hx + d.first, hy + d.second); };
  for (int i = 0; phase != Phase::Done; ++i) {
    std::string name = "f" + std::to_string(i);
    json s = waitForShot(name);
    ASSERT_FALSE(s.is_null()) << "the flow stopped in phase " << int(phase);
    if (window.empty()) window = gameWindow();
    ASSERT_FALSE(window.empty());
    const int state = s["state"];
    ASSERT_TRUE(state == k_Idle || state == k_Playing || state == k_Finished)
        << "the level was lost (state " << state << ") at " << s["time"] << "; balls " << s["balls"];
    const double time = s["time"];
    if (phase == Phase::Crowd && state == k_Idle && time > pressedAt + 1) {
      xdotool({"mouseup", "1"});  // a press before the window took input: lift the finger and tap again
      phase = Phase::Welcome;
    }
    if (phase == Phase::Welcome && state == k_Idle && time >= 1 && findButton(s, "Tap To Start")) {
      welcome = s;
      keep(name, "1_welcome");
      moveTo(window, hx, hy);
      xdotool({"mousedown", "1"});  // held from here to the win: the same finger steers
      pressedAt = time;
      phase = Phase::Crowd;
    } else if (phase == Phase::Crowd && state == k_Playing) {
      if (startedAt < 0) startedAt = s["time"];
      if (!s["balls"].empty()) {
        phase = Phase::Battle;
        battleAt = s["time"];
      } else if (const json* me = findCollector(s, "player")) {
        // W comes late enough that the player has taken more than the idle enemy: a battle of equal balls is a coin
        // toss.
        if (crowd.is_null() && time > startedAt + 1) {
          crowd = s;
          keep(name, "2_crowd");
        } else if (!keyW && time > startedAt + 2.5) {
          xdotool({"key", "w"});
          keyW = true;
        }
        // Round the middle on a ring, so the crowd there is taken and the rim stays far.
        double x = worldX(*me), z = worldZ(*me), d = std::max(std::hypot(x, z), 0.1), out = (5 - d) / 2;
        steer(stick(-z / d + out * x / d, x / d + out * z / d, 60));
      }
    }
    if (phase == Phase::Battle) {
      const json *me = findBall(s, "player"), *enemy = findBall(s, "enemy");
      if (state == k_Finished) {
        xdotool({"mouseup", "1"});
        phase = Phase::Completed;
      } else if (me && enemy) {
        if (battle.is_null() && time > battleAt + 1) {
          battle = s;
          keep(name, "3_battle");
        }
        // The ball carries its speed, so the stick pushes on the difference between the speed wanted (towards the
        // enemy, and back in near the rim) and the speed it has, measured between frames.
        double x = worldX(*me), z = worldZ(*me), d = std::hypot(x, z);
        double vx = 0, vz = 0;
        if (!lastBall.is_null()) {
          double dt = time - lastBall["time"].get<double>();
          vx = (x - lastBall["x"].get<double>()) / dt, vz = (z - lastBall["z"].get<double>()) / dt;
        }
        lastBall = {{"time", time}, {"x", x}, {"z", z}};
        double ex = worldX(*enemy) - x, ez = worldZ(*enemy) - z, e = std::max(std::hypot(ex, ez), 0.1);
        double wx = (ex + ex / e * 3) * 3, wz = (ez + ez / e * 3) * 3;  // to a point beyond it
        if (d > 11) wx -= x / d * (d - 11) * 8, wz -= z / d * (d - 11) * 8;
        steer(stick(wx - vx, wz - vz, 100));
      }
    }
    const json* claimButton = findButton(s, "Claim RV Button");
    if (phase == Phase::Completed && screenOpen(s, "Screen_LevelCompleted") && fullyShown(claimButton)) {
      completed = s;
      keep(name, "4_completed");
      click(window, (*claimButton)["rect"]);
      phase = Phase::Ad;
      adAt = time;
    } else if (phase == Phase::Ad) {
      const json* cross = findButton(s, "Close");
      if (ad.is_null() && findButton(s, "Video") && time > adAt + 2) {
        ad = s;
        keep(name, "5_ad");
      }
      if (cross && fullyShown(cross)) {
        closable = s;
        click(window, (*cross)["rect"]);
        phase = Phase::Coins;
      }
      ASSERT_LT(time, adAt + 20) << "no closable ad after the claim: " << s["ui"]["buttons"];
    } else if (phase == Phase::Coins && state == k_Idle && screenOpen(s, "Screen_Welcome")) {
      if (welcomeAt < 0) welcomeAt = time;
      if (time >= welcomeAt + 1) {  // the fade from black is over
        next = s;
        keep(name, "6_next_welcome");
        phase = Phase::Done;
      }
    }
  }
  EXPECT_EQ(m_Game.Terminate(30), 0) << readFile(m_Dir / "game.err");

#if CROWDSUMO_DEBUG_KEYS
  // W took the whole crowd, so the battle came before the countdown would have brought it.
  EXPECT_LT(battleAt, startedAt + 5) << "W did not end the crowd phase";
#endif
  EXPECT_TRUE(textShown(welcome, "Level 1"));
  EXPECT_TRUE(textShown(welcome, "0"));
  EXPECT_TRUE(textShown(completed, "90")) << completed["ui"]["texts"];
  ASSERT_FALSE(ad.is_null()) << "the video never showed";
  EXPECT_GE(closable["time"].get<double>() - adAt, 5.5) << "a rewarded video closes only at its end (6 s)";
  EXPECT_TRUE(screenOpen(next, "Screen_Welcome"));
  EXPECT_TRUE(textShown(next, "Level 2")) << next["ui"]["texts"];
  EXPECT_TRUE(textShown(next, "270")) << "the HUD counter, after the coins landed: " << next["ui"]["texts"];
  EXPECT_EQ(prefs()["CoinsAmount"], 270);
  EXPECT_EQ(prefs()["TotalVideosWatched"], 1);

  auto picture = [&](const char* as) { return Picture::Load(keptDir() / (std::string(as) + ".png")); };
  Picture pw = picture("1_welcome"), pc = picture("2_crowd"), pb = picture("3_battle"), pd = picture("4_completed"),
          pa = picture("5_ad"), pn = picture("6_next_welcome");
  for (const Picture* p : {&pw, &pc, &pb, &pd, &pa, &pn}) ASSERT_EQ(p->w, k_Width);
  // The video fills the layer's column with a level of the promoted game (its arena's warm ground), nothing of the
  // completed screen around it.
  const json& video = (*findButton(ad, "Video"))["rect"];
  const int vx = int(video[0].get<double>()), vy = int(video[1].get<double>());
  const int vw = int(video[2].get<double>()), vh = int(video[3].get<double>());
  EXPECT_GT(pa.Share(vx, vy, vx + vw - 1, vy + vh - 1, isWarm), 0.2) << "the clip at " << video;
  EXPECT_LT(pa.Brightness(0, 0, k_Width - 1, vy - 1), 60) << "the bar above the clip is the layer's black";
  EXPECT_GT(pw.GroundShare(), 0.5) << "the welcome screen shows the arena";
  EXPECT_GT(pn.GroundShare(), 0.5) << "the next level's welcome screen shows the arena";
  EXPECT_GT(playerBlueShare(pc, *findCollector(crowd, "player")), 0.4);
  const json *ball = findBall(battle, "player"), *enemyBall = findBall(battle, "enemy");
  ASSERT_TRUE(ball && enemyBall);
  EXPECT_GT((*ball)["radius"].get<double>(), (*enemyBall)["radius"].get<double>()) << "the player's crowd was larger";
  double bx = coord(*ball, "screen", 0), by = coord(*ball, "screen", 1), r = (*ball)["screen_radius"];
  EXPECT_GT(pb.Share(int(bx - r * 0.35), int(by - r * 0.35), int(bx + r * 0.35), int(by + r * 0.35), isPlayerBlue),
            0.45)
      << "the player's ball at " << (*ball)["screen"];
  // The completed screen's backdrop dims the arena behind its buttons.
  EXPECT_LT(pd.Brightness(0, k_Height / 5, k_Width - 1, k_Height * 4 / 5),
            0.7 * pb.Brightness(0, k_Height / 5, k_Width - 1, k_Height * 4 / 5));
}

TEST_F(WindowTest, WalkingOffTheRimFailsAndTapToRestartGoesBackToTheSameLevel) {
  // No giant, and no countdown to the battle within the run: only the rim can end the level.
  fs::path assets = copyAssets([](json& c) {
    c["GamePlay"]["AddGiant"] = false;
    c["GamePlay"]["TimerToBalls"]["Time"] = 60;
  });
  ASSERT_NO_FATAL_FAILURE(startGame(assets, shotsEvery("f", 0.25, 30)));
  const int hx = k_Width / 2, hy = k_Height / 2;
  std::string window;
  enum class Phase { Welcome, Walking, Failed, Restarted, Done } phase = Phase::Welcome;
  json failed, restarted;
  double pressedAt = -1, restartedAt = -1;
  for (int i = 0; phase != Phase::Done; ++i) {
    std::string name = "f" + std::to_string(i);
    json s = waitForShot(name);
    ASSERT_FALSE(s.is_null()) << "the flow stopped in phase " << int(phase);
    if (window.empty()) window = gameWindow();
    ASSERT_FALSE(window.empty());
    const int state = s["state"];
    const double time = s["time"];
    if (phase == Phase::Walking && state == k_Idle && time > pressedAt + 1) {
      xdotool({"mouseup", "1"});  // a press before the window took input: tap again
      phase = Phase::Welcome;
    }
    if (phase == Phase::Welcome && state == k_Idle && time >= 1 && findButton(s, "Tap To Start")) {
      moveTo(window, hx, hy);
      xdotool({"mousedown", "1"});
      dragTo(window, hx, hy, hx, hy + 100);  // towards the camera, where the rim is nearest, and held
      pressedAt = time;
      phase = Phase::Walking;
    } else if (phase == Phase::Walking && state != k_Idle && state != k_Playing) {
      xdotool({"mouseup", "1"});
      phase = Phase::Failed;
    }
    if (phase == Phase::Failed && fullyShown(findButton(s, "Tap To Restart"))) {
      failed = s;
      keep(name, "1_failed");
      click(window, (*findButton(s, "Tap To Restart"))["rect"]);
      phase = Phase::Restarted;
    } else if (phase == Phase::Restarted && state == k_Idle && screenOpen(s, "Screen_Welcome")) {
      if (restartedAt < 0) restartedAt = time;
      if (time >= restartedAt + 1) {  // past the fade
        restarted = s;
        keep(name, "2_welcome_again");
        phase = Phase::Done;
      }
    }
  }
  EXPECT_EQ(m_Game.Terminate(30), 0) << readFile(m_Dir / "game.err");

  EXPECT_EQ(failed["state"], k_GameOver) << "over, with no continue offered";
  EXPECT_TRUE(screenOpen(failed, "Screen_LevelFailed")) << failed["ui"]["screens"];
  EXPECT_TRUE(textShown(failed, "Tap To Restart"));
  EXPECT_FALSE(screenOpen(restarted, "Screen_LevelFailed")) << restarted["ui"]["screens"];
  EXPECT_TRUE(textShown(restarted, "Level 1")) << "a loss keeps the level: " << restarted["ui"]["texts"];
  const json* player = findCollector(restarted, "player");
  ASSERT_TRUE(player) << "the level is set up again with its player";
  EXPECT_EQ((*player)["count"], 0);
  Picture pf = Picture::Load(keptDir() / "1_failed.png"), pr = Picture::Load(keptDir() / "2_welcome_again.png");
  ASSERT_EQ(pr.w, k_Width);
  EXPECT_GT(pr.GroundShare(), 0.5) << "the arena again, with the player on it";
  EXPECT_GT(playerBlueShare(pr, *player), 0.4);
  EXPECT_LT(pf.Brightness(0, 0, k_Width - 1, k_Height - 1), 0.7 * pr.Brightness(0, 0, k_Width - 1, k_Height - 1))
      << "the failed screen dims the frame";
  EXPECT_FALSE(prefs().contains("CoinsAmount")) << "a loss pays nothing";
}

namespace {

// The switch's knob shows green while on; off, it slides to the left and loses the green.
bool isKnobGreen(Rgb c) {
  return c.g > c.r + 60 && c.g > c.b + 40;
}
double knobOnShare(const Picture& pic, const json& rect) {
  int x = int(rect[0].get<double>()), y = int(rect[1].get<double>());
  int w = int(rect[2].get<double>()), h = int(rect[3].get<double>());
  return pic.Share(x + w / 2, y, x + w - 1, y + h - 1, isKnobGreen);
}

}  // namespace

TEST_F(WindowTest, MusicSwitchedOffInSettingsStaysOffAfterARestart) {
  fs::path assets = copyAssets([](json&) {});
  // One run of the game: opens settings, flips Music if `flip`; returns the settings frame before and after.
  auto run = [&](const std::string& prefix, bool flip) -> std::pair<json, json> {
    startGame(assets, shotsEvery(prefix, 0.25, 6));
    std::string window;
    json before, after;
    double flippedAt = -1;
    bool opened = false;
    for (int i = 0;; ++i) {
      std::string name = prefix + std::to_string(i);
      json s = waitForShot(name);
      if (s.is_null()) break;
      if (window.empty()) window = gameWindow();
      const double time = s["time"];
      const json* music = nullptr;
      for (const json& b : s["ui"]["buttons"])
        if (b["path"] == "Panel/Music/Switch") music = &b;
      if (!screenOpen(s, "Screen_Settings")) {
        const json* settings = nullptr;
        for (const json& b : s["ui"]["buttons"])
          if (b["path"] == "SettingsButton/Button") settings = &b;
        if (!opened && time >= 1 && settings) {
          click(window, (*settings)["rect"]);
          opened = true;
        } else if (opened && time > 3) {
          opened = false;  // a click before the window took input: again
        }
      } else if (before.is_null() && fullyShown(music)) {
        before = s;
        keep(name, prefix + "_settings");
        if (!flip) break;
        click(window, (*music)["rect"]);
        flippedAt = time;
      } else if (flippedAt >= 0 && time >= flippedAt + 1) {  // the knob has slid
        after = s;
        keep(name, prefix + "_settings_flipped");
        break;
      }
    }
    EXPECT_EQ(m_Game.Terminate(30), 0) << readFile(m_Dir / "game.err");
    return {before, after};
  };
  auto switchRect = [](const json& shot, const std::string& row) {
    for (const json& b : shot["ui"]["buttons"])
      if (b["path"] == "Panel/" + row + "/Switch") return b["rect"];
    ADD_FAILURE() << "no " << row << " switch in " << shot["ui"]["buttons"];
    return json::array({0, 0, 1, 1});
  };

  auto [first, flipped] = run("a", true);
  ASSERT_FALSE(first.is_null() || flipped.is_null()) << "settings did not open, or Music was not flipped";
  EXPECT_TRUE(textShown(first, "Music") && textShown(first, "SFX") && textShown(first, "Vibration"));
  EXPECT_EQ(prefs()["IsMusicMuted"], 1) << prefs().dump();
  auto [second, none] = run("b", false);
  ASSERT_FALSE(second.is_null()) << "settings did not open after the restart";
  EXPECT_EQ(prefs()["IsMusicMuted"], 1);

  Picture on = Picture::Load(keptDir() / "a_settings.png"), off = Picture::Load(keptDir() / "a_settings_flipped.png"),
          again = Picture::Load(keptDir() / "b_settings.png");
  for (const Picture* p : {&on, &off, &again}) ASSERT_EQ(p->w, k_Width);
  EXPECT_GT(knobOnShare(on, switchRect(first, "Music")), 0.2) << "Music starts on, at " << first["time"];
  EXPECT_LT(knobOnShare(off, switchRect(flipped, "Music")), 0.02) << "the tap turned it off, at " << flipped["time"];
  EXPECT_LT(knobOnShare(again, switchRect(second, "Music")), 0.02) << "still off after the restart";
  EXPECT_GT(knobOnShare(again, switchRect(second, "SFX")), 0.2) << "SFX was left on";
}

// The second launch shows the promotion window on the welcome screen with its clip playing: between two frames a
// second apart the clip's pixels change. Outside the window only the scene's idle figures sway (a few pixels of
// their outlines); the interface there stays as it was.
TEST_F(WindowTest, TheSecondLaunchShowsThePromotionWindowWithItsClipPlaying) {
  fs::path assets = copyAssets([](json&) {});
  startGame(assets, {"--screenshot", shot("first").string(), "--at", "0.5"});
  json first = waitForShot("first");
  expectExit();
  ASSERT_FALSE(first.is_null());
  EXPECT_EQ(findButton(first, "Video"), nullptr) << "the first launch shows no promotion";

  startGame(assets, {"--screenshot", shot("a").string(), "--at", "2", "--screenshot", shot("b").string(), "--at", "3"});
  json a = waitForShot("a"), b = waitForShot("b");
  expectExit();
  ASSERT_FALSE(a.is_null() || b.is_null());
  keep("a", "promotion_window");
  const json* video = findButton(b, "Video");
  ASSERT_NE(video, nullptr) << b["ui"]["buttons"];
  EXPECT_EQ((*video)["screen"], "Screen_Welcome");
  EXPECT_TRUE(textShown(b, "Tap To Start"));

  Picture pa = Picture::Load(shot("a")), pb = Picture::Load(shot("b"));
  ASSERT_EQ(pa.w, k_Width);
  ASSERT_EQ(pb.w, k_Width);
  // The window's box: its clip, its buttons and the panel's margin around them.
  int x0 = k_Width, y0 = k_Height, x1 = 0, y1 = 0;
  for (const char* part : {"Video", "Play", "Close"}) {
    const json* button = findButton(b, part);
    ASSERT_NE(button, nullptr) << part;
    const json& r = (*button)["rect"];
    x0 = std::min(x0, int(r[0].get<double>())), y0 = std::min(y0, int(r[1].get<double>()));
    x1 = std::max(x1, int(r[0].get<double>() + r[2].get<double>())),
    y1 = std::max(y1, int(r[1].get<double>() + r[3].get<double>()));
  }
  x0 -= 20, y0 -= 20, x1 += 20, y1 += 20;
  const json& v = (*video)["rect"];
  const json* tapToStart = nullptr;
  for (const json& t : b["ui"]["texts"])
    if (t["text"] == "Tap To Start") tapToStart = &t["rect"];
  ASSERT_NE(tapToStart, nullptr);
  auto inside = [](const json& r, int x, int y) {
    return x >= r[0].get<double>() && x < r[0].get<double>() + r[2].get<double>() && y >= r[1].get<double>() &&
           y < r[1].get<double>() + r[3].get<double>();
  };
  int changedInClip = 0, clipPixels = 0, changedOutside = 0, outsidePixels = 0, changedInText = 0;
  for (int y = 0; y < k_Height; ++y)
    for (int x = 0; x < k_Width; ++x) {
      const bool changed = !isNear(pa.At(x, y), pb.At(x, y));
      if (inside(v, x, y)) {
        ++clipPixels;
        changedInClip += changed;
      } else if (x < x0 || x >= x1 || y < y0 || y >= y1) {
        ++outsidePixels;
        changedOutside += changed;
        if (inside(*tapToStart, x, y)) changedInText += changed;
      }
    }
  EXPECT_GT(changedInClip, clipPixels / 50) << "the clip did not move between " << a["time"] << " and " << b["time"];
  EXPECT_LT(changedOutside, outsidePixels / 100) << "more changed outside the window than the figures' idle sway";
  EXPECT_EQ(changedInText, 0) << "\"Tap To Start\" changed";
}
