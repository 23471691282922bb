// Canvas costs: the layout pass every frame, and finding what the pointer is over, for an interface of N images.
#include <benchmark/benchmark.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_scaler.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"

namespace {

using namespace engine;
using namespace engine::canvas;

// A full-screen canvas holding panels of 10 images each, N images in all, on the default 540 x 960 screen.
void BuildInterface(int n) {
  GameObject* root = CreateRectObject("Canvas");
  root->AddComponent<Canvas>();
  root->AddComponent<CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
  RectTransform* panel = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 0) {
      panel = CreateRectObject("Panel", &root->transform())->GetComponent<RectTransform>();
      panel->SetAnchors({0, 0}, {1, 1});
      panel->SetSizeDelta({-float(i % 50), -float(i % 50)});
    }
    RectTransform* r = CreateRectObject("Image", &panel->transform())->GetComponent<RectTransform>();
    r->SetAnchoredPosition({float(i % 9) * 100 - 400, float(i % 17) * 100 - 800});
    r->SetSizeDelta({90, 90});
    r->gameObject().AddComponent<Image>();
  }
}

}  // namespace

// A frame with no input: the canvases' layout pass at its start.
static void BM_CanvasFrame(benchmark::State& state) {
  Runtime rt;
  BuildInterface(int(state.range(0)));
  rt.RunFrame(1 / 60.f);
  for (auto _ : state) rt.RunFrame(1 / 60.f);
  state.counters["ns_per_image"] = benchmark::Counter(state.iterations() * double(state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CanvasFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

// Everything under one point, topmost first.
static void BM_RaycastAll(benchmark::State& state) {
  Runtime rt;
  BuildInterface(int(state.range(0)));
  rt.RunFrame(1 / 60.f);
  EventSystem& events = EventSystem::current();
  for (auto _ : state) benchmark::DoNotOptimize(events.RaycastAll({270, 480}));
}
BENCHMARK(BM_RaycastAll)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
