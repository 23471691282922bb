// One frame of the crowd phase with 500 crowd members and 15 collectors, on the game's own templates, with the time
// spent inside Bullet and Detour measured in the same frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "bench/crowded_assets.h"
#include "core/game_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"

namespace fs = std::filesystem;

static void BM_CrowdPhaseFrame(benchmark::State& state) {
  engine::Application::SetBatchMode(true);  // as the headless runner: nothing is drawn
  fs::path assets = bench::CrowdedAssets("bench_crowd", true);
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  // A fixed seed, so that runs start from the same random sequence and can be compared.
  engine::Random::InitState(1);
  {
    // The inner block ends the runtime before the cache is cleared and its asset folder removed.
    engine::Runtime rt;
    engine::LoadScene("scenes/Game.json");
    rt.RunFrames(3);
    QB::Game::Managers::GameManager::Instance()->StartGame();
    app::Bot bot(app::Bot::Kind::Smart);
    for (int i = 0; i < 30; ++i) {  // everyone is walking
      bot.Act();
      rt.RunFrame(1 / 60.f);
    }
    auto& physics = rt.Service<engine::physics::PhysicsWorld>();
    auto& nav = rt.Service<engine::nav::NavSystem>();
    physics.ResetStats();
    // The Detour time is a running total that already holds the warm-up, so its value is kept here
    // and subtracted after the loop. The physics figures are reset instead.
    double detourBefore = nav.stats().detourSeconds;
    double wall = 0;
    int frames = 0;
    for (auto _ : state) {
      bot.Act();
      // Only RunFrame is inside the clock; the bot's work shows in the benchmark's own time but in
      // none of the counters.
      auto t0 = std::chrono::steady_clock::now();
      rt.RunFrame(1 / 60.f);
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
    }
    // Bullet's stepping, the physics queries and Detour, all over the timed frames only.
    double libraries = physics.stats().bulletSeconds + physics.stats().querySeconds +
                       (nav.stats().detourSeconds - detourBefore);
    state.counters["frame_us"] = 1e6 * wall / frames;
    state.counters["libraries_us"] = 1e6 * libraries / frames;
    // What is left of the frame once the libraries are taken out. With 1.2 s of wall time over 600
    // frames and 0.3 s in libraries, frame_us is 2000, libraries_us 500, ours_us 1500 and
    // ours_per_library 3.
    state.counters["ours_us"] = 1e6 * (wall - libraries) / frames;
    // Guards the division when no library time was recorded.
    state.counters["ours_per_library"] = libraries > 0 ? (wall - libraries) / libraries : 0;
  }
  engine::Assets::ClearCache();
  fs::remove_all(assets);
}
BENCHMARK(BM_CrowdPhaseFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// A whole crowd phase, headless, in game seconds per wall second.
static void BM_CrowdPhaseSpeed(benchmark::State& state) {
  engine::Application::SetBatchMode(true);
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(CROWDSUMO_ASSETS);
  engine::prefs::PlayerPrefs::UseInMemory();
  for (auto _ : state) {
    engine::Random::InitState(7);
    engine::Runtime rt;
    engine::LoadScene("scenes/Game.json");
    rt.RunFrames(3);
    QB::Game::Managers::GameManager::Instance()->StartGame();
    app::Bot bot(app::Bot::Kind::Smart);
    // Started after the scene is loaded, so realtime_factor leaves loading out; the benchmark's
    // own time includes it.
    auto t0 = std::chrono::steady_clock::now();
    // 1200 frames of 1/60 s are 20 game seconds, run in full whatever state the game reaches.
    for (int i = 0; i < 60 * 20; ++i) {
      bot.Act();
      rt.RunFrame(1 / 60.f);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The 20.0 is the length of the loop above and must change with it. A wall time of 0.5 s gives
    // a factor of 40, with the bot's work counted in.
    state.counters["realtime_factor"] = 20.0 / wall;
  }
}
BENCHMARK(BM_CrowdPhaseSpeed)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
