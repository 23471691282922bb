/*
 * Fetches a clip as base64 text, writes it decoded to the data folder and points a video player at
 * the file. Start checks the address and launches the worker, the worker leaves its result in
 * m_WorkerError and m_WorkerPath and then sets m_Done, and Update sees the flag and lets finish
 * take the result on the main thread. Both teardown paths cancel and join, because the worker uses
 * members of this object.
 */
#include "ads/video_ad_player.h"

#include "ads/ad_video.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/services/http.h"
#include "platform/video/video_player.h"

namespace TovrinSDKSlim {

namespace {
bool webAddress(const std::string& i_Url) {
  return i_Url.starts_with("http://") || i_Url.starts_with("https://");
}

engine::GameObject* firstChild(engine::Transform& i_Transform) {
  return i_Transform.childCount() > 0 ? &i_Transform.GetChild(0)->gameObject() : nullptr;
}
}  // namespace

void VideoAdPlayer::Awake() {
  // Hidden until its clip is ready, so the search looks among inactive objects too.
  if (!VideoPlayer) VideoPlayer = GetComponentInChildren<engine::video::VideoPlayer>(/*includeInactive=*/true);
}

void VideoAdPlayer::Start() {
  std::string problem;
  if (!webAddress(VideoAdUrlBase64))
    problem = "not an http:// or https:// address: \"" + VideoAdUrlBase64 + "\"";
  else if (std::string bad = engine::services::CheckAddress(VideoAdUrlBase64); !bad.empty())
    problem = bad;
  else if (engine::Application::persistentDataPath().empty())
    problem = "no data folder";
  // A refused address or a missing folder ends here, before any thread exists, so Update never
  // finds the state Running.
  if (!problem.empty()) {
    m_State = eDownload::Failed;
    m_Error = problem;
    engine::Debug::LogWarning("video ad: " + problem);
    return;
  }
  m_State = eDownload::Running;
  engine::services::HttpRequest request;
  request.url = VideoAdUrlBase64;
  request.timeoutSeconds = DownloadTimeoutSeconds;
  request.maxResponseBytes = k_MaxBase64Bytes;
  // The request holds a pointer to this member, which must therefore stay alive until the worker
  // has been joined.
  request.cancel = &m_Cancel;
  // Copied on the main thread and moved into the worker, which then needs no call to Application.
  std::filesystem::path dir = engine::Application::persistentDataPath();
  m_Worker = std::thread([this, request = std::move(request), dir = std::move(dir)] {
    engine::services::HttpResponse answer = engine::services::HttpSend(request);
    std::string problem;
    if (!answer.error.empty())
      problem = answer.error;
    else if (!answer.Ok())
      problem = "HTTP status " + std::to_string(answer.status);
    std::optional<std::string> bytes;
    if (problem.empty() && !(bytes = AdVideo::DecodeBase64(answer.body))) problem = "the answer is not base64 video";
    // Checked once more after decoding, so a component on its way out leaves no new file behind.
    if (problem.empty() && m_Cancel) problem = "cancelled";
    if (problem.empty()) problem = AdVideo::WriteWhole(dir, k_AdName, *bytes);
    m_WorkerError = problem;
    if (problem.empty()) m_WorkerPath = (dir / k_AdName).string();
    // Must stay the last step: the release store pairs with the acquire load in Update and makes
    // the two strings written above visible there.
    m_Done.store(true, std::memory_order_release);
  });
}

void VideoAdPlayer::WaitForDownload() {
  if (m_Worker.joinable()) m_Worker.join();
}

// Joins first, which is brief since m_Done is the worker's last act, then moves the state on from
// Running so that the outcome is taken once.
void VideoAdPlayer::finish() {
  WaitForDownload();
  m_Done = false;
  if (!m_WorkerError.empty()) {
    m_State = eDownload::Failed;
    m_Error = m_WorkerError;
    engine::Debug::LogWarning("video ad from " + VideoAdUrlBase64 + ": " + m_Error);
    return;
  }
  m_State = eDownload::Written;
  m_PlayerUrl = "file://" + m_WorkerPath;
  if (engine::video::VideoPlayer* player = VideoPlayer.Get()) {
    player->SetUrl(m_PlayerUrl);
    player->Prepare();
  }
}

void VideoAdPlayer::Update() {
  if (m_State == eDownload::Running && m_Done.load(std::memory_order_acquire)) finish();
  engine::video::VideoPlayer* player = VideoPlayer.Get();
  // Nothing remembers that the clip has played: a prepared player that has stopped is started
  // again on the next frame while PlayWhenReady holds.
  if (!PlayWhenReady || !player || !player->isPrepared() || player->isPlaying()) return;
  if (engine::GameObject* child = firstChild(transform())) child->SetActive(true);
  player->Play();
}

// Destroying a std::thread that is still joinable ends the program, so the join is repeated here
// for an object whose OnDestroy did not run. After an earlier join it does nothing.
VideoAdPlayer::~VideoAdPlayer() {
  m_Cancel = true;
  WaitForDownload();
}

void VideoAdPlayer::OnDestroy() {
  m_Cancel = true;
  WaitForDownload();
}

void VideoAdPlayer::Reflect(engine::Reflector& r) {
  r.Field("VideoPlayer", VideoPlayer);
  r.Field("PlayWhenReady", PlayWhenReady);
  r.Field("VideoAdUrlBase64", VideoAdUrlBase64);
  r.Field("VideoAdUrlMP4", VideoAdUrlMP4);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::VideoAdPlayer);
