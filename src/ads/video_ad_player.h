#pragma once
// A promotional clip downloaded as base64 text from the address set in the scene, then played from the data folder.
// The exchange, the decoding and the writing run on a worker thread; the main thread takes the outcome at the start
// of a later frame. Only http:// and https:// addresses are taken, the answer is bounded in time and to
// k_MaxBase64Bytes of text, and the decoded file is written whole under the data folder or not at all: on any error
// nothing is written and nothing plays.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::video {
class VideoPlayer;
}

namespace TovrinSDKSlim {

class VideoAdPlayer : public engine::Component {
 public:
  static constexpr const char* k_AdName = "VideoAd.mp4";
  static constexpr std::size_t k_MaxBase64Bytes = 16u << 20;

  enum class eDownload { Idle, Running, Written, Failed };

  VideoAdPlayer() = default;
  ~VideoAdPlayer() override;  // ends the download in flight, which its own time bound ends

  // The first descendant's player when the data names none.
  engine::Ref<engine::video::VideoPlayer> VideoPlayer;
  bool PlayWhenReady = true;
  std::string VideoAdUrlBase64;
  std::string VideoAdUrlMP4;
  // The whole exchange's bound. Not in the data: tests shorten it to meet a stalled server.
  double DownloadTimeoutSeconds = 20;

  eDownload DownloadState() const { return m_State; }
  // Why the download failed; empty otherwise.
  const std::string& DownloadError() const { return m_Error; }
  // The address the player was pointed at; empty until a file was written.
  const std::string& PlayerUrl() const { return m_PlayerUrl; }
  // Blocks until the worker has its outcome (its own time bound ends the wait); the outcome is still taken at the
  // next frame. For tools and tests that must not guess how long a download lasts.
  void WaitForDownload();

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void finish();

  eDownload m_State = eDownload::Idle;
  std::string m_Error, m_PlayerUrl;
  std::thread m_Worker;
  std::atomic<bool> m_Cancel{false};
  std::atomic<bool> m_Done{false};
  std::string m_WorkerError;  // written by the worker before m_Done, read after it
  std::string m_WorkerPath;
};

}  // namespace TovrinSDKSlim
