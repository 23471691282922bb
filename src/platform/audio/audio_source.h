#pragma once
// An audio player on an object: its own clip (music, a loop) started by Play, and any number of one-shots that mix
// over it and over each other. Muting silences without stopping, so an unmuted loop goes on where it is.
//
// Whether a sound still plays is kept on the unscaled clock (audio ignores the time scale, as the device does), so
// isPlaying reads the same in a headless run as in the window.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"

namespace engine::audio {

class AudioSource : public Component {
 public:
  AudioClip* clip() const { return m_Clip.Get(); }
  // A new clip takes effect at the next Play; the one playing goes on.
  void SetClip(AudioClip* i_Clip) { m_Clip = i_Clip; }
  float volume() const { return m_Volume; }
  void SetVolume(float i_Volume);  // 0..1
  bool mute() const { return m_Mute; }
  void SetMute(bool i_Mute);
  bool loop() const { return m_Loop; }
  void SetLoop(bool i_Loop) { m_Loop = i_Loop; }  // read at the next Play
  bool playOnAwake() const { return m_PlayOnAwake; }
  void SetPlayOnAwake(bool i_Value) { m_PlayOnAwake = i_Value; }

  // Starts the source's clip from its beginning, restarting it if it plays; nothing without a clip, or while the
  // source is not active and enabled.
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Plays a clip once over whatever plays, at volume × i_VolumeScale; nothing without a clip or while inactive.
  void PlayOneShot(AudioClip* i_Clip, float i_VolumeScale = 1.f);
  // The clip or a one-shot is still sounding (muted counts as sounding).
  bool isPlaying() const;

  void Reflect(Reflector& r) override;

 protected:
  // Plays on every enable when playOnAwake is set, so music starts again with its object.
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Voice {
    uint64_t id = 0;
    double start = 0;  // unscaled seconds
    double length = 0;
    bool loop = false;
    float scale = 1;
  };
  bool sounding(const Voice& i_Voice) const;
  float levelOf(const Voice& i_Voice) const { return m_Mute ? 0.f : m_Volume * i_Voice.scale; }
  void prune() const;
  Voice start(const AudioClip& i_Clip, bool i_Loop, bool i_OneShot, float i_Scale);

  Ref<AudioClip> m_Clip;
  float m_Volume = 1;
  bool m_Mute = false;
  bool m_Loop = false;
  bool m_PlayOnAwake = true;
  Voice m_Main;  // id 0: none
  mutable std::vector<Voice> m_OneShots;
};

}  // namespace engine::audio
