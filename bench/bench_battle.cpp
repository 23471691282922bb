// The battle: one frame with 15 balls on the game's own templates, and whole levels played headless by the smart bot
// in game seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "bench/crowded_assets.h"
#include "core/game_manager.h"
#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"

namespace fs = std::filesystem;
using QB::Game::Managers::GameManager;
using QB::Game::Objects::Arena;
using TovrinSDKSlim::GameManagerV1::eGameState;

namespace {

// The arena's list may hold empty entries and dead balls, so its size is not the number still
// fighting. The null check has to come first.
int liveBalls(const Arena& arena) {
  int n = 0;
  for (const auto& b : arena.Balls())
    if (b && !b->IsDie()) ++n;
  return n;
}

}  // namespace

static void BM_BattleFrame15(benchmark::State& state) {
  fs::path assets = bench::CrowdedAssets("bench_battle", false);
  // Emptied before the root changes, so that nothing cached by an earlier benchmark in this
  // process stands in for the files of this folder.
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(assets);
  engine::prefs::PlayerPrefs::UseInMemory();
  // A fixed seed starts each run from the same random sequence.
  engine::Random::InitState(1);
  {
    // The runtime lives in its own block so that it is gone before the cache is cleared and the
    // asset folder deleted.
    engine::Runtime rt;
    engine::LoadScene("scenes/Game.json");
    rt.RunFrames(3);
    GameManager::Instance()->StartGame();
    rt.RunFrames(30);
    Arena* arena = Arena::Instance();
    arena->PickupAllCrowd();  // straight to the battle
    // Waits for 15 entries, but for no more than 600 frames, which is 10 game seconds. If the
    // limit is hit the benchmark goes on with fewer; balls_spawned shows it.
    for (int i = 0; i < 600 && int(arena->Balls().size()) < 15; ++i) rt.RunFrame(1 / 60.f);
    app::Bot bot(app::Bot::Kind::Smart);
    for (int i = 0; i < 60; ++i) {  // everyone has landed and is moving
      bot.Act();
      rt.RunFrame(1 / 60.f);
    }
    auto& physics = rt.Service<engine::physics::PhysicsWorld>();
    // Drops the physics time of loading and warming up, so that bullet_us covers the same frames
    // as frame_us.
    physics.ResetStats();
    double wall = 0;
    int frames = 0, balls = 0;
    for (auto _ : state) {
      bot.Act();
      // The clock starts after the bot has acted, so frame_us leaves the bot out, while the
      // benchmark's own time column includes it.
      auto t0 = std::chrono::steady_clock::now();
      rt.RunFrame(1 / 60.f);
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
      // Summed over the frames and divided later: balls_alive is an average, and falls below
      // balls_spawned as balls die.
      balls += liveBalls(*arena);
    }
    // Seconds in all to microseconds per frame: 0.24 s over 120 frames gives 2000.
    state.counters["frame_us"] = 1e6 * wall / frames;
    state.counters["bullet_us"] = 1e6 * physics.stats().bulletSeconds / frames;
    state.counters["balls_alive"] = double(balls) / frames;
    state.counters["balls_spawned"] = double(arena->Balls().size());
  }
  engine::Assets::ClearCache();
  fs::remove_all(assets);
}
// 2 game seconds: long enough to be steady, short enough that few balls have fallen.
BENCHMARK(BM_BattleFrame15)->Unit(benchmark::kMicrosecond)->Iterations(120);

// Whole levels as the headless runner plays them, on the shipped data.
static void BM_WholeLevelSpeed(benchmark::State& state) {
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(CROWDSUMO_ASSETS);
  engine::prefs::PlayerPrefs::UseInMemory();
  for (auto _ : state) {
    engine::Random::InitState(11);
    engine::Runtime rt;
    engine::LoadScene("scenes/Game.json");
    app::Bot bot(app::Bot::Kind::Smart);
    double game = 0, wall = 0;
    int levels = 0;
    // The levels follow one another in the same runtime, with the same bot, so each starts from
    // what ResetGame left behind.
    for (int level = 0; level < int(state.range(0)); ++level) {
      rt.RunFrames(3);
      GameManager* gm = GameManager::Instance();
      gm->StartGame();
      double start = engine::Time::time();
      auto t0 = std::chrono::steady_clock::now();
      // A level ends when the state leaves Playing, or after 300 game seconds so that a stalled
      // one cannot hang the run. A level cut off this way still counts in both averages.
      while (gm->GameState == eGameState::Playing && engine::Time::time() - start < 300) {
        bot.Act();
        rt.RunFrame(1 / 60.f);
      }
      // Includes the bot's work, unlike frame_us above, but not the scene load, the start or the
      // reset.
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      game += engine::Time::time() - start;
      ++levels;
      bot.Release();
      gm->ResetGame();
      rt.RunFrame(1 / 60.f);
    }
    // Game seconds per wall second: 400 played in 2 gives 200.
    state.counters["realtime_factor"] = game / wall;
    state.counters["game_seconds_per_level"] = game / levels;
  }
}
BENCHMARK(BM_WholeLevelSpeed)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
