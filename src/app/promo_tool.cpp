/*
 * Makes promotional material: a clip recorded from the running game, a still banner cut from the
 * middle of a clip, and the embedded clip's text split into files. Recording hands RunWindow a
 * capture callback that feeds the encoder until it holds enough frames. The banner path decodes up
 * to the middle frame, samples a band of it and writes a PNG. Each tool returns an exit status and
 * reports on stderr.
 */
#include "app/promo_tool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The window keeps its copy private (static), so this file has its own.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "ads/video_ad_player_chunks.h"
#include "app/window_game.h"
#include "platform/prefs/prefs_store.h"
#include "platform/video/internal/decoder.h"
#include "platform/video/video_encoder.h"

namespace app {

namespace {
constexpr int k_FramesPerSecond = 30;
// Levels are counted from 1; where the next level is remembered between launches.
constexpr const char* k_LevelKey = "HighScoreLevel";
// A clip of ours decodes in well under a second; a file that gives nothing for this long is not one.
constexpr auto k_DecodeWait = std::chrono::seconds(20);

// The frame halfway through the clip (its last when the length is unknown), or empty with o_Error.
std::vector<uint8_t> middleFrame(const std::string& i_Path, int& o_Width, int& o_Height, std::string& o_Error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(i_Path, ec)) {
    o_Error = "no clip at " + i_Path;
    return {};
  }
  engine::video::internal::Decoder decoder(i_Path, false);
  engine::video::internal::Frame frame, last;
  // One deadline for the whole read, set before the first frame and checked only when no frame is
  // ready.
  const auto until = std::chrono::steady_clock::now() + k_DecodeWait;
  while (true) {
    if (std::string e = decoder.error(); !e.empty()) {
      o_Error = "cannot read the clip " + i_Path + ": " + e;
      return {};
    }
    if (decoder.Peek(frame)) {
      // Kept on each turn, so a clip that ends early or has no known length still leaves its
      // latest frame to use.
      last = frame;
      decoder.Pop();
      const int64_t count = decoder.info().frameCount;
      // With 100 frames, reading stops at the first frame whose index is 50 or more; a count of 0
      // reads on to the end.
      if (count > 0 && frame.index >= count / 2) break;
      continue;
    }
    if (decoder.ended()) break;
    if (std::chrono::steady_clock::now() > until) {
      o_Error = "cannot read the clip " + i_Path + ": no frames after " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(k_DecodeWait).count()) + " s";
      return {};
    }
    // No frame is ready yet but the clip has not ended: yield briefly rather than spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!last.rgba || last.rgba->empty()) {
    o_Error = "cannot read the clip " + i_Path + ": it has no picture";
    return {};
  }
  const engine::video::internal::ClipInfo info = decoder.info();
  o_Width = info.width;
  o_Height = info.height;
  // The sampling in bannerFromFrame indexes the pixels by this width and height, four bytes each,
  // so a mismatch would read outside the buffer.
  if (size_t(o_Width) * size_t(o_Height) * 4 != last.rgba->size()) {
    o_Error = "cannot read the clip " + i_Path + ": its frames do not match its size";
    return {};
  }
  return *last.rgba;
}

// The band across the middle of the frame with the banner's proportions (the full width of a portrait frame),
// sampled bilinearly to the banner's size; opaque.
std::vector<uint8_t> bannerFromFrame(const std::vector<uint8_t>& i_Rgba, int i_Width, int i_Height) {
  // Starts from the full width. Were the banner four times as wide as high, a frame 1080 wide
  // would give a band 270 high.
  double bandW = i_Width, bandH = bandW * k_BannerHeight / k_BannerWidth;
  // A frame too flat for that band gives its full height instead, and the width shrinks to keep
  // the proportions.
  if (bandH > i_Height) bandH = i_Height, bandW = bandH * k_BannerWidth / k_BannerHeight;
  const double x0 = (i_Width - bandW) / 2, y0 = (i_Height - bandH) / 2;
  std::vector<uint8_t> out(size_t(k_BannerWidth) * k_BannerHeight * 4);
  // Clamping repeats the edge pixels, since the sampling below can ask for a neighbour one step
  // outside the frame.
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, i_Width - 1);
    y = std::clamp(y, 0, i_Height - 1);
    return double(i_Rgba[(size_t(y) * i_Width + x) * 4 + c]);
  };
  for (int y = 0; y < k_BannerHeight; ++y)
    for (int x = 0; x < k_BannerWidth; ++x) {
      // Pixel centres of the banner mapped into the band.
      const double sx = x0 + (x + 0.5) * bandW / k_BannerWidth - 0.5,
                   sy = y0 + (y + 0.5) * bandH / k_BannerHeight - 0.5;
      // Floor, not a plain cast, which rounds towards zero: at -0.25 it gives pixel -1 and weight
      // 0.75, where a cast would give pixel 0 and a negative weight.
      const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      const double fx = sx - ix, fy = sy - iy;
      uint8_t* px = &out[(size_t(y) * k_BannerWidth + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const double top = at(ix, iy, c) * (1 - fx) + at(ix + 1, iy, c) * fx;
        const double bottom = at(ix, iy + 1, c) * (1 - fx) + at(ix + 1, iy + 1, c) * fx;
        // Blends the two rows by the vertical weight, then rounds to the nearest value so that the
        // cast does not darken the picture by truncating.
        px[c] = uint8_t(std::clamp(std::lround(top * (1 - fy) + bottom * fy), 0L, 255L));
      }
      px[3] = 255;
    }
  return out;
}
}  // namespace

int MakePromoClip(const Options& o) {
  // Must come before RunWindow, so that the game finds the level already stored. Main opens the
  // preferences of a promo run in a scratch folder, so the player's own progress is untouched. A
  // level of 0 or less stores nothing.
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
  // Rounded to whole frames and never below one: 2.5 seconds at 30 a second is 75 frames.
  const int64_t frames = std::max<int64_t>(1, std::llround(o.promo.seconds * k_FramesPerSecond));
  FrameCapture capture;
  capture.every = 1.0 / k_FramesPerSecond;
  // Returns false both when the encoder fails and when the clip has all its frames; capture.failed
  // tells the two apart after RunWindow returns. The callback refers to the local encoder, error
  // and capture, which all outlive that call.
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
  // A run can end with status 0 before the clip is full. Finish is then not called, so a short
  // clip is not passed off as a whole one.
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

int MakePromoBanner(const Options& o) {
  int w = 0, h = 0;
  std::string error;
  std::vector<uint8_t> frame = middleFrame(o.promo.from, w, h, error);
  // An empty frame is the failure signal, and error then holds the reason.
  if (frame.empty()) {
    std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return 2;
  }
  const std::vector<uint8_t> banner = bannerFromFrame(frame, w, h);
  // Written beside the target and renamed: a failed run keeps the banner that was there.
  const std::string part = o.promo.out + ".part";
  // Four channels with rows packed without padding, which is how bannerFromFrame lays them out.
  if (!stbi_write_png(part.c_str(), k_BannerWidth, k_BannerHeight, 4, banner.data(), k_BannerWidth * 4)) {
    std::error_code ec;
    std::filesystem::remove(part, ec);
    std::fprintf(stderr, "crowdsumo: cannot write %s\n", o.promo.out.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::rename(part, o.promo.out, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    std::fprintf(stderr, "crowdsumo: cannot write %s: %s\n", o.promo.out.c_str(), ec.message().c_str());
    return 1;
  }
  std::fprintf(stderr, "crowdsumo: wrote %s: %dx%d from the middle of %s (%dx%d)\n", o.promo.out.c_str(), k_BannerWidth,
               k_BannerHeight, o.promo.from.c_str(), w, h);
  return 0;
}

int WritePromoChunks(const Options& o) {
  using TovrinSDKSlim::VideoAdPlayerChunks;
  // Empty when the build had no clip to embed, which ends the run before the output folder is
  // created.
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
  // The returned text is the problem itself; an empty one means the pieces were written.
  if (std::string problem = VideoAdPlayerChunks::WriteStringChunks(std::string(text), o.promo.chunkSize, o.promo.out);
      !problem.empty()) {
    std::fprintf(stderr, "crowdsumo: %s\n", problem.c_str());
    return 1;
  }
  const size_t size = size_t(o.promo.chunkSize);
  // Rounds the count up so that a shorter last piece is included: 2500 characters in pieces of
  // 1000 give (2500 + 999) / 1000 = 3.
  std::fprintf(stderr, "crowdsumo: wrote %zu pieces of at most %zu characters (%zu in all) in %s\n",
               (text.size() + size - 1) / size, size, text.size(), o.promo.out.c_str());
  return 0;
}

}  // namespace app
