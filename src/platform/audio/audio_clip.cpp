/*
 * Renders a list of tones into 16-bit samples and reads such recipes from data. The first call to
 * samples runs synthesize, which has addTone sum every repeat of every tone into one float mix,
 * then applies the clip's gain, clamps and converts. The result is cached until Reflect reads new
 * data and clears m_Synthesized.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace engine::audio {

namespace {

// Noise from its own small generator, seeded by the tone, so a clip sounds the same on every run and synthesising it
// never moves the game's global random sequence.
struct NoiseSource {
  // Must not be 0: the shifts and XORs would then yield 0 for ever. addTone sets the lowest bit of
  // the seed for this reason.
  uint32_t state;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) / float(UINT32_MAX) * 2.f - 1.f;
  }
};

float waveAt(AudioClip::eWave i_Wave, double i_Phase) {
  switch (i_Wave) {
    case AudioClip::eWave::Sine:
      return float(std::sin(2 * std::numbers::pi * i_Phase));
    case AudioClip::eWave::Triangle:
      return float(4 * std::abs(i_Phase - 0.5) - 1);
    case AudioClip::eWave::Square:
      return i_Phase < 0.5 ? 1.f : -1.f;
    case AudioClip::eWave::Saw:
      return float(2 * i_Phase - 1);
    case AudioClip::eWave::Noise:
      return 0;
  }
  return 0;
}

// Attack, decay and release multiply, so they may overlap in a short tone. With attack 0.002 and
// decay 0.015, the level at 0.017 s is e^-1, about 0.37, before any release.
float envelopeAt(const AudioClip::Tone& i_Tone, double t, double i_Length) {
  double a = i_Tone.m_Attack > 0 ? std::min(1.0, t / i_Tone.m_Attack) : 1.0;
  if (i_Tone.m_Decay > 0 && t > i_Tone.m_Attack) a *= std::exp(-(t - i_Tone.m_Attack) / i_Tone.m_Decay);
  double left = i_Length - t;
  if (i_Tone.m_Release > 0 && left < i_Tone.m_Release) a *= std::max(0.0, left / i_Tone.m_Release);
  return float(a);
}

void addTone(std::vector<float>& io_Mix, const AudioClip::Tone& i_Tone, double i_Start, double i_Length, int i_Rate,
             uint32_t i_Seed) {
  const long first = std::lround(i_Start * i_Rate);
  const long last = std::min<long>(long(io_Mix.size()), first + std::lround(i_Length * i_Rate));
  // The floor of 1 Hz keeps the ratio to / from finite. A sweep from 1800 to 1100 Hz passes about
  // 1407 Hz halfway, the geometric mean.
  const double from = std::max(1.f, i_Tone.m_FromHz);
  const double to = i_Tone.m_ToHz > 0 ? i_Tone.m_ToHz : from;
  NoiseSource noise{i_Seed | 1u};
  double phase = 0, lowPass = 0;
  for (long i = std::max(0L, first); i < last; ++i) {
    const double t = double(i - first) / i_Rate;
    const double hz = from * std::pow(to / from, i_Length > 0 ? t / i_Length : 0.0);
    float value;
    if (i_Tone.m_Wave == AudioClip::eWave::Noise) {
      // A one-pole low-pass; dividing by its gain on white noise keeps low cut-offs as loud as high ones.
      const double alpha = 1 - std::exp(-2 * std::numbers::pi * std::min(hz, i_Rate * 0.45) / i_Rate);
      lowPass += alpha * (noise.Next() - lowPass);
      // For example, an alpha of 0.1 has a gain of about 0.23, while an alpha of 1 would have a
      // gain of 1.
      value = float(lowPass / std::sqrt(alpha / (2 - alpha)));
    } else {
      value = waveAt(i_Tone.m_Wave, phase);
      phase += hz / i_Rate;
      // Adding up the phase step by step keeps the wave continuous while the pitch sweeps;
      // wrapping it keeps it in the range waveAt expects.
      phase -= std::floor(phase);
    }
    io_Mix[size_t(i)] += value * envelopeAt(i_Tone, t, i_Length) * i_Tone.m_Gain;
  }
}

}  // namespace

void AudioClip::Tone::Reflect(Reflector& r) {
  r.Field("m_Wave", m_Wave);
  r.Field("m_Start", m_Start);
  r.Field("m_Length", m_Length);
  r.Field("m_FromHz", m_FromHz);
  r.Field("m_ToHz", m_ToHz);
  r.Field("m_Attack", m_Attack);
  r.Field("m_Decay", m_Decay);
  r.Field("m_Release", m_Release);
  r.Field("m_Gain", m_Gain);
  // A count of 0 still plays the tone once, because synthesize raises it to 1.
  r.Field("m_Repeat", m_Repeat, Limit{0, 10000});
  r.Field("m_Every", m_Every, Limit::NonNegative);
}

void AudioClip::Reflect(Reflector& r) {
  r.Field("m_SampleRate", m_SampleRate);
  r.Field("m_Length", m_Length);
  r.Field("m_Gain", m_Gain);
  r.Field("m_Tones", m_Tones);
  if (!r.IsReading()) return;
  if (m_SampleRate < 8000 || m_SampleRate > 96000)
    throw LoadError(assetPath(), "AudioClip", "m_SampleRate", "expected 8000 to 96000 samples a second");
  // Written as a negation so that NaN is rejected too.
  if (!(m_Length > 0) || m_Length > 60) throw LoadError(assetPath(), "AudioClip", "m_Length", "expected 0 to 60 s");
  m_Synthesized = false;
  const std::filesystem::path file(assetPath());
  const std::filesystem::path relative = file.lexically_relative(Assets::Root().lexically_normal());
  // A file outside the assets folder keeps its full path as its name.
  m_Name = relative.empty() || *relative.begin() == ".." ? file.string() : relative.generic_string();
}

AudioClip* AudioClip::Load(const std::string& i_Path) {
  auto* clip = dynamic_cast<AudioClip*>(Assets::LoadAsset(i_Path));
  if (!clip) throw LoadError(i_Path, "", "type", "not an AudioClip");
  return clip;
}

const std::vector<int16_t>& AudioClip::samples() const {
  if (!m_Synthesized) synthesize();
  return m_Samples;
}

void AudioClip::synthesize() const {
  std::vector<float> mix(size_t(std::lround(double(m_Length) * m_SampleRate)), 0.f);
  uint32_t seed = 0x9E3779B9u;
  for (const Tone& tone : m_Tones) {
    for (int k = 0; k < std::max(1, tone.m_Repeat); ++k) {
      // Stepped for every repeat, so noise bursts differ from each other yet come out the same on
      // each run.
      seed = seed * 1664525u + 1013904223u;
      // With m_Start 0.1, m_Every 0.25 and a 0.5 s clip, repeats start at 0.1 and 0.35, and the
      // third, at 0.6, ends the loop. A negative m_Length gives the second one 0.15 s.
      const double start = double(tone.m_Start) + double(k) * tone.m_Every;
      if (start >= double(m_Length)) break;  // later repeats start later still
      const double length = tone.m_Length < 0 ? double(m_Length) - start : double(tone.m_Length);
      if (length > 0) addTone(mix, tone, start, length, m_SampleRate, seed);
    }
  }
  m_Samples.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    m_Samples[i] = int16_t(std::lround(std::clamp(mix[i] * m_Gain, -1.f, 1.f) * 32767.f));
  m_Synthesized = true;
}

void ReflectClip(Reflector& r, std::string_view i_Name, Ref<AudioClip>& i_Clip) {
  std::string path = i_Clip ? i_Clip->name() : std::string();
  r.Field(i_Name, path);
  if (!r.IsReading()) return;
  // An empty path skips the load and leaves the field null.
  AudioClip* clip = nullptr;
  // A missing clip is the referring field's error, not one of a file nobody names.
  if (!path.empty() && !(clip = dynamic_cast<AudioClip*>(Assets::LoadReferenced(r, i_Name, path, "audio clip"))))
    r.Fail(i_Name, "\"" + path + "\" is not an audio clip");
  i_Clip = clip;
}

}  // namespace engine::audio

ENGINE_REGISTER_ASSET(engine::audio::AudioClip);
