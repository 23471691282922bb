#include "ads/ads_utils.h"

#include <utility>
#include <vector>

#include "ads/main_thread_dispatcher.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"

namespace TovrinSDKSlim::Utils {

namespace {
// Handles: a remembered source may be destroyed (a level reset) before the ad closes.
std::vector<engine::Ref<engine::audio::AudioSource>>& muted() {
  static std::vector<engine::Ref<engine::audio::AudioSource>> s_Muted;
  return s_Muted;
}
}  // namespace

void MuteAllAudioSources() {
  std::vector<engine::Ref<engine::audio::AudioSource>> playing;
  for (engine::audio::AudioSource* source : engine::FindObjectsOfType<engine::audio::AudioSource>()) {
    if (!source->isPlaying() || source->mute()) continue;
    source->SetMute(true);
    playing.emplace_back(source);
  }
  muted() = std::move(playing);
}

void UnMuteAllAudioSources() {
  std::vector<engine::Ref<engine::audio::AudioSource>> list = std::move(muted());
  muted().clear();
  for (const auto& source : list)
    if (source) source->SetMute(false);
}

void PostToMainThread(std::function<void()> i_Action, float i_DelaySeconds) {
  if (MainThreadDispatcher* dispatcher = MainThreadDispatcher::Instance()) {
    dispatcher->Enqueue(std::move(i_Action), i_DelaySeconds);
    return;
  }
  // Logged from whichever thread posted; the log writes one whole line.
  engine::Debug::LogWarning("ads: no main-thread dispatcher, an ad notification was dropped");
}

}  // namespace TovrinSDKSlim::Utils
