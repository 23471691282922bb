// Runtime costs: the frame loop per active component, and building and tearing down a large template.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace {

struct Spinner : engine::Component {
  float angle = 0;
  void Reflect(engine::Reflector& r) override { r.Field("angle", angle); }
  void Update() override { angle += engine::Time::deltaTime(); }
};

}  // namespace

ENGINE_REGISTER_COMPONENT(Spinner);

// One frame with N active components, each with a trivial Update: the loop's own overhead per component.
static void BM_FrameLoop(benchmark::State& state) {
  engine::Runtime rt;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) engine::GameObject::Create("o")->AddComponent<Spinner>();
  rt.RunFrame(1 / 60.f);
  for (auto _ : state) rt.RunFrame(1 / 60.f);
  state.counters["ns_per_component"] = benchmark::Counter(
      state.iterations() * double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A template of 500 objects (a root with 25 groups of 19 children, each with a component): instantiate it, run a
// frame so everything starts, then destroy it at the end of the next frame.
static void BM_InstantiateDestroy500(benchmark::State& state) {
  engine::Runtime rt;
  nlohmann::json root = {{"name", "Root"}, {"children", nlohmann::json::array()}};
  int count = 1;
  for (int g = 0; g < 25; ++g) {
    nlohmann::json group = {{"name", "G" + std::to_string(g)},
                            {"components", {{{"type", "Spinner"}, {"angle", 1.5}}}},
                            {"children", nlohmann::json::array()}};
    ++count;
    for (int c = 0; c < 18 + (g == 0 ? 1 : 0) && count < 500; ++c, ++count) {
      group["children"].push_back({{"name", "C" + std::to_string(c)},
                                   {"position", {c, 0, g}},
                                   {"components", {{{"type", "Spinner"}}}}});
    }
    root["children"].push_back(group);
  }
  engine::TemplateRef t = engine::ParseTemplate(root, "bench.json");
  state.counters["objects"] = double(t->ObjectCount());
  for (auto _ : state) {
    engine::GameObject* go = engine::Instantiate(t);
    rt.RunFrame(1 / 60.f);
    engine::Destroy(go);
    rt.RunFrame(1 / 60.f);
  }
}
BENCHMARK(BM_InstantiateDestroy500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
