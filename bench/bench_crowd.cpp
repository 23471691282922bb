// One frame of the crowd phase with 500 crowd members and 15 collectors, on the game's own templates, with the time
// spent inside Bullet and Detour measured in the same frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "core/game_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"

namespace fs = std::filesystem;

namespace {

// A copy of the game's data with the level made crowded: 15 collectors and a density for 500 members.
fs::path crowdedAssets() {
  fs::path dir = fs::temp_directory_path() / ("bench_crowd_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(CROWDSUMO_ASSETS, dir, fs::copy_options::recursive);
  auto patch = [&](const char* file, auto&& edit) {
    nlohmann::json j;
    std::ifstream(dir / file) >> j;
    edit(j);
    std::ofstream(dir / file) << j.dump(2);
  };
  patch("config/GameConfig.json", [](nlohmann::json& j) {
    j["Levels"]["m_Counts"] = nlohmann::json::array({{{"Min", 15}, {"Max", 15}}});
    j["GamePlay"]["TimerToBalls"]["Time"] = 600;
  });
  // 0.1 x density x pi x 16^2 = 500
  patch("templates/Level.json", [](nlohmann::json& j) {
    j["components"][0]["m_CrowdSpawnData"]["m_Density"] = 500 / (0.1 * 3.14159265 * 256);
    j["components"][0]["m_SpawnData"]["m_SpawnCircleDatas"][0]["Radius"] = 13;
  });
  return dir;
}

}  // namespace

static void BM_CrowdPhaseFrame(benchmark::State& state) {
  engine::Application::SetBatchMode(true);  // as the headless runner: nothing is drawn
  fs::path assets = crowdedAssets();
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Random::InitState(1);
  {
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
    double detourBefore = nav.stats().detourSeconds;
    double wall = 0;
    int frames = 0;
    for (auto _ : state) {
      bot.Act();
      auto t0 = std::chrono::steady_clock::now();
      rt.RunFrame(1 / 60.f);
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
    }
    double libraries = physics.stats().bulletSeconds + physics.stats().querySeconds +
                       (nav.stats().detourSeconds - detourBefore);
    state.counters["frame_us"] = 1e6 * wall / frames;
    state.counters["libraries_us"] = 1e6 * libraries / frames;
    state.counters["ours_us"] = 1e6 * (wall - libraries) / frames;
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
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60 * 20; ++i) {
      bot.Act();
      rt.RunFrame(1 / 60.f);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["realtime_factor"] = 20.0 / wall;
  }
}
BENCHMARK(BM_CrowdPhaseSpeed)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
