// A windowed frame of the crowd phase with 500 crowd members and 15 collectors, all in view: the simulation, the
// render phase (scene walk, instance upload, draw calls) and the draw calls it takes. Needs a display; without a real
// GPU run it under Xvfb, where Mesa's llvmpipe shades every vertex inside the draw calls (see build_ms for the part
// that is ours alone):
//   xvfb-run -a -s '-screen 0 1080x1920x24' build/release/bench/bench_render
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "bench/crowded_assets.h"
#include "core/game_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"

namespace fs = std::filesystem;

namespace {

// Holds the main camera high over the arena after the camera rig has placed it, so the whole crowd is in view.
class Overview final : public engine::System {
 public:
  void LateUpdate() override {
    if (engine::render::Camera* cam = engine::render::Camera::main()) {
      cam->transform().SetPositionAndRotation({0, 34, -26}, engine::Quaternion::Euler(52, 0, 0));
      cam->fieldOfView = 60;
    }
  }
};

double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace

static void BM_WindowFrame500(benchmark::State& state) {
  fs::path assets = bench::CrowdedAssets("bench_render", true);
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Application::SetBatchMode(false);
  engine::Random::InitState(1);
  {
    engine::Runtime rt;
    std::string error;
    engine::render::gl::WindowOptions options;
    options.vsync = false;
    options.ignoreInput = true;
    auto window = engine::render::gl::Window::Open(options, error);
    if (!window) {
      state.SkipWithError(("no window: " + error).c_str());
      return;
    }
    engine::render::gl::GLRenderer renderer;
    Overview overview;
    rt.AddSystem(&overview);
    rt.AddSystem(&renderer);
    engine::LoadScene("scenes/Game.json");
    rt.RunFrames(3);
    QB::Game::Managers::GameManager::Instance()->StartGame();
    app::Bot bot(app::Bot::Kind::Smart);
    for (int i = 0; i < 30; ++i) {
      bot.Act();
      rt.RunFrame(1 / 60.f);
      window->Swap();
    }
    double frameMs = 0, buildMs = 0, submitMs = 0, draws = 0, instances = 0;
    int frames = 0;
    for (auto _ : state) {
      window->PumpEvents();
      bot.Act();
      auto t0 = std::chrono::steady_clock::now();
      rt.RunFrame(1 / 60.f);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      state.SetIterationTime(ms / 1000.0);
      window->Swap();
      const auto& f = renderer.lastFrame();
      frameMs += ms, buildMs += f.buildMs, submitMs += f.submitMs, draws += f.drawCalls,
          instances += f.meshInstances;
      ++frames;
    }
    state.counters["frame_ms"] = frameMs / frames;
    state.counters["simulation_ms"] = (frameMs - submitMs) / frames;
    state.counters["render_build_ms"] = buildMs / frames;
    state.counters["render_submit_ms"] = submitMs / frames;
    state.counters["draw_calls"] = draws / frames;
    state.counters["mesh_instances"] = instances / frames;
    state.counters["peak_rss_mb"] = peakResidentMb();
    rt.RemoveSystem(&renderer);
    rt.RemoveSystem(&overview);
  }
  engine::Assets::ClearCache();
  fs::remove_all(assets);
}
BENCHMARK(BM_WindowFrame500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

BENCHMARK_MAIN();
