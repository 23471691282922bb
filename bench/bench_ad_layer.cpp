// The drawn ad layer in the window, over the whole game on its welcome screen: the main thread's cost of a frame
// without an ad and with a 360 x 640 clip (made here, moving pictures) playing as a full-screen ad. Decoding stays on
// the player's worker; the main thread takes finished frames and uploads them. frame_ms is the whole frame (the game,
// the layer, the render phase with the upload; the last benchmark has the layer alone), upload_ms one texture upload, uploads_per_frame below 0.5 would mean
// the worker fell behind a 30 fps clip at 60 frames a second. Needs a display; without a GPU under Xvfb:
//   xvfb-run -a -s '-screen 0 1080x1920x24' build/release/bench/bench_ad_layer
// With --shots DIR it saves instead what the layer looks like at 540 x 960 (an interstitial that may be closed, a
// rewarded ad mid-play, the countdown before an interstitial, the banner) as PNG files and exits.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_layer.h"
#include "ads/ads_interstitial_preview.h"
#include "app/game_setup.h"
#include "platform/canvas/button.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"
#include "platform/services/ad_kit.h"
#include "tests/platform/video/clip_maker.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float k_Dt = 1 / 60.f;

// The clip and a banner image, made once per process and removed at exit; error says what failed.
struct Made {
  fs::path dir = fs::temp_directory_path() / ("bench-ad-layer-" + std::to_string(::getpid()));
  std::string error;
  Made() {
    fs::create_directories(dir);
    error = clip_maker::Write(dir / "clip.mp4", 360, 640, 90, 30, true);
    // A 320 x 50 banner: a dark band with a lighter frame, so its edges show on the screenshot.
    std::vector<unsigned char> rgba(320 * 50 * 4);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 320; ++x) {
        unsigned char* p = &rgba[(y * 320 + x) * 4];
        const bool edge = x < 4 || x >= 316 || y < 4 || y >= 46;
        p[0] = edge ? 250 : 30, p[1] = edge ? 200 : 90, p[2] = edge ? 40 : 160, p[3] = 255;
      }
    if (error.empty() && !stbi_write_png((dir / "banner.png").c_str(), 320, 50, 4, rgba.data(), 320 * 4))
      error = "cannot write the banner image";
  }
  ~Made() { fs::remove_all(dir); }
};
const Made& Files() {
  static Made made;
  return made;
}

struct Playback : engine::services::AdPlayback {
  bool started = false, ended = false;
  std::string failure;
  void Started() override { started = true; }
  void Progress(double) override {}
  void Complete() override {}
  void Clicked() override {}
  void Skipped() override {}
  void Closed() override { ended = true; }
  void Failed(const std::string& why) override {
    failure = why;
    ended = true;
  }
};

engine::services::AdCreative Ad(engine::services::AdFormat i_Format, double i_Duration, double i_Skip) {
  engine::services::AdCreative ad;
  ad.format = i_Format;
  ad.adUnit = "bench";
  ad.placement = "None";
  ad.mediaFile = (Files().dir / "clip.mp4").string();
  ad.durationSeconds = i_Duration;
  ad.skipOffsetSeconds = i_Skip;
  return ad;
}

// The game in its window with the ad layer: the scene's own one if it has it, else one from the template.
struct Game {
  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<engine::render::gl::Window> window;
  std::unique_ptr<engine::render::gl::GLRenderer> renderer;
  TovrinSDKSlim::AdLayer* layer = nullptr;
  std::string error;

  explicit Game(bool i_WithGame = true) {
    if (!Files().error.empty()) {
      error = Files().error;
      return;
    }
    engine::Assets::ClearCache();
    engine::Assets::SetRoot(CROWDSUMO_ASSETS);
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Application::SetBatchMode(false);
    rt = std::make_unique<engine::Runtime>();
    engine::render::gl::GLRenderer::PrepareInBackground();
    engine::render::gl::WindowOptions options;
    options.vsync = false;
    options.ignoreInput = true;
    window = engine::render::gl::Window::Open(options, error);
    if (!window) {
      error = "no window: " + error;
      engine::render::gl::GLRenderer::AbandonPreparation();
      return;
    }
    renderer = std::make_unique<engine::render::gl::GLRenderer>();
    rt->AddSystem(renderer.get());
    try {
      if (i_WithGame) app::LoadGame();
      layer = engine::FindObjectOfType<TovrinSDKSlim::AdLayer>();
      if (!layer)
        layer = engine::Instantiate(engine::Assets::LoadTemplate("templates/AdLayer.json"))
                    ->GetComponent<TovrinSDKSlim::AdLayer>();
    } catch (const engine::LoadError& e) {
      error = std::string("the game did not load: ") + e.what();
      return;
    }
    Frames(30);
  }
  ~Game() {
    if (rt) rt->DestroyAll();
    if (renderer) rt->RemoveSystem(renderer.get());
    renderer.reset();  // before the window, which holds the GL context
    window.reset();
    rt.reset();
    engine::Assets::ClearCache();
  }
  bool ok() const { return error.empty() && layer; }

  // One frame as the game's loop runs it; the sleep leaves the decoder the rest of a 60 fps frame.
  double Frame() {
    window->PumpEvents();
    auto t0 = Clock::now();
    rt->RunFrame(k_Dt);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    window->Swap();
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    return ms;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Presents the ad and runs frames until its first picture is on screen.
  bool Show(const engine::services::AdCreative& i_Ad, Playback& i_Playback) {
    if (!layer->Present(i_Ad, i_Playback)) {
      error = "the layer refused the ad";
      return false;
    }
    for (int i = 0; i < 2000 && !i_Playback.started && !i_Playback.ended; ++i) Frame();
    if (!i_Playback.started) error = "the ad did not start: " + i_Playback.failure;
    return i_Playback.started;
  }
  // A tap on the layer's close button, through the input queue as a player's.
  void TapClose() {
    engine::canvas::RectTransform* rt = layer->m_CloseButton ? layer->m_CloseButton->GetComponent<engine::canvas::RectTransform>() : nullptr;
    if (!rt) return;
    const engine::Vector2 at = engine::canvas::ScreenRectOf(*rt, nullptr).center();
    engine::canvas::Input::InjectPointerDown(at);
    Frame();
    engine::canvas::Input::InjectPointerUp(at);
    Frame();
  }
  // Draws one more frame and saves it before the swap.
  bool Shot(const fs::path& i_File) {
    window->PumpEvents();
    rt->RunFrame(k_Dt);
    std::string why;
    if (!window->SaveScreenshot(i_File.string(), why)) {
      error = i_File.string() + ": " + why;
      return false;
    }
    window->Swap();
    return true;
  }
};

bool haveDisplay(benchmark::State& state) {
  const char* d = std::getenv("DISPLAY");
  if (d && *d) return true;
  state.SkipWithError("no display: run under xvfb-run -a -s '-screen 0 1080x1920x24' bench_ad_layer");
  return false;
}

void measure(benchmark::State& state, Game& game) {
  double frameMs = 0, uploadMs = 0, uploads = 0, quads = 0, frames = 0;
  for (auto _ : state) {
    double ms = game.Frame();
    state.SetIterationTime(ms / 1000.0);
    const auto& f = game.renderer->lastFrame();
    frameMs += ms, uploadMs += f.uploadMs, uploads += f.rawUploads, quads += f.uiQuads, ++frames;
  }
  state.counters["frame_ms"] = frameMs / frames;
  state.counters["upload_ms"] = uploads > 0 ? uploadMs / uploads : 0;
  state.counters["uploads_per_frame"] = uploads / frames;
  state.counters["ui_quads"] = quads / frames;
}

}  // namespace

// The welcome screen over the arena, nothing of the layer shown: what the ad's frames are compared with.
static void BM_GameFrameWithoutAd(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  Game game;
  if (!game.ok()) return state.SkipWithError(game.error.c_str());
  measure(state, game);
}
BENCHMARK(BM_GameFrameWithoutAd)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// The same with a rewarded ad playing a looping clip (an hour long, so it never ends while measured).
static void BM_GameFrameWithAdPlaying(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  Game game;
  Playback playback;
  if (!game.ok() || !game.Show(Ad(engine::services::AdFormat::Rewarded, 3600, -1), playback))
    return state.SkipWithError(game.error.c_str());
  measure(state, game);
  if (playback.ended) state.SkipWithError(("the ad ended while measured: " + playback.failure).c_str());
}
BENCHMARK(BM_GameFrameWithAdPlaying)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// The layer alone in the window, nothing of the game under it: the ad's own share of a frame.
static void BM_AdAloneFrame(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  Game game(false);
  Playback playback;
  if (!game.ok() || !game.Show(Ad(engine::services::AdFormat::Rewarded, 3600, -1), playback))
    return state.SkipWithError(game.error.c_str());
  measure(state, game);
}
BENCHMARK(BM_AdAloneFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

namespace {

int shots(const fs::path& i_Dir) {
  std::error_code ec;
  fs::create_directories(i_Dir, ec);
  Game game;
  auto failed = [&] {
    std::fprintf(stderr, "bench_ad_layer: %s\n", game.error.c_str());
    return 1;
  };
  if (!game.ok()) return failed();
  using engine::services::AdFormat;

  engine::services::AdBanner banner;
  banner.adUnit = "bench";
  banner.imageFile = (Files().dir / "banner.png").string();
  banner.background[0] = 0.1f, banner.background[1] = 0.1f, banner.background[2] = 0.12f, banner.background[3] = 1;
  game.layer->ShowBanner(banner);
  game.Frames(10);
  if (!game.layer->BannerError().empty()) return game.error = game.layer->BannerError(), failed();
  if (!game.Shot(i_Dir / "banner.png")) return failed();

  if (auto* preview = engine::FindObjectOfType<TovrinSDKSlim::AdsInterstitialPreview>()) {
    preview->Show();
    game.Frames(5);
    if (!game.Shot(i_Dir / "preview.png")) return failed();
    game.Frames(150);  // its count runs out
  }

  Playback rewarded;
  if (!game.Show(Ad(AdFormat::Rewarded, 6, -1), rewarded)) return failed();
  game.Frames(60);
  if (!game.Shot(i_Dir / "rewarded.png")) return failed();
  game.Frames(400);
  if (!game.Shot(i_Dir / "rewarded_end.png")) return failed();
  game.TapClose();
  if (!rewarded.ended) return game.error = "the close button did not close the rewarded ad", failed();
  game.layer->HideBanner();

  Playback interstitial;
  if (!game.Show(Ad(AdFormat::Interstitial, 15, 2), interstitial)) return failed();
  game.Frames(150);
  if (!game.Shot(i_Dir / "interstitial.png")) return failed();
  std::printf("bench_ad_layer: shots in %s\n", i_Dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--shots") == 0) return shots(argv[i + 1]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
