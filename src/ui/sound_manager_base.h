#pragma once
// Owns the game's three audio players (music, gameplay effects, interface effects), plays clips on them and mutes
// them by the player's two stored choices, which the settings screen changes. The players and clips come from the
// scene.
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {
class SoundManager;
}

namespace TovrinSDKSlim::SoundManagerV1 {

class SoundManagerBase : public Singleton<QB::Game::Managers::SoundManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::SoundManager)
 public:
  engine::Ref<engine::audio::AudioSource> MusicSource;
  engine::Ref<engine::audio::AudioSource> SFXGameAudioSource;
  engine::Ref<engine::audio::AudioSource> SFXUIAudioSource;
  engine::Ref<engine::audio::AudioClip> UIClickSFX;

  // The stored choices, kept by the storage manager; not muted while the registry has no storage.
  bool IsMusicMuted() const;
  void SetIsMusicMuted(bool i_Value);
  bool IsSFXMuted() const;
  void SetIsSFXMuted(bool i_Value);

  virtual void PlayUIClickSound();
  // Nothing when i_VolumeScale is not above 0.
  virtual void PlaySFX(engine::audio::AudioClip* i_Clip, float i_VolumeScale);
  virtual void PlayMusic(engine::audio::AudioClip* i_Clip);
  virtual void PlayMusic();
  virtual void ToggleMusicMute();
  // Stores the choice and applies it to the players at once.
  virtual void SetMusicMute(bool i_IsMute);
  virtual void ToggleSFXMute();
  virtual void SetSFXMute(bool i_IsMute);

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnGameReset();

  void updateAudioSourcesMuteState();

 private:
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::SoundManagerV1
