#pragma once
// A sound the program makes itself: mono 16-bit PCM synthesised from a recipe in assets/audio/ (a list of tones and
// noise bursts with pitch sweeps and envelopes). Nothing is decoded from recorded files.
//
//   {"type": "AudioClip", "m_Length": 0.05,
//    "m_Tones": [{"m_Wave": "Sine", "m_FromHz": 1800, "m_ToHz": 1100, "m_Attack": 0.002, "m_Decay": 0.015}]}
//
// Components name a clip by its file ("audio/UIClick.json"); ReflectClip loads it with the component.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"

namespace engine::audio {

class AudioClip : public Asset {
 public:
  enum class eWave { Sine, Triangle, Square, Saw, Noise };

  struct Tone {
    eWave m_Wave = eWave::Sine;
    float m_Start = 0;    // seconds from the clip's start
    float m_Length = -1;  // seconds; below 0 lasts to the clip's end
    // Pitch, swept exponentially from one to the other; for noise, the cut-off of its low-pass filter.
    float m_FromHz = 440;
    float m_ToHz = -1;         // below 0: no sweep
    float m_Attack = 0.005f;   // seconds of linear rise
    float m_Decay = 0;         // seconds for the level to fall to 1/e after the attack; 0 holds it
    float m_Release = 0.005f;  // seconds of linear fall at the tone's end, so no tone ends on a click
    float m_Gain = 1;
    // The tone again every m_Every seconds, m_Repeat times in all (drum patterns, arpeggios).
    int m_Repeat = 1;
    float m_Every = 0;

    void Reflect(Reflector& r);
  };

  // Loads the recipe at path (relative to the assets folder); LoadError when it is missing or no clip.
  static AudioClip* Load(const std::string& i_Path);

  float length() const { return m_Length; }
  int frequency() const { return m_SampleRate; }
  int channels() const { return 1; }
  // Synthesised on first use and kept: round(length × frequency) samples.
  const std::vector<int16_t>& samples() const;
  // The file it came from as data names it ("audio/UIClick.json"): its name in what the audio system records.
  const std::string& name() const { return m_Name; }

  void Reflect(Reflector& r) override;

 private:
  void synthesize() const;

  std::string m_Name;
  int m_SampleRate = 44100;
  float m_Length = 1;  // seconds
  float m_Gain = 1;    // of the mix, before it is clamped to full scale
  std::vector<Tone> m_Tones;
  mutable std::vector<int16_t> m_Samples;
  mutable bool m_Synthesized = false;
};

// A clip field in a component's data: the recipe's path, or "" for none.
void ReflectClip(Reflector& r, std::string_view i_Name, Ref<AudioClip>& i_Clip);

}  // namespace engine::audio

namespace engine {
template <>
struct EnumNames<audio::AudioClip::eWave> {
  static constexpr const char* const k_Names[] = {"Sine", "Triangle", "Square", "Saw", "Noise"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 5;
};
}  // namespace engine
