// Cost of the tween update. One benchmark iteration is one whole runtime frame (RunFrame of 1/60 s) with N tweens
// running, so "Time" is the frame and items_per_second counts tween updates; BM_EmptyFrame is the frame without any.
// BM_ManagerOnly/N times the tween manager's update alone. allocs_per_frame counts heap allocations inside the timed
// frames: the tween update itself must show 0 once running (whole frames also count the runtime's own).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_manager.h"

namespace {
std::atomic<uint64_t> g_Allocations{0};
}

// Counts every allocation of the program. GCC sees malloc and free meet across these replacements and warns of a
// mismatch that is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace engine;
using namespace engine::tween;

constexpr float k_Frame = 1.f / 60.f;

// Runs the timed frames and reports the per-frame allocations and the tween updates.
void runFrames(benchmark::State& state, Runtime& rt, int64_t tweens) {
  for (int i = 0; i < 10; ++i) rt.RunFrame(k_Frame);  // past creation, first starts and the first sweep
  const uint64_t before = g_Allocations.load();
  for (auto _ : state) rt.RunFrame(k_Frame);
  const double frames = double(state.iterations());
  state.counters["allocs_per_frame"] = double(g_Allocations.load() - before) / frames;
  state.counters["tweens"] = double(tweens);
  state.SetItemsProcessed(state.iterations() * tweens);
}

void BM_EmptyFrame(benchmark::State& state) {
  Runtime rt;
  runFrames(state, rt, 0);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// Float tweens forever back and forth, the cheapest kind (getter and setter on a plain value).
void BM_FloatTweens(benchmark::State& state) {
  Runtime rt;
  const int n = int(state.range(0));
  std::vector<float> values(size_t(n), 0.f);
  for (int i = 0; i < n; ++i) {
    float* v = &values[size_t(i)];
    To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * float(i))
        .SetEase(Ease::OutQuad)
        .SetLoops(-1, LoopType::Yoyo)
        .OnUpdate([] {});
  }
  runFrames(state, rt, n);
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_FloatTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same float tweens, with only the tween manager's update timed: the clock is advanced by hand as RunFrame would.
void BM_ManagerOnly(benchmark::State& state) {
  Runtime rt;
  const int n = int(state.range(0));
  std::vector<float> values(size_t(n), 0.f);
  for (int i = 0; i < n; ++i) {
    float* v = &values[size_t(i)];
    To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * float(i)).SetLoops(-1, LoopType::Yoyo);
  }
  TweenManager& manager = rt.Service<TweenManager>();
  TimeState& time = rt.time();
  auto frame = [&] {
    ++time.frameCount;
    time.deltaTime = time.unscaledDeltaTime = k_Frame;
    manager.AfterUpdate();
  };
  for (int i = 0; i < 10; ++i) frame();
  const uint64_t before = g_Allocations.load();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = double(g_Allocations.load() - before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_ManagerOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Moves of transforms: the target check and the transform writes through weak handles on every frame.
void BM_TransformMoves(benchmark::State& state) {
  Runtime rt;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    Transform& t = GameObject::Create("mover")->transform();
    DOMove(t, {float(i), 1.f, 0.f}, 1.f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);
  }
  runFrames(state, rt, n);
}
BENCHMARK(BM_TransformMoves)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Sequences of two tweens and a callback, looping: the timeline walk on top of the tweens.
void BM_Sequences(benchmark::State& state) {
  Runtime rt;
  const int n = int(state.range(0));
  std::vector<float> values(size_t(n), 0.f);
  int calls = 0;
  for (int i = 0; i < n; ++i) {
    float* v = &values[size_t(i)];
    Sequence s = CreateSequence();
    s.Append(To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.3f))
        .AppendCallback([&calls] { ++calls; })
        .Append(To([v] { return *v; }, [v](float x) { *v = x; }, 0.f, 0.3f))
        .SetLoops(-1);
  }
  runFrames(state, rt, n);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_Sequences)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Churn: each frame 100 delayed calls are made and 100 made earlier end and are swept. Creation allocates (the
// state and the callback); this shows what a busy interface costs per frame.
void BM_CreateAndFinish(benchmark::State& state) {
  Runtime rt;
  int fired = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) DelayedCall(0.05f, [&fired] { ++fired; });
    rt.RunFrame(k_Frame);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_CreateAndFinish)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
