/*
 * Moves a clip through idle, preparing, prepared and playing on the main thread, taking frames
 * from a decoder that works elsewhere. Prepare creates the decoder, and Update polls it, publishes
 * the first frame and then pops frames as the playback clock reaches their start. Stopping,
 * failing and replaying a finished clip go through release, which resets the state they share.
 * Callbacks run in the middle of these steps, so the decoder may be gone once one returns.
 */
#include "platform/video/video_player.h"

#include <cmath>

#include "platform/canvas/raw_image.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"
#include "platform/video/internal/decoder.h"

namespace engine::video {

namespace {
// currentPixels returns a reference, so the empty case needs an object that outlives the call.
const std::vector<uint8_t> k_NoPixels;

std::string pathOf(const std::string& i_Url) {
  constexpr std::string_view scheme = "file://";
  return i_Url.starts_with(scheme) ? i_Url.substr(scheme.size()) : i_Url;
}

// Any other scheme is an address the player must not fetch (downloads belong to their own component).
bool isFile(const std::string& i_Url) {
  size_t colon = i_Url.find("://");
  return colon == std::string::npos || i_Url.starts_with("file://");
}
}  // namespace

// Constructor and destructor are defined here because unique_ptr needs the full Decoder type to
// delete it, and the header only declares it.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;  // the decoder's destructor joins its worker

void VideoPlayer::SetUrl(std::string i_Url) {
  if (i_Url == m_Url) return;
  Stop();
  m_Url = std::move(i_Url);
}

void VideoPlayer::SetLooping(bool i_Loop) {
  m_Loop = i_Loop;
  if (m_Decoder) m_Decoder->SetLoop(i_Loop);
}

// A frame already taken is handed over at once; otherwise a paused or ended player would leave the
// new image without a picture.
void VideoPlayer::SetTargetImage(canvas::RawImage* i_Image) {
  m_Target = i_Image;
  if (i_Image && m_Pixels) i_Image->SetPixels(m_Width, m_Height, m_Pixels);
}

void VideoPlayer::Prepare() {
  if (m_Decoder) return;  // preparing or prepared already
  m_Error.clear();
  if (m_Url.empty()) return fail("no clip set");
  if (!isFile(m_Url)) return fail("only files play");
  m_Decoder = std::make_unique<internal::Decoder>(pathOf(m_Url), m_Loop);
  m_Preparing = true;
}

void VideoPlayer::Play() {
  // release also clears m_Prepared, so a replay falls into the branch below and opens the file
  // afresh.
  if (m_AtEnd) release();  // played to its end: from the start again
  if (!m_Prepared) {
    m_PlayWhenPrepared = true;
    Prepare();
    return;
  }
  m_Playing = true;
  m_Paused = false;
}

void VideoPlayer::Pause() {
  // During preparation this only withdraws the pending play; preparing itself goes on. m_Paused is
  // set only when a clip was really playing.
  if (!m_Prepared && !m_Preparing) return;
  m_PlayWhenPrepared = false;
  if (m_Playing) m_Paused = true;
  m_Playing = false;
}

void VideoPlayer::Stop() {
  m_PlayWhenPrepared = false;
  release();
}

// Drops the decoder and all playback state but keeps m_Error and the clip's size and rate, so fail
// can set its message before calling this.
void VideoPlayer::release() {
  m_Decoder.reset();
  m_Preparing = m_Prepared = m_Playing = m_Paused = m_AtEnd = false;
  m_Clock = m_LapStart = 0;
  m_Lap = 0;
  m_FrameIndex = -1;
  m_FrameTime = m_FrameEnd = 0;
  m_Pixels.reset();
  if (canvas::RawImage* image = m_Target.Get()) image->Clear();
}

// State is reset before errorReceived runs, so a listener may set another clip and call Prepare,
// which would return early if the old decoder were still held.
void VideoPlayer::fail(const std::string& i_Why) {
  std::string file = pathOf(m_Url);
  m_Error = "video " + (file.empty() ? std::string("(none)") : file) + ": " + i_Why;
  m_PlayWhenPrepared = false;
  release();
  Debug::LogError(m_Error);
  if (errorReceived) errorReceived(*this);
}

// The decoder and the last pixels stay, so the final picture remains until Play or Stop.
void VideoPlayer::finish() {
  m_AtEnd = true;
  m_Playing = false;
  m_Paused = false;
  if (loopPointReached) loopPointReached(*this);
}

const std::vector<uint8_t>& VideoPlayer::currentPixels() const {
  return m_Pixels ? *m_Pixels : k_NoPixels;
}

int64_t VideoPlayer::decodedFrames() const {
  return m_Decoder ? m_Decoder->decodedFrames() : 0;
}

void VideoPlayer::Start() {
  if (m_PlayOnAwake && !m_Url.empty()) Play();
}

void VideoPlayer::Update() {
  if (!m_Decoder) return;
  // Checked ahead of everything else, so a decoding error is reported while preparing, playing or
  // paused.
  if (std::string why = m_Decoder->error(); !why.empty()) return fail(why);
  internal::Frame next;
  auto take = [&](const internal::Frame& f) {
    m_Decoder->Pop();
    if (f.lap != m_Lap) {
      m_Lap = f.lap;
      // The new lap's first frame must start where the old lap's last one ends. With m_FrameEnd
      // 2.0 and a first timestamp of 0.5, m_LapStart is 1.5 and that frame starts at 1.5 + 0.5 =
      // 2.0.
      m_LapStart = m_FrameEnd - m_FirstClipTime;
      if (loopPointReached) loopPointReached(*this);
    }
    m_FrameIndex = f.index;
    m_FrameTime = f.clipTime;
    m_FrameEnd = m_LapStart + f.clipTime + f.duration;
    m_Pixels = f.rgba;
    if (frameReady) frameReady(*this);
  };
  if (m_Preparing) {
    if (!m_Decoder->ready() || !m_Decoder->Peek(next)) return;
    internal::ClipInfo info = m_Decoder->info();
    m_Width = info.width;
    m_Height = info.height;
    m_FrameRate = info.frameRate;
    m_FrameCount = info.frameCount;
    m_Preparing = false;
    m_Prepared = true;
    m_Clock = 0;
    m_FirstClipTime = next.clipTime;
    m_LapStart = -next.clipTime;  // a clip whose first timestamp is not 0 still starts at once
    take(next);
    // The frameReady listener called by take may have stopped the player.
    if (!m_Decoder) return;
    if (canvas::RawImage* image = m_Target.Get()) image->SetPixels(m_Width, m_Height, m_Pixels);
    if (prepareCompleted) prepareCompleted(*this);
    if (m_PlayWhenPrepared) {
      m_PlayWhenPrepared = false;
      Play();
    }
    return;
  }
  if (!m_Playing) return;
  m_Clock += Time::unscaledDeltaTime();
  int64_t shown = m_FrameIndex;
  int shownLap = m_Lap;
  // A frame of the next lap starts where this lap's last frame ends.
  auto startOf = [&](const internal::Frame& f) {
    return (f.lap == m_Lap ? m_LapStart : m_FrameEnd - m_FirstClipTime) + f.clipTime;
  };
  // A listener may stop the player (and let the decoder go) from inside take.
  while (m_Decoder && m_Decoder->Peek(next) && startOf(next) <= m_Clock + 1e-9) take(next);
  if (!m_Decoder) return;
  if (!m_Decoder->Peek(next)) {
    if (m_Decoder->ended()) {
      // The last frame keeps its full duration: starting at 1.96 for 0.04 seconds, it ends the
      // clip at 2.0. The 1e-9 absorbs rounding in the summed times.
      if (m_Clock + 1e-9 >= m_FrameEnd) finish();
    } else if (m_Clock > m_FrameEnd) {
      m_Clock = m_FrameEnd;  // ahead of the decoder: wait on the shown frame
    }
  }
  // However many frames were taken above, the image gets only the last. The lap is compared too,
  // since a new lap can land on the same index.
  if ((m_FrameIndex != shown || m_Lap != shownLap) && m_Pixels)
    if (canvas::RawImage* image = m_Target.Get()) image->SetPixels(m_Width, m_Height, m_Pixels);
}

void VideoPlayer::OnDisable() {
  Stop();
}

void VideoPlayer::OnDestroy() {
  // Letting go of the target first means release finds no image to clear.
  m_Target.Reset();
  release();
}

void VideoPlayer::Reflect(Reflector& r) {
  r.Field("m_Url", m_Url);
  r.Field("m_Loop", m_Loop);
  r.Field("m_PlayOnAwake", m_PlayOnAwake);
  r.Field("m_TargetImage", m_Target);
}

}  // namespace engine::video

ENGINE_REGISTER_COMPONENT(engine::video::VideoPlayer);
