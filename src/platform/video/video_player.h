#pragma once
// VideoPlayer: plays a clip from a file (a path or a file:// address) into a RawImage of a canvas.
//
// Prepare opens and decodes on a worker thread; the player is prepared once the first frame is decoded, which
// prepareCompleted reports from the main thread's Update. Play before that plays as soon as it is prepared. The
// clock runs on unscaled time, so a paused or slowed game does not slow a clip. When the decoder falls behind the
// clock, the picture holds on its frame and the clock waits for the next one rather than skipping frames that were
// never decoded; a frame whose time has passed by the next Update is taken without being shown.
//
// Clips are muted: no audio stream is ever decoded.
//
// A damaged, truncated or unsupported file fails the prepare: errorReceived, one line on the engine's log naming the
// file, and the player stays stopped. Nothing here blocks the frame: the main thread only takes finished frames.
// Headless the frames are decoded all the same (tests read currentPixels()); the RawImage gets each shown frame's
// buffer without a copy, and only the window's renderer uploads it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace engine::canvas {
class RawImage;
}

namespace engine::video {

namespace internal {
class Decoder;
}

class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // A file path or a file:// address. A new address stops what plays.
  const std::string& url() const { return m_Url; }
  void SetUrl(std::string i_Url);
  bool isLooping() const { return m_Loop; }
  void SetLooping(bool i_Loop);
  bool playOnAwake() const { return m_PlayOnAwake; }
  void SetPlayOnAwake(bool i_Value) { m_PlayOnAwake = i_Value; }
  canvas::RawImage* targetImage() const { return m_Target.Get(); }
  void SetTargetImage(canvas::RawImage* i_Image);

  void Prepare();
  bool isPrepared() const { return m_Prepared; }
  void Play();
  void Pause();
  // Back to the start and lets the file go; the next Play prepares again.
  void Stop();
  bool isPlaying() const { return m_Playing; }
  bool isPaused() const { return m_Paused; }

  // The file could not be played: "video <file>: <reason>"; empty otherwise.
  const std::string& error() const { return m_Error; }

  // The shown frame: its index in the clip (-1: none yet), its time in seconds from the clip's start, its pixels.
  int64_t frame() const { return m_FrameIndex; }
  double time() const { return m_FrameTime; }
  int width() const { return m_Width; }
  int height() const { return m_Height; }
  double frameRate() const { return m_FrameRate; }
  // The clip's frames as its container states them (0 when it does not).
  int64_t frameCount() const { return m_FrameCount; }
  // RGBA, width × height × 4 bytes, rows from the top; empty before the first frame.
  const std::vector<uint8_t>& currentPixels() const;
  // Frames the worker decoded since the last prepare, every lap counted.
  int64_t decodedFrames() const;

  std::function<void(VideoPlayer&)> prepareCompleted;
  std::function<void(VideoPlayer&)> errorReceived;
  // Each time the clip reaches its end: once per lap when looping, else once as it stops.
  std::function<void(VideoPlayer&)> loopPointReached;
  // Each frame taken from the worker, shown or passed over (frame() is its index).
  std::function<void(VideoPlayer&)> frameReady;

  void Reflect(Reflector& r) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void release();
  void fail(const std::string& i_Why);
  void finish();

  std::string m_Url;
  bool m_Loop = false;
  bool m_PlayOnAwake = false;
  Ref<canvas::RawImage> m_Target;

  std::unique_ptr<internal::Decoder> m_Decoder;
  bool m_Preparing = false, m_Prepared = false, m_Playing = false, m_Paused = false, m_PlayWhenPrepared = false;
  bool m_AtEnd = false;
  std::string m_Error;
  double m_Clock = 0;  // seconds of playback since the first frame, across laps
  double m_LapStart = 0;  // clock time at which the shown lap's clip time 0 falls
  double m_FirstClipTime = 0;
  int m_Lap = 0;
  int64_t m_FrameIndex = -1;
  double m_FrameTime = 0, m_FrameEnd = 0;
  int m_Width = 0, m_Height = 0;
  double m_FrameRate = 0;
  int64_t m_FrameCount = 0;
  std::shared_ptr<const std::vector<uint8_t>> m_Pixels;
};

}  // namespace engine::video
