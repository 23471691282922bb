/*
 * Plays one main clip and a list of one-shots through the shared AudioSystem, keeping a Voice
 * record for each. Play and PlayOneShot go through start, which obtains the voice id that later
 * volume changes and stops use. Whether a voice still sounds is worked out from its start time and
 * length, not asked of the mixer.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"

namespace engine::audio {

namespace {
// During teardown the system may be gone or never made; stopping must not make one.
AudioSystem* existingSystem() {
  return Runtime::HasCurrent() ? Runtime::Current().FindService<AudioSystem>() : nullptr;
}
}  // namespace

void AudioSource::SetVolume(float i_Volume) {
  m_Volume = std::clamp(i_Volume, 0.f, 1.f);
  if (AudioSystem* system = existingSystem()) {
    if (m_Main.id) system->SetVolume(m_Main.id, levelOf(m_Main));
    for (const Voice& v : m_OneShots) system->SetVolume(v.id, levelOf(v));
  }
}

void AudioSource::SetMute(bool i_Mute) {
  m_Mute = i_Mute;
  // Sends the levels again: levelOf now gives 0 or the real volume.
  SetVolume(m_Volume);
}

bool AudioSource::sounding(const Voice& i_Voice) const {
  // A one-shot of 0.5 s started at 10 counts as sounding at 10.4 but not at 10.5; a loop counts
  // until it is stopped or replaced.
  return i_Voice.id && (i_Voice.loop || Time::unscaledTime() - i_Voice.start < i_Voice.length);
}

void AudioSource::prune() const {
  std::erase_if(m_OneShots, [this](const Voice& v) { return !sounding(v); });
}

AudioSource::Voice AudioSource::start(const AudioClip& i_Clip, bool i_Loop, bool i_OneShot, float i_Scale) {
  Voice v{0, Time::unscaledTime(), i_Clip.length(), i_Loop, i_Scale};
  v.id = AudioSystem::Current().Start(*this, i_Clip, m_Volume * i_Scale, i_Loop, i_OneShot, m_Mute);
  return v;
}

void AudioSource::Play() {
  AudioClip* c = m_Clip.Get();
  if (!c || !isActiveAndEnabled()) return;
  // Must come before m_Main is overwritten: with its id lost, an old loop could no longer be
  // stopped.
  if (m_Main.id) AudioSystem::Current().Stop(m_Main.id);
  m_Main = start(*c, m_Loop, false, 1.f);
}

void AudioSource::Stop() {
  AudioSystem* system = existingSystem();
  if (system) {
    if (m_Main.id) system->Stop(m_Main.id);
    for (const Voice& v : m_OneShots) system->Stop(v.id);
  }
  m_Main = {};
  m_OneShots.clear();
}

void AudioSource::PlayOneShot(AudioClip* i_Clip, float i_VolumeScale) {
  if (!i_Clip || !isActiveAndEnabled()) return;
  prune();
  // A scale above 1 is kept: volume 0.3 with scale 2 plays at 0.6.
  m_OneShots.push_back(start(*i_Clip, false, true, std::max(0.f, i_VolumeScale)));
}

bool AudioSource::isPlaying() const {
  prune();
  return sounding(m_Main) || !m_OneShots.empty();
}

void AudioSource::OnEnable() {
  if (m_PlayOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Reflect(Reflector& r) {
  ReflectClip(r, "m_Clip", m_Clip);
  r.Field("m_Volume", m_Volume);
  r.Field("m_Mute", m_Mute);
  r.Field("m_Loop", m_Loop);
  r.Field("m_PlayOnAwake", m_PlayOnAwake);
  // Loaded data does not pass through SetVolume, so the range is enforced here.
  if (r.IsReading()) m_Volume = std::clamp(m_Volume, 0.f, 1.f);
}

}  // namespace engine::audio

ENGINE_REGISTER_COMPONENT(engine::audio::AudioSource);
