#pragma once
// The mixer behind every AudioSource: SDL2_mixer, opened on the first play. Unless the program asked for the real
// device (the window does), it opens SDL's "dummy" driver, which mixes in real time and outputs nothing, so tests and
// headless runs need no sound card; when the real device cannot be opened it falls back to the dummy one.
//
// Every play is also kept in a short list (what, on which source, when, how loud, muted or not), so tests read what a
// player would have heard without listening to the mixer's thread.
//
// One per runtime (AudioSystem::Current()): the device closes with the runtime. SDL_mixer has one mixer per process,
// so only one runtime at a time should play.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"

namespace engine::audio {

class AudioClip;
class AudioSource;

struct AudioPlay {
  uint64_t voice = 0;  // for asking the mixer about it (IsMixing, MixerVolume)
  Ref<AudioSource> source;
  std::string sourceName;  // its object's name, still readable once the source is gone
  std::string clip;        // the clip's recipe path
  float volume = 1;        // the source's volume times the one-shot's scale, 0..1
  bool oneShot = false;
  bool loop = false;
  bool muted = false;
  double time = 0;  // unscaled seconds, the clock that audio follows
};

class AudioSystem {
 public:
  enum class eDevice { Dummy, Real };

  // Enough for minutes of play at a sound per frame; the oldest go first.
  static constexpr size_t k_MaxRecorded = 4096;
  // Sounds mixed at once; one more plays unheard (still recorded) until a channel frees up.
  static constexpr int k_Channels = 32;

  static AudioSystem& Current();
  // Process-wide, read when a runtime's mixer opens: the window asks for Real.
  static void SetDevice(eDevice i_Device);
  static eDevice device();

  AudioSystem() = default;
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Starts a voice and returns its id (never 0). The mixer opens on the first call; if it cannot, the voice is only
  // recorded.
  uint64_t Start(AudioSource& i_Source, const AudioClip& i_Clip, float i_Volume, bool i_Loop, bool i_OneShot,
                 bool i_Muted);
  void Stop(uint64_t i_Voice);
  // 0..1; a muted voice keeps playing at 0, so unmuting resumes it where it is.
  void SetVolume(uint64_t i_Voice, float i_Volume);

  bool isOpen() const { return m_Open; }
  // SDL's name of the driver in use ("dummy", "pulseaudio", ...); empty while closed.
  const std::string& driverName() const { return m_Driver; }
  // The mixer's own view: whether the voice's channel is sounding, and its channel volume (0..128, -1 if none).
  bool IsMixing(uint64_t i_Voice) const;
  int MixerVolume(uint64_t i_Voice) const;

  const std::deque<AudioPlay>& Played() const { return m_Played; }
  void ClearPlayed() { m_Played.clear(); }

 private:
  struct Chunk;
  bool open();
  Chunk* chunkFor(const AudioClip& i_Clip);
  int channelOf(uint64_t i_Voice) const;

  bool m_Open = false;
  bool m_OpenFailed = false;
  std::string m_Driver;
  int m_Rate = 0, m_Channels = 0;
  uint16_t m_Format = 0;
  uint64_t m_NextVoice = 1;
  std::vector<uint64_t> m_ChannelVoice;  // the voice last started on each mixer channel
  // By the clip's instance id, which is never reused, so a reloaded clip never picks up a freed clip's sound.
  std::unordered_map<uint64_t, std::unique_ptr<Chunk>> m_Chunks;
  std::deque<AudioPlay> m_Played;
};

}  // namespace engine::audio
