#include "platform/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace engine::audio {

namespace {

AudioSystem::eDevice s_Device = AudioSystem::eDevice::Dummy;

constexpr int k_Rate = 44100;
// Samples per mixing period: 23 ms at 44.1 kHz, short enough that a click follows its tap.
constexpr int k_BufferSamples = 1024;

int toMixer(float i_Volume) {
  return int(std::lround(std::clamp(i_Volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

bool openDriver(bool i_Real) {
  // A hint rather than the environment variable of the same name: the environment is not safe to write while the
  // network and analytics threads run. Override priority, because an SDL_AUDIODRIVER in the environment would
  // otherwise win over the dummy driver.
  if (i_Real) {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  } else {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  // SIGINT and SIGTERM are the program's: SDL would turn them into a quit event that nothing headless reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // No changes allowed: SDL converts to this format whatever the device takes, so chunks are made once for it.
  if (Mix_OpenAudioDevice(k_Rate, AUDIO_S16SYS, 2, k_BufferSamples, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

struct AudioSystem::Chunk {
  std::vector<uint8_t> pcm;  // in the device's format; the mixer reads it in place
  Mix_Chunk* chunk = nullptr;
};

AudioSystem& AudioSystem::Current() {
  return Runtime::Current().Service<AudioSystem>();
}

void AudioSystem::SetDevice(eDevice i_Device) {
  s_Device = i_Device;
}

AudioSystem::eDevice AudioSystem::device() {
  return s_Device;
}

AudioSystem::~AudioSystem() {
  if (!m_Open) return;
  Mix_HaltChannel(-1);
  for (auto& [id, c] : m_Chunks) Mix_FreeChunk(c->chunk);  // frees the header only: the buffer is ours
  m_Chunks.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::open() {
  if (m_Open) return true;
  if (m_OpenFailed) return false;
  const bool real = s_Device == eDevice::Real;
  if (!openDriver(real)) {
    std::string why = SDL_GetError();
    if (!real || !openDriver(false)) {
      m_OpenFailed = true;
      Debug::LogWarning("audio: no mixer (" + why + "); sounds are recorded only");
      return false;
    }
    Debug::LogWarning("audio: no sound device (" + why + "); mixing silently");
  }
  m_Open = true;
  if (const char* d = SDL_GetCurrentAudioDriver()) m_Driver = d;
  int channels = 0;
  Mix_QuerySpec(&m_Rate, &m_Format, &channels);
  m_Channels = channels;
  Mix_AllocateChannels(k_Channels);
  m_ChannelVoice.assign(k_Channels, 0);
  return true;
}

AudioSystem::Chunk* AudioSystem::chunkFor(const AudioClip& i_Clip) {
  auto& slot = m_Chunks[i_Clip.GetInstanceID()];
  if (slot) return slot->chunk ? slot.get() : nullptr;
  slot = std::make_unique<Chunk>();
  const std::vector<int16_t>& samples = i_Clip.samples();
  if (samples.empty()) return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, uint8_t(i_Clip.channels()), i_Clip.frequency(), m_Format,
                        uint8_t(m_Channels), m_Rate) < 0)
    return nullptr;
  const size_t bytes = samples.size() * sizeof(int16_t);
  slot->pcm.resize(bytes * size_t(cvt.len_mult));
  std::memcpy(slot->pcm.data(), samples.data(), bytes);
  cvt.buf = slot->pcm.data();
  cvt.len = int(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
  slot->pcm.resize(cvt.needed ? size_t(cvt.len_cvt) : bytes);
  slot->chunk = Mix_QuickLoad_RAW(slot->pcm.data(), uint32_t(slot->pcm.size()));
  return slot->chunk ? slot.get() : nullptr;
}

uint64_t AudioSystem::Start(AudioSource& i_Source, const AudioClip& i_Clip, float i_Volume, bool i_Loop, bool i_OneShot,
                            bool i_Muted) {
  const uint64_t voice = m_NextVoice++;
  if (m_Played.size() >= k_MaxRecorded) m_Played.pop_front();
  m_Played.push_back({voice, Ref<AudioSource>(&i_Source), i_Source.gameObject().name(), i_Clip.name(),
                      std::clamp(i_Volume, 0.f, 1.f), i_OneShot, i_Loop, i_Muted, Time::unscaledTime()});
  if (!open()) return voice;
  Chunk* chunk = chunkFor(i_Clip);
  if (!chunk) return voice;
  // The volume goes on the free channel before the sound does, so a muted sound never leaks its first samples.
  const int channel = Mix_GroupAvailable(-1);
  if (channel < 0) return voice;
  Mix_Volume(channel, i_Muted ? 0 : toMixer(i_Volume));
  if (Mix_PlayChannel(channel, chunk->chunk, i_Loop ? -1 : 0) < 0) return voice;
  m_ChannelVoice[size_t(channel)] = voice;
  return voice;
}

int AudioSystem::channelOf(uint64_t i_Voice) const {
  auto it = std::find(m_ChannelVoice.begin(), m_ChannelVoice.end(), i_Voice);
  return i_Voice && it != m_ChannelVoice.end() ? int(it - m_ChannelVoice.begin()) : -1;
}

void AudioSystem::Stop(uint64_t i_Voice) {
  // A voice that ended by itself may have handed its channel on; the channel's owner is checked so that another
  // voice is never cut.
  const int channel = channelOf(i_Voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  m_ChannelVoice[size_t(channel)] = 0;
}

void AudioSystem::SetVolume(uint64_t i_Voice, float i_Volume) {
  const int channel = channelOf(i_Voice);
  if (channel >= 0) Mix_Volume(channel, toMixer(i_Volume));
}

bool AudioSystem::IsMixing(uint64_t i_Voice) const {
  const int channel = channelOf(i_Voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

int AudioSystem::MixerVolume(uint64_t i_Voice) const {
  const int channel = channelOf(i_Voice);
  return channel >= 0 ? Mix_Volume(channel, -1) : -1;
}

}  // namespace engine::audio
