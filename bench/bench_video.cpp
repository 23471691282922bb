// The video player's costs on a 360 x 640 clip (portrait, the promotion window's size) made by the benchmark itself:
// (a) decoding and converting to RGBA on one thread, as the player's worker does; (b) the main thread's share while
// a looping clip plays into a raw image in the window: taking frames and uploading them to the texture. (b) needs a
// display; without a GPU run it under Xvfb (Mesa's llvmpipe, so the upload is a memory copy):
//   xvfb-run -a -s '-screen 0 1080x1920x24' build/release/bench/bench_video
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/canvas/canvas.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"
#include "platform/video/internal/decoder.h"
#include "platform/video/video_player.h"
#include "tests/platform/video/clip_maker.h"

namespace fs = std::filesystem;

namespace {

constexpr int k_Width = 360, k_Height = 640, k_Frames = 90;

// The clip, made once per process (moving pictures, see clip_maker.h) and removed at exit; error says what failed.
struct Made {
  fs::path dir = fs::temp_directory_path() / ("bench-video-" + std::to_string(::getpid()));
  std::string error;
  Made() {
    fs::create_directories(dir);
    error = clip_maker::Write(dir / "clip.mp4", k_Width, k_Height, k_Frames, 30, true);
  }
  ~Made() { fs::remove_all(dir); }
};
const Made& Clip() {
  static Made made;
  return made;
}
fs::path ClipFile() { return Clip().dir / "clip.mp4"; }

}  // namespace

static void BM_DecodeClip360x640(benchmark::State& state) {
  if (!Clip().error.empty()) return state.SkipWithError(Clip().error.c_str());
  std::string error;
  int64_t frames = 0;
  for (auto _ : state) {
    int64_t n = engine::video::internal::Decoder::DecodeAll(ClipFile().string(), error);
    if (n < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    frames += n;
  }
  state.SetItemsProcessed(frames);
  state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeClip360x640)->Unit(benchmark::kMillisecond);

// One frame of 1/30 s while the clip loops: each frame takes one new picture from the worker and uploads it.
// frame_ms is the whole main-thread frame (the runtime, the player's Update, the render phase with the upload);
// upload_ms is the texture upload alone; uploads_per_frame below 1 means the worker fell behind.
static void BM_PlayingFrameWindow(benchmark::State& state) {
  if (!Clip().error.empty()) return state.SkipWithError(Clip().error.c_str());
  engine::Assets::ClearCache();
  engine::Assets::SetRoot(CROWDSUMO_ASSETS);
  engine::Application::SetBatchMode(false);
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
    auto renderer = std::make_unique<engine::render::gl::GLRenderer>();
    rt.AddSystem(renderer.get());
    engine::GameObject* root = engine::canvas::CreateRectObject("Canvas");
    root->AddComponent<engine::canvas::Canvas>();
    engine::GameObject* go = engine::canvas::CreateRectObject("Video", &root->transform());
    go->GetComponent<engine::canvas::RectTransform>()->SetSizeDelta({float(k_Width), float(k_Height)});
    auto* image = go->AddComponent<engine::canvas::RawImage>();
    auto* player = go->AddComponent<engine::video::VideoPlayer>();
    player->SetUrl(ClipFile().string());
    player->SetLooping(true);
    player->SetTargetImage(image);
    player->Play();
    for (int i = 0; i < 2000 && !player->isPlaying() && player->error().empty(); ++i) {
      rt.RunFrame(1.f / 30.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!player->isPlaying()) {
      state.SkipWithError(("not playing: " + player->error()).c_str());
    } else {
      double frameMs = 0, uploadMs = 0, uploads = 0, frames = 0;
      for (auto _ : state) {
        window->PumpEvents();
        auto t0 = std::chrono::steady_clock::now();
        rt.RunFrame(1.f / 30.f);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        window->Swap();
        const auto& f = renderer->lastFrame();
        frameMs += ms, uploadMs += f.uploadMs, uploads += f.rawUploads, ++frames;
        // Gives the worker the rest of a 30 fps frame, as the game's frame pacing would.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      state.counters["frame_ms"] = frameMs / frames;
      state.counters["upload_ms"] = uploads > 0 ? uploadMs / uploads : 0;
      state.counters["uploads_per_frame"] = uploads / frames;
    }
    rt.DestroyAll();
    rt.RemoveSystem(renderer.get());
    renderer.reset();  // before the window, which holds the GL context
  }
  engine::Assets::ClearCache();
}
BENCHMARK(BM_PlayingFrameWindow)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
