// Animation costs: a crowd of walking humanoids (controller, events, poses on six limbs) per frame.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace {

engine::TemplateRef Humanoid() {
  return engine::ParseTemplate(nlohmann::json::parse(R"({
    "name": "Character",
    "components": [ { "type": "Animator", "m_Controller": "anim/Character.json" }, { "type": "HumanoidPose" } ],
    "children": [
      { "name": "Body", "position": [0, 1.0, 0], "children": [
          { "name": "Head", "position": [0, 0.6, 0] },
          { "name": "ArmLeft", "position": [-0.3, 0.45, 0] },
          { "name": "ArmRight", "position": [0.3, 0.45, 0] } ] },
      { "name": "LegLeft", "position": [-0.12, 0.9, 0] },
      { "name": "LegRight", "position": [0.12, 0.9, 0] } ] })"),
                               "bench_humanoid.json");
}

}  // namespace

// One frame of N walking characters: the frame's whole cost divided by N.
static void BM_WalkingCrowd(benchmark::State& state) {
  engine::Runtime rt;
  const int n = int(state.range(0));
  engine::TemplateRef t = Humanoid();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::Instantiate(t, {float(i % 20), 0, float(i / 20)}, {});
    auto* a = go->GetComponent<engine::anim::Animator>();
    a->SetBool("Walk", true);
    a->SetSpeed(0.8f + 0.4f * float(i % 7) / 7.f);  // out of step, as a crowd is
  }
  rt.RunFrames(30);
  for (auto _ : state) rt.RunFrame(1 / 60.f);
  state.counters["ns_per_character"] =
      benchmark::Counter(state.iterations() * double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkingCrowd)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
