#include "app/promo_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ads/video_ad_player_chunks.h"
#include "app/window_game.h"
#include "platform/prefs/prefs_store.h"
#include "platform/video/video_encoder.h"

namespace app {

namespace {
constexpr int k_FramesPerSecond = 30;
// Levels are counted from 1; where the next level is remembered between launches.
constexpr const char* k_LevelKey = "HighScoreLevel";
}  // namespace

int MakePromoClip(const Options& o) {
  if (o.promo.level > 0) engine::prefs::PlayerPrefs::SetInt(k_LevelKey, o.promo.level);
  engine::video::EncoderOptions eo;
  eo.width = o.width;
  eo.height = o.height;
  eo.framesPerSecond = k_FramesPerSecond;
  std::string error;
  std::unique_ptr<engine::video::VideoEncoder> encoder = engine::video::VideoEncoder::Open(o.promo.out, eo, error);
  if (!encoder) {
    std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return 1;
  }
  const int64_t frames = std::max<int64_t>(1, std::llround(o.promo.seconds * k_FramesPerSecond));
  FrameCapture capture;
  capture.every = 1.0 / k_FramesPerSecond;
  capture.take = [&](const uint8_t* rgba, int w, int h) {
    if (!encoder->AddFrame(rgba, w, h, w * 4, error)) {
      capture.failed = true;
      return false;
    }
    return encoder->frames() < frames;
  };
  int status = RunWindow(o, &capture);
  if (status != 0 && !capture.failed) return status;  // no window, or the game stopped: the encoder removes its file
  if (capture.failed) {
    if (!error.empty()) std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return 1;
  }
  if (encoder->frames() < frames) {
    std::fprintf(stderr, "crowdsumo: the game ended after %lld of %lld frames; no clip written\n",
                 (long long)encoder->frames(), (long long)frames);
    return 1;
  }
  if (!encoder->Finish(error)) {
    std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "crowdsumo: wrote %s: %lld frames of %dx%d at %d a second, %s\n", o.promo.out.c_str(),
               (long long)encoder->frames(), o.width, o.height, k_FramesPerSecond, encoder->codecName());
  return 0;
}

int WritePromoChunks(const Options& o) {
  using TovrinSDKSlim::VideoAdPlayerChunks;
  std::string_view text = VideoAdPlayerChunks::EmbeddedBase64();
  if (text.empty()) {
    std::fprintf(stderr,
                 "crowdsumo: this program was built without a clip to carry (the build embeds the first clip of "
                 "assets/promo)\n");
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(o.promo.out, ec);
  if (ec) {
    std::fprintf(stderr, "crowdsumo: cannot create %s: %s\n", o.promo.out.c_str(), ec.message().c_str());
    return 1;
  }
  if (std::string problem = VideoAdPlayerChunks::WriteStringChunks(std::string(text), o.promo.chunkSize, o.promo.out);
      !problem.empty()) {
    std::fprintf(stderr, "crowdsumo: %s\n", problem.c_str());
    return 1;
  }
  const size_t size = size_t(o.promo.chunkSize);
  std::fprintf(stderr, "crowdsumo: wrote %zu pieces of at most %zu characters (%zu in all) in %s\n",
               (text.size() + size - 1) / size, size, text.size(), o.promo.out.c_str());
  return 0;
}

}  // namespace app
