/*
 * Plays music and effects and keeps the audio sources in line with the stored mute choices. The
 * choices live in the storage manager, not here; changing one through SetMusicMute or SetSFXMute
 * stores it and then updates the sources.
 */
#include "ui/sound_manager_base.h"

#include "core/game_manager_base.h"
#include "core/managers_base.h"
#include "core/storage_manager_base.h"

namespace TovrinSDKSlim::SoundManagerV1 {

namespace {
// Looked up on each call, so no pointer is kept. The current managers object must exist by then;
// its storage may be empty.
StorageManagerBase* storage() {
  return ManagersBase::Current()->Storage.Get();
}
}  // namespace

// Without a storage manager nothing counts as muted, and the setters drop their value.
bool SoundManagerBase::IsMusicMuted() const {
  auto* s = storage();
  return s && s->IsMusicMuted();
}

// Only stores the choice; SetMusicMute is the call that is also heard at once.
void SoundManagerBase::SetIsMusicMuted(bool i_Value) {
  if (auto* s = storage()) s->SetIsMusicMuted(i_Value);
}

bool SoundManagerBase::IsSFXMuted() const {
  auto* s = storage();
  return s && s->IsSFXMuted();
}

void SoundManagerBase::SetIsSFXMuted(bool i_Value) {
  if (auto* s = storage()) s->SetIsSFXMuted(i_Value);
}

void SoundManagerBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  // Brings the sources to the choices saved earlier.
  updateAudioSourcesMuteState();
}

void SoundManagerBase::OnEnable() {
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &SoundManagerBase::OnGameReset);
}

void SoundManagerBase::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

// Sound carries on across a reset: the music bed does not restart with each level.
void SoundManagerBase::OnGameReset() {}

// Both effect sources follow one choice, and a missing source is skipped.
void SoundManagerBase::updateAudioSourcesMuteState() {
  if (auto* music = MusicSource.Get()) music->SetMute(IsMusicMuted());
  const bool sfxMuted = IsSFXMuted();
  if (auto* game = SFXGameAudioSource.Get()) game->SetMute(sfxMuted);
  if (auto* ui = SFXUIAudioSource.Get()) ui->SetMute(sfxMuted);
}

void SoundManagerBase::PlayUIClickSound() {
  if (auto* ui = SFXUIAudioSource.Get()) ui->PlayOneShot(UIClickSFX.Get());
}

void SoundManagerBase::PlaySFX(engine::audio::AudioClip* i_Clip, float i_VolumeScale) {
  // Written this way round so that a NaN scale is turned away along with zero and negative ones.
  if (!(i_VolumeScale > 0)) return;
  if (auto* game = SFXGameAudioSource.Get()) game->PlayOneShot(i_Clip, i_VolumeScale);
}

void SoundManagerBase::PlayMusic(engine::audio::AudioClip* i_Clip) {
  // The clip is set before Play, so the new one is what starts.
  if (auto* music = MusicSource.Get()) music->SetClip(i_Clip);
  PlayMusic();
}

void SoundManagerBase::PlayMusic() {
  if (auto* music = MusicSource.Get()) music->Play();
}

void SoundManagerBase::ToggleMusicMute() {
  SetMusicMute(!IsMusicMuted());
}

void SoundManagerBase::SetMusicMute(bool i_IsMute) {
  // Must come first, because the update reads the stored value back.
  SetIsMusicMuted(i_IsMute);
  updateAudioSourcesMuteState();
}

void SoundManagerBase::ToggleSFXMute() {
  SetSFXMute(!IsSFXMuted());
}

void SoundManagerBase::SetSFXMute(bool i_IsMute) {
  SetIsSFXMuted(i_IsMute);
  updateAudioSourcesMuteState();
}

void SoundManagerBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("MusicSource", MusicSource);
  r.Field("SFXGameAudioSource", SFXGameAudioSource);
  r.Field("SFXUIAudioSource", SFXUIAudioSource);
  engine::audio::ReflectClip(r, "UIClickSFX", UIClickSFX);
}

}  // namespace TovrinSDKSlim::SoundManagerV1
