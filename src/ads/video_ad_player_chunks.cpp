/*
 * Decodes base64 text held in memory, writes it to the data folder as a video file and has the
 * player prepare it. Start does all of this at once on the calling thread, and Update plays the
 * clip as soon as the player is prepared. The chunk methods are a separate tool: each one hands on
 * to WriteStringChunks, which does the cutting.
 */
#include "ads/video_ad_player_chunks.h"

#include "ads/ad_video.h"
#include "platform/engine/runtime.h"
#include "platform/video/video_player.h"

namespace TovrinSDKSlim {

#ifdef CROWDSUMO_HAS_EMBEDDED_CLIP
std::string_view EmbeddedPromoClipBase64();  // generated at build time from a shipped clip
#else
static std::string_view EmbeddedPromoClipBase64() {
  return {};
}
#endif

void VideoAdPlayerChunks::Start() {
  // The data may carry a clip of its own; otherwise the program's.
  if (base64video.empty()) base64video = EmbeddedBase64();
  std::optional<std::string> bytes = AdVideo::DecodeBase64(base64video);
  if (!bytes) {
    engine::Debug::LogWarning("embedded video ad: not base64 video text");
    return;
  }
  const std::string& dir = engine::Application::persistentDataPath();
  // The player's address is set after the whole file is written, so a failed write leaves
  // PlayerUrl empty and the player untouched.
  if (std::string problem = AdVideo::WriteWhole(dir, k_FileName, *bytes); !problem.empty()) {
    engine::Debug::LogWarning("embedded video ad: " + problem);
    return;
  }
  m_PlayerUrl = "file://" + (std::filesystem::path(dir) / k_FileName).string();
  if (engine::video::VideoPlayer* player = VideoPlayer.Get()) {
    player->SetUrl(m_PlayerUrl);
    player->Prepare();
  }
}

std::string_view VideoAdPlayerChunks::EmbeddedBase64() {
  return EmbeddedPromoClipBase64();
}

// A clip that has ended is no longer playing but may still be prepared, in which case it is
// started again.
void VideoAdPlayerChunks::Update() {
  engine::video::VideoPlayer* player = VideoPlayer.Get();
  if (player && player->isPrepared() && !player->isPlaying()) player->Play();
}

void VideoAdPlayerChunks::OpenPersistentPath() {
  engine::Application::OpenURL("file://" + engine::Application::persistentDataPath());
}

// Start fills an empty base64video with the built-in clip, so a call made after Start cuts that
// text, while an earlier one cuts what the data holds.
std::string VideoAdPlayerChunks::CreateBase64Chunks() {
  return ConvertToStringChunks(base64video, k_ChunkSize);
}

std::string VideoAdPlayerChunks::ConvertToStringChunks(const std::string& i_Base64Video, int i_ChunkSize) {
  return WriteStringChunks(i_Base64Video, i_ChunkSize, engine::Application::persistentDataPath());
}

// With 25000 characters and pieces of 10176 the offsets are 0, 10176 and 20352, giving two full
// pieces and a last one of 4648. Empty text writes no file and counts as success.
std::string VideoAdPlayerChunks::WriteStringChunks(const std::string& i_Base64Video, int i_ChunkSize,
                                                   const std::filesystem::path& i_Dir) {
  // Refused before the cast to size_t: zero would keep the offset at 0 and the loop would never
  // end, and a negative size would become a huge one.
  if (i_ChunkSize <= 0) return "the chunk size must be positive, not " + std::to_string(i_ChunkSize);
  const size_t size = size_t(i_ChunkSize);
  for (size_t i = 0; i * size < i_Base64Video.size(); ++i) {
    const std::string name = "part_" + std::to_string(i) + ".txt";
    // The first failed write stops the run, and the pieces written before it stay in the folder.
    if (std::string problem = AdVideo::WriteWhole(i_Dir, name, std::string_view(i_Base64Video).substr(i * size, size));
        !problem.empty())
      return problem;
  }
  return {};
}

void VideoAdPlayerChunks::Reflect(engine::Reflector& r) {
  r.Field("VideoPlayer", VideoPlayer);
  r.Field("base64video", base64video);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::VideoAdPlayerChunks);
