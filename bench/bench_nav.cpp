// Cost of navigation. BM_BuildGround/D builds the mesh of a ground disc D units across (30: the arena; 60 and 120:
// widened grounds), as every level spawn does. BM_CrowdFrame/N is one whole runtime frame (RunFrame of 1/60 s)
// with N agents on the arena's disc (radius 15), each sent to a new random point once a second, staggered over the
// frames as re-targeting collectors are; its counters split the frame's navigation time into Detour's share
// (detour_us: crowd update, queries) and ours (ours_us: syncing objects, arrival, turning, bookkeeping).
// BM_SamplePosition and BM_CalculatePath time single queries on the arena.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"

namespace {

using namespace engine;
using namespace engine::nav;

constexpr float k_Frame = 1.f / 60.f;

NavMeshSurface* makeGround(float diameter) {
  GameObject* go = GameObject::Create("Ground");
  go->transform().SetLocalScale({diameter, 1, diameter});
  return go->AddComponent<NavMeshSurface>();
}

Vector3 randomPoint(float radius) {
  float x, z;
  Random::InsideUnitCircle(x, z);
  const float d = radius * std::sqrt(Random::value());
  return {x * d, 0, z * d};
}

// Sends each agent somewhere new once a second, agent i on frames i * 60 / N apart, from Update as gameplay does.
class Retargeter : public Component {
 public:
  std::vector<NavMeshAgent*> agents;
  uint64_t frame = 0;

 protected:
  void Update() override {
    const size_t n = agents.size();
    for (size_t i = 0; i < n; ++i)
      if ((frame + i * 60 / n) % 60 == 0) agents[i]->SetDestination(randomPoint(13.5f));
    ++frame;
  }
};

void BM_BuildGround(benchmark::State& state) {
  Runtime rt;
  const float diameter = float(state.range(0));
  NavMeshSurface* ground = makeGround(diameter);
  NavSystem& nav = rt.Service<NavSystem>();
  bool wider = false;
  for (auto _ : state) {
    // A ground a hair wider every other build: the system keeps the last mesh it built for the same ground.
    wider = !wider;
    ground->transform().SetLocalScale({diameter + (wider ? 1e-3f : 0.f), 1, diameter});
    benchmark::DoNotOptimize(ground->BuildNavMesh());
  }
  state.counters["polygons"] = nav.PolygonCount();
}
BENCHMARK(BM_BuildGround)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

// The same ground again, as a level after the first spawns it: the mesh is the one built before.
void BM_RebuildSameGround(benchmark::State& state) {
  Runtime rt;
  NavMeshSurface* ground = makeGround(30);
  for (auto _ : state) benchmark::DoNotOptimize(ground->BuildNavMesh());
}
BENCHMARK(BM_RebuildSameGround)->Unit(benchmark::kMicrosecond);

void BM_CrowdFrame(benchmark::State& state) {
  Runtime rt;
  Random::InitState(7);
  makeGround(30);
  const int n = int(state.range(0));
  auto* retargeter = GameObject::Create("Retargeter")->AddComponent<Retargeter>();
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Agent");
    go->transform().SetPosition(randomPoint(13.5f));
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->SetAvoidancePriority(Random::Range(1, 100));
    agent->SetDestination(randomPoint(13.5f));
    retargeter->agents.push_back(agent);
  }
  NavSystem& nav = rt.Service<NavSystem>();
  rt.RunFrames(120);  // past start-up, agents spread out and walking
  nav.ResetStats();
  for (auto _ : state) rt.RunFrame(k_Frame);
  const NavSystem::Stats& s = nav.stats();
  const double frames = double(state.iterations());
  state.counters["nav_us"] = s.navSeconds * 1e6 / frames;
  state.counters["detour_us"] = s.detourSeconds * 1e6 / frames;
  state.counters["ours_us"] = (s.navSeconds - s.detourSeconds) * 1e6 / frames;
  state.counters["detour_share"] = s.navSeconds > 0 ? s.detourSeconds / s.navSeconds : 0;
  state.counters["agents"] = nav.AgentCount();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CrowdFrame)->Arg(15)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_SamplePosition(benchmark::State& state) {
  Runtime rt;
  Random::InitState(7);
  makeGround(30);
  NavSystem& nav = rt.Service<NavSystem>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.SamplePosition(randomPoint(16.f), 2.f));
}
BENCHMARK(BM_SamplePosition)->Unit(benchmark::kNanosecond);

void BM_CalculatePath(benchmark::State& state) {
  Runtime rt;
  Random::InitState(7);
  makeGround(30);
  NavSystem& nav = rt.Service<NavSystem>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.CalculatePath(randomPoint(13.5f), randomPoint(13.5f)));
}
BENCHMARK(BM_CalculatePath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
