// The interface's costs: a frame of the HUD with the ten coins of a reward in flight (headless, and drawn by the GL
// renderer), the glyph atlas bake at start-up, and launch to the first frame on screen (in-process and the real
// binary). Frames are repeated and reported as mean, median and spread, as other work on the machine moves them. The
// window benchmarks need a display; without a real GPU run them under Xvfb:
//   xvfb-run -a -s '-screen 0 1080x1920x24' build/release/bench/bench_ui
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_setup.h"
#include "platform/audio/audio_system.h"
#include "platform/canvas/font.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/art/procedural_texture.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"
#include "ui/hud/coin_group.h"
#include "ui/hud/hud_manager.h"
#include "ui/hud/sprite_lerp_anim.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using TovrinSDKSlim::UI::CoinLerpAnim;
using TovrinSDKSlim::UI::HUDManager;

constexpr int k_Coins = 10;
constexpr float k_Dt = 1 / 60.f;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The window benchmarks' guard: a clear reason instead of a failed SDL call when nothing can show a window.
bool haveDisplay(benchmark::State& state) {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((d && *d) || (w && *w)) return true;
  state.SkipWithError("no display (DISPLAY unset): run under xvfb-run -a -s '-screen 0 1080x1920x24' bench_ui");
  return false;
}

// A temporary folder, gone with the object.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag) {
    path = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The game's data with every coin of an award launched at once and homing slowly and steadily (120 s, linear), so
// all ten are mid-flight, moving a fraction of a pixel each frame, for every measured frame.
fs::path longFlightAssets() {
  fs::path dir = fs::temp_directory_path() / ("bench_ui_assets_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(CROWDSUMO_ASSETS, dir, fs::copy_options::recursive);
  nlohmann::json j;
  std::ifstream(dir / "config/GameConfig.json") >> j;
  auto& coins = j["HUD"]["CoinUIAnimData"];
  coins["AmountCoins"] = k_Coins;
  coins["DelayBetweenCoins"] = 0;
  coins["AnimData"]["FinalAnimData"]["Duration"] = 120;
  coins["AnimData"]["FinalAnimData"]["Ease"] = 0;  // Linear
  std::ofstream(dir / "config/GameConfig.json") << j.dump(2);
  return dir;
}

int coinsFlying() {
  return int(engine::FindObjectsOfType<CoinLerpAnim>(false).size());
}

// From the level label to the top counter's icon, as a level's reward would; re-launched (outside the timed part) if
// it ever landed.
struct CoinShow {
  bool landed = false;
  void Launch() {
    HUDManager* hud = HUDManager::Instance();
    engine::Transform* from = hud->transform().Find("Level ID");
    landed = false;
    hud->AnimateCoins(k_Coins, from ? from->gameObject().GetComponent<engine::canvas::RectTransform>() : nullptr,
                      [this] { landed = true; });
  }
};

// Loads the game on its welcome screen (HUD shown, nothing played), lets it settle, then launches the coins and lets
// them through their first grow, drift and shrink (0.6 s) into the homing part that the measured frames see.
bool loadHud(benchmark::State& state, engine::Runtime& rt, int coins, CoinShow& show) {
  try {
    app::LoadGame();
  } catch (const engine::LoadError& e) {
    state.SkipWithError((std::string("the game did not load: ") + e.what()).c_str());
    return false;
  }
  rt.RunFrames(30);
  if (!HUDManager::Instance()) {
    state.SkipWithError("the scene has no HUDManager");
    return false;
  }
  if (coins) show.Launch();
  rt.RunFrames(45);
  if (coinsFlying() != coins) {
    state.SkipWithError(("expected " + std::to_string(coins) + " coins in flight, saw " +
                         std::to_string(coinsFlying()))
                            .c_str());
    return false;
  }
  return true;
}

struct HudCounters {
  double frameMs = 0, flying = 0, shortFrames = 0;
  int frames = 0;
  // Counted after the frame, outside the timing; a short frame would mean the flight ended early.
  void After(double ms, CoinShow& show, int coins) {
    int n = coinsFlying();
    frameMs += ms, flying += n, ++frames;
    if (n != coins) ++shortFrames;
    if (coins && show.landed) show.Launch();
  }
};

}  // namespace

// In-process launch, as RunWindow does it, each time from nothing but the process itself: a fresh data folder and
// store, an empty asset cache, the window, the renderer (shaders, painted textures, glyphs), LoadGame, one frame, Swap.
// The glyph atlas is a process-wide bake, so only the first iteration pays it: first_ms is that launch whole, and the
// phase counters are the mean of the later ones. Registered first, so that nothing before it has baked the atlas.
static void BM_LaunchToFirstFrameInProcess(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  double windowMs = 0, rendererMs = 0, loadMs = 0, frameMs = 0, swapMs = 0, totalMs = 0, firstMs = -1;
  int warm = 0;
  for (auto _ : state) {
    auto data = std::make_unique<TempDir>("bench_ui_launch");
    auto t0 = Clock::now();
    engine::Assets::ClearCache();
    engine::Assets::SetRoot(CROWDSUMO_ASSETS);
    engine::Application::SetPersistentDataPath(data->path.string());
    engine::prefs::PlayerPrefs::Open(data->path / "prefs.sqlite3");
    engine::Application::SetBatchMode(false);
    engine::audio::AudioSystem::SetDevice(engine::audio::AudioSystem::eDevice::Real);
    engine::Random::InitState(1);
    std::optional<engine::Runtime> rt;
    rt.emplace();
    engine::Application::SetTargetFrameRate(60);
    std::string error;
    engine::render::gl::GLRenderer::PrepareInBackground();  // as the program does, before its window
    auto window = engine::render::gl::Window::Open({}, error);
    if (!window) {
      state.SkipWithError(("no window: " + error).c_str());
      break;
    }
    auto t1 = Clock::now();
    auto renderer = std::make_unique<engine::render::gl::GLRenderer>();
    rt->AddSystem(renderer.get());
    auto t2 = Clock::now();
    try {
      app::LoadGame();
    } catch (const engine::LoadError& e) {
      state.SkipWithError((std::string("the game did not load: ") + e.what()).c_str());
      rt->RemoveSystem(renderer.get());
      rt.reset();
      renderer.reset();
      break;
    }
    auto t3 = Clock::now();
    window->PumpEvents();
    rt->RunFrame(k_Dt);
    auto t4 = Clock::now();
    window->Swap();
    auto t5 = Clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    state.SetIterationTime(std::chrono::duration<double>(t5 - t0).count());
    if (firstMs < 0) {
      firstMs = ms(t5 - t0).count();
    } else {
      windowMs += ms(t1 - t0).count(), rendererMs += ms(t2 - t1).count(), loadMs += ms(t3 - t2).count(),
          frameMs += ms(t4 - t3).count(), swapMs += ms(t5 - t4).count(), totalMs += ms(t5 - t0).count();
      ++warm;
    }
    rt->RemoveSystem(renderer.get());
    rt.reset();
    renderer.reset();
    window.reset();
    engine::prefs::PlayerPrefs::UseInMemory();  // closes the file before its folder goes
    engine::Application::SetPersistentDataPath("");  // the later benchmarks write no outbox into a removed folder
    data.reset();
  }
  if (warm == 0) return;
  double n = warm;
  state.counters["window_ms"] = windowMs / n;
  state.counters["renderer_ms"] = rendererMs / n;
  state.counters["load_game_ms"] = loadMs / n;
  state.counters["first_frame_ms"] = frameMs / n;
  state.counters["swap_ms"] = swapMs / n;
  state.counters["first_ms"] = firstMs;
  state.counters["later_ms"] = totalMs / n;
  state.counters["target_ms"] = 500;
}
BENCHMARK(BM_LaunchToFirstFrameInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// (a) Headless, as the headless runner: one runtime frame of the welcome screen with the HUD, its canvas layout and
// the coins' tweens (two per coin while homing). coins:0 is the same frame without the award, for the difference.
static void BM_HudCoinsFrameHeadless(benchmark::State& state) {
  const int coins = int(state.range(0));
  fs::path assets = longFlightAssets();
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Application::SetBatchMode(true);
  engine::Random::InitState(1);
  {
    engine::Runtime rt;
    CoinShow show;
    if (loadHud(state, rt, coins, show)) {
      HudCounters c;
      for (auto _ : state) {
        auto t0 = Clock::now();
        rt.RunFrame(k_Dt);
        double ms = msSince(t0);
        state.SetIterationTime(ms / 1000.0);
        c.After(ms, show, coins);
      }
      state.counters["frame_us"] = c.frameMs * 1000 / c.frames;
      state.counters["coins_flying"] = c.flying / c.frames;
      state.counters["frames_short_of_coins"] = c.shortFrames;
    }
  }
  engine::Assets::ClearCache();
  fs::remove_all(assets);
}
BENCHMARK(BM_HudCoinsFrameHeadless)
    ->ArgName("coins")
    ->Arg(0)
    ->Arg(k_Coins)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(3000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// (b) The same frame in a window with the GL renderer. scene:1 draws the arena behind the HUD as the game does;
// scene:0 switches the main camera off, so the render phase is the interface alone (clear, sky, UI build and its one
// draw call) and render_build_ms is the UI build by itself. Swap is outside the timing.
static void BM_HudCoinsFrameWindow(benchmark::State& state) {
  const int coins = int(state.range(0));
  const bool scene = state.range(1) != 0;
  if (!haveDisplay(state)) return;
  fs::path assets = longFlightAssets();
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Application::SetBatchMode(false);
  engine::Random::InitState(1);
  {
    std::optional<engine::Runtime> rt;
    rt.emplace();
    std::string error;
    engine::render::gl::WindowOptions options;
    options.vsync = false;
    options.ignoreInput = true;
    auto window = engine::render::gl::Window::Open(options, error);
    if (!window) {
      state.SkipWithError(("no window: " + error).c_str());
    } else {
      auto renderer = std::make_unique<engine::render::gl::GLRenderer>();
      rt->AddSystem(renderer.get());
      CoinShow show;
      if (loadHud(state, *rt, coins, show)) {
        if (!scene)
          if (engine::render::Camera* cam = engine::render::Camera::main()) cam->SetEnabled(false);
        for (int i = 0; i < 10; ++i) {
          rt->RunFrame(k_Dt);
          window->Swap();
        }
        HudCounters c;
        double buildMs = 0, submitMs = 0, quads = 0, draws = 0;
        for (auto _ : state) {
          window->PumpEvents();
          auto t0 = Clock::now();
          rt->RunFrame(k_Dt);
          double ms = msSince(t0);
          state.SetIterationTime(ms / 1000.0);
          window->Swap();
          const auto& f = renderer->lastFrame();
          buildMs += f.buildMs, submitMs += f.submitMs, quads += f.uiQuads, draws += f.drawCalls;
          c.After(ms, show, coins);
        }
        state.counters["frame_ms"] = c.frameMs / c.frames;
        state.counters["render_build_ms"] = buildMs / c.frames;
        state.counters["render_submit_ms"] = submitMs / c.frames;
        state.counters["ui_quads"] = quads / c.frames;
        state.counters["draw_calls"] = draws / c.frames;
        state.counters["coins_flying"] = c.flying / c.frames;
        state.counters["frames_short_of_coins"] = c.shortFrames;
      }
      rt->RemoveSystem(renderer.get());
      rt.reset();
      renderer.reset();  // before the window, which holds the GL context
    }
  }
  engine::Assets::ClearCache();
  fs::remove_all(assets);
}
BENCHMARK(BM_HudCoinsFrameWindow)
    ->ArgNames({"coins", "scene"})
    ->Args({0, 1})
    ->Args({k_Coins, 1})
    ->Args({0, 0})
    ->Args({k_Coins, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The DejaVu distance-field atlas from nothing, as the game builds it at start: reading both faces and packing the
// glyph boxes (which headless runs stop at), then the distances, which the renderer asks for when it starts.
static void BM_GlyphAtlasBuild(benchmark::State& state) {
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  double loadMs = 0, pixelsMs = 0;
  int width = 0, height = 0;
  for (auto _ : state) {
    std::string error;
    auto t0 = Clock::now();
    auto atlas = engine::canvas::FontAtlas::Load(dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", error);
    if (!atlas) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(atlas->pixels().data());
    loadMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    pixelsMs += msSince(t1);
    width = atlas->width(), height = atlas->height();
  }
  if (state.iterations() == 0) return;
  state.counters["load_and_pack_ms"] = loadMs / double(state.iterations());
  state.counters["distances_ms"] = pixelsMs / double(state.iterations());
  state.counters["atlas_width"] = width;
  state.counters["atlas_height"] = height;
}
BENCHMARK(BM_GlyphAtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// The CPU part of the renderer's start besides the atlas: painting every texture the GL renderer uploads.
static void BM_PaintedTextures(benchmark::State& state) {
  std::vector<std::string> names = engine::render::art::TextureNames();
  for (auto _ : state)
    for (const std::string& n : names) benchmark::DoNotOptimize(engine::render::art::BuildTexture(n).rgba.data());
  state.counters["textures"] = double(names.size());
}
BENCHMARK(BM_PaintedTextures)->Unit(benchmark::kMillisecond)->Iterations(5);

// The real binary, spawn to exit, with a data folder it has never seen: exec and dynamic linking, SDL and the window,
// the renderer, the atlas bake, LoadGame, the first frame, then (for --screenshot at 0) reading that frame back and
// writing it as a PNG with its JSON beside it, instead of swapping it, and the shutdown.
// help_ms is the same binary's --help, spawn to exit: what starting and ending the process costs by itself.
static int spawnAndWait(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its stdout away from the benchmark's table; stderr kept for a failure's reason.
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  int spawned = posix_spawn(&pid, CROWDSUMO_BINARY, &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static void BM_LaunchToFirstFrameBinary(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  double helpMs = 0, firstFrameMs = 0;
  int frames = 0;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    if (spawnAndWait({CROWDSUMO_BINARY, "--help"}) != 0) {
      state.SkipWithError("cannot run " CROWDSUMO_BINARY " --help");
      return;
    }
    helpMs += msSince(t0) / 5;
  }
  for (auto _ : state) {
    auto data = std::make_unique<TempDir>("bench_ui_binary");
    std::string shot = (data->path / "first.png").string(), dataDir = (data->path / "data").string();
    auto t0 = Clock::now();
    int status = spawnAndWait({CROWDSUMO_BINARY, "--screenshot", shot, "--at", "0", "--data-dir", dataDir});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    bool ok = status == 0 && fs::exists(shot);
    // The game's own figure: its window's start-up to the first frame drawn, without the exec and the shutdown.
    if (std::ifstream meta(shot + ".json"); ok && meta) {
      nlohmann::json j = nlohmann::json::parse(meta, nullptr, false);
      if (j.is_object() && j.contains("launch_ms")) firstFrameMs += j["launch_ms"].get<double>(), ++frames;
    }
    data.reset();
    if (!ok) {
      state.SkipWithError(("crowdsumo --screenshot failed (exit status " + std::to_string(status) + ")").c_str());
      break;
    }
  }
  state.counters["help_ms"] = helpMs;
  if (frames) state.counters["first_frame_drawn_ms"] = firstFrameMs / frames;
  state.counters["target_ms"] = 500;
}
BENCHMARK(BM_LaunchToFirstFrameBinary)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

BENCHMARK_MAIN();
