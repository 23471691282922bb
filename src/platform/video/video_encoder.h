#pragma once
// Writes RGBA frames as an MP4 clip at a fixed frame rate: H.264 when the installed libavcodec can encode it, MPEG-4
// Part 2 otherwise, so a clip can always be made. The clip is written under a temporary name beside the target and
// renamed into place by Finish, so a run cut short never leaves a half clip where a player would open it.
#include <cstdint>
#include <memory>
#include <string>

namespace engine::video {

struct EncoderOptions {
  int width = 360, height = 640;  // of the clip, even numbers (4:2:0 colour)
  int framesPerSecond = 30;
  int64_t bitRate = 600'000;      // bits per second: a few seconds of play stay well under a megabyte
  bool allowH264 = true;          // false: MPEG-4 Part 2 even when H.264 is there (tests of the fallback)
};

class VideoEncoder {
 public:
  // Null with one line in `error` when the options are unusable or the file cannot be started.
  static std::unique_ptr<VideoEncoder> Open(const std::string& path, const EncoderOptions& options,
                                            std::string& error);
  ~VideoEncoder();  // without a Finish: the temporary file is removed, the target left as it was
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // One frame of `width` x `height` RGBA pixels, rows from the top, `stride` bytes apart; scaled to the clip's size
  // when it differs (a window's drawable may be larger than its points). Shown for 1 / framesPerSecond.
  bool AddFrame(const uint8_t* rgba, int width, int height, int stride, std::string& error);
  // Drains the encoder, closes the container and renames the clip into place.
  bool Finish(std::string& error);

  const char* codecName() const;  // "h264" or "mpeg4"
  int64_t frames() const { return m_Frames; }

 private:
  struct State;
  explicit VideoEncoder(std::unique_ptr<State> state);
  bool drain(std::string& error);

  std::unique_ptr<State> m_State;
  int64_t m_Frames = 0;
};

}  // namespace engine::video
