// Clips, sources and the mixer on a real runtime with SDL's dummy driver: the mixer really opens and mixes, nothing
// needs a sound card. What played is read from the system's own list and from the mixer's channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

namespace audio_test {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::audio::AudioClip;
using engine::audio::AudioPlay;
using engine::audio::AudioSource;
using engine::audio::AudioSystem;

// Follows a sound from its JSON recipe to a mixer channel. The fixture loads clips, builds sources
// from inline templates and lets time pass by running frames of 1/60 s. A test then compares the
// play records, which say what a source asked for, with what the mixer reports for the same voice
// number; that number is the link between the two. The device choice, the asset root and the cache
// are static and outlive a test, so SetUp sets them again each time.
constexpr float k_Frame = 1.f / 60.f;

// Loudness of a run of samples in 16-bit units, where full scale is 32767.
struct Level {
  int peak = 0;
  double rms = 0;
};
Level levelOf(const std::vector<int16_t>& s) {
  Level l;
  double sum = 0;
  for (int16_t v : s) {
    // The magnitude is taken as an int because that of -32768 does not fit in int16_t.
    l.peak = std::max(l.peak, std::abs(int(v)));
    // Summed in double: one square can reach 2^30, so two of them would already overflow an int.
    sum += double(v) * v;
  }
  // An empty run has level 0 instead of a division by zero.
  l.rms = s.empty() ? 0 : std::sqrt(sum / double(s.size()));
  return l;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime already exists here, but the mixer opens only at the first play, so the choice
    // still comes in time.
    AudioSystem::SetDevice(AudioSystem::eDevice::Dummy);
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Assets::ClearCache();
  }
  void TearDown() override {
    // The sources point at clips loaded through the cache, so they go before it is emptied.
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }

  static AudioClip* Clip(const std::string& name) { return AudioClip::Load("audio/" + name + ".json"); }
  // A recipe of the test's own, written beside the test's temporary files.
  static AudioClip* Recipe(const std::string& name, const nlohmann::json& recipe) {
    // The process id keeps test processes that run at the same time from sharing a file.
    fs::path file = fs::temp_directory_path() / ("audio-test-" + name + "-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, closed at the end of this statement, so the recipe is complete on
    // disk before Load reads it.
    std::ofstream(file) << recipe.dump();
    // A guard object, so that the file is deleted even when Load throws, as it does for the recipe
    // of no length.
    struct Remove {
      fs::path file;
      ~Remove() { fs::remove(file); }
    } remove{file};
    return AudioClip::Load(file.string());
  }
  // The component belongs to the created object, which TearDown destroys. A source that plays on
  // awake has already started when this returns.
  AudioSource* Source(const std::string& json) {
    GameObject* go = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
    return go->GetComponent<AudioSource>();
  }
  // Does not play on awake, so the play list stays empty until the test calls Play.
  AudioSource* MusicSource() {
    return Source(R"({"name": "Music", "components": [ { "type": "AudioSource", "m_Clip": "audio/MusicBed.json",
                       "m_Volume": 0.5, "m_Loop": true, "m_PlayOnAwake": false } ] })");
  }
  // Rounds up to whole frames: 0.11 s takes 7 of them, the last starting at 0.1 s.
  void Seconds(float s) {
    for (float t = 0; t < s; t += k_Frame) rt.RunFrame(k_Frame);
  }
  static AudioSystem& System() { return AudioSystem::Current(); }
  static const std::deque<AudioPlay>& Played() { return System().Played(); }

  // Each test gets a new fixture and so a new runtime, which is why tests can count plays from
  // zero.
  engine::Runtime rt;
};

TEST_F(AudioTest, EveryShippedClipHasItsLengthAndIsHeardWithoutClicks) {
  struct Case {
    const char* name;
    float seconds;
  } cases[] = {{"UIClick", 0.05f},   {"PickupBlip", 0.12f}, {"BallHit", 0.25f},
               {"FallWhoosh", 0.7f}, {"WinJingle", 1.2f},   {"MusicBed", 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClip* clip = Clip(c.name);
    EXPECT_FLOAT_EQ(clip->length(), c.seconds);
    const std::vector<int16_t>& s = clip->samples();
    // Rounded, not cut off: the float product may land just below the whole number of samples.
    ASSERT_EQ(s.size(), size_t(std::lround(c.seconds * clip->frequency())));
    Level l = levelOf(s);
    EXPECT_GT(l.peak, 32767 / 5) << "too quiet to hear";
    // The peak alone could come from a single spike; the RMS asks for sound across the clip.
    EXPECT_GT(l.rms, 300);
    EXPECT_LT(l.peak, 32767) << "clipped at full scale";
    // Starting and ending near silence: no click on a one-shot, and the music bed loops seamlessly.
    EXPECT_LT(std::abs(int(s.front())), 1000);
    EXPECT_LT(std::abs(int(s.back())), 1000);

    // Synthesis is repeatable (its noise is seeded by the recipe, never by the game's generator).
    std::vector<int16_t> first = s;
    // With the cache empty the next load has to synthesize again. The comparison uses first, a
    // copy, so it does not depend on the old clip's samples.
    engine::Assets::ClearCache();
    EXPECT_EQ(Clip(c.name)->samples(), first);
  }
}

TEST_F(AudioTest, ARecipeSetsPitchTimingAndLength) {
  // 1 kHz for 0.05 s starting at 0.05 s, at 8 kHz: 800 samples, the first 400 silent, ~100 periods after them.
  AudioClip* clip = Recipe(
      "tone",
      {{"type", "AudioClip"},
       {"m_SampleRate", 8000},
       {"m_Length", 0.1},
       {"m_Tones", {{{"m_Wave", "Sine"}, {"m_Start", 0.05}, {"m_FromHz", 1000}, {"m_Attack", 0}, {"m_Release", 0}}}}});
  const std::vector<int16_t>& s = clip->samples();
  ASSERT_EQ(s.size(), 800u);
  EXPECT_EQ(levelOf({s.begin(), s.begin() + 400}).peak, 0);
  int rises = 0;
  for (size_t i = 401; i < s.size(); ++i) rises += s[i - 1] < 0 && s[i] >= 0;
  // A period is 8 samples, so the 400 sounding ones hold 50. The first period has no negative
  // sample before it and its rise may go uncounted, hence the tolerance of 1.
  EXPECT_NEAR(rises, 50, 1) << "one rising zero crossing a period";
  EXPECT_GT(levelOf({s.begin() + 400, s.end()}).peak, 32000);

  // A repeated tone sounds again at each step; the clip's gain scales the mix.
  AudioClip* beeps = Recipe("beeps", {{"type", "AudioClip"},
                                      {"m_SampleRate", 8000},
                                      {"m_Length", 0.3},
                                      {"m_Gain", 0.5},
                                      {"m_Tones",
                                       {{{"m_Wave", "Square"},
                                         {"m_Length", 0.05},
                                         {"m_FromHz", 400},
                                         {"m_Attack", 0},
                                         {"m_Release", 0},
                                         {"m_Repeat", 3},
                                         {"m_Every", 0.1}}}}});
  const std::vector<int16_t>& b = beeps->samples();
  // At 8 kHz a step of 0.1 s is 800 samples and the 0.05 s tone fills the first 400. For k = 2
  // that is 1600 to 1999 sounding and 2000 to 2399 silent.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // A square wave at full scale times the gain of 0.5: 32767 / 2 is about 16384.
    EXPECT_NEAR(levelOf({b.begin() + 800 * k, b.begin() + 800 * k + 400}).peak, 16384, 2) << "sounding";
    EXPECT_EQ(levelOf({b.begin() + 800 * k + 400, b.begin() + 800 * (k + 1)}).peak, 0) << "silent between";
  }

  // Caught by hand, since the error's field is checked as well as its type.
  try {
    Recipe("empty", {{"type", "AudioClip"}, {"m_Length", 0}});
    ADD_FAILURE() << "a clip of no length loaded";
  } catch (const engine::LoadError& e) {
    EXPECT_EQ(e.field(), "m_Length");
  }
}

TEST_F(AudioTest, TheMixerOpensOnFirstUseOnTheDummyDriverWhateverTheEnvironmentSays) {
  // A driver that does not exist: were the environment obeyed, the mixer could not open.
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioSource* music = MusicSource();
  EXPECT_FALSE(System().isOpen()) << "opened before anything played";
  music->Play();
  ::unsetenv("SDL_AUDIODRIVER");
  // The variable is already unset here: a failed ASSERT leaves the test at once and would
  // otherwise hand the bad driver to later tests.
  ASSERT_TRUE(System().isOpen());
  EXPECT_EQ(System().driverName(), "dummy");
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_TRUE(System().IsMixing(Played()[0].voice)) << "the loop is on a mixer channel";
}

TEST_F(AudioTest, AskedForTheRealDeviceTheMixerStillOpensWithoutOne) {
  AudioSystem::SetDevice(AudioSystem::eDevice::Real);
  MusicSource()->Play();
  // Play has already opened the mixer, so the setting can go back before the checks.
  AudioSystem::SetDevice(AudioSystem::eDevice::Dummy);
  EXPECT_TRUE(System().isOpen()) << "neither a device nor the dummy fallback opened";
  // Only that there is a name: which driver opens depends on the machine.
  EXPECT_FALSE(System().driverName().empty());
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_TRUE(System().IsMixing(Played()[0].voice));
}

TEST_F(AudioTest, OneShotsMixOverTheClipAndEachEndsAfterItsLength) {
  AudioSource* music = MusicSource();
  AudioClip* click = Clip("UIClick");
  AudioClip* hit = Clip("BallHit");
  music->Play();
  music->PlayOneShot(click, 0.8f);
  music->PlayOneShot(hit);
  ASSERT_EQ(Played().size(), 3u);
  struct Expected {
    const char* clip;
    bool oneShot, loop;
    float volume;
  } expected[] = {{"audio/MusicBed.json", false, true, 0.5f},
                  {"audio/UIClick.json", true, false, 0.4f},
                  {"audio/BallHit.json", true, false, 0.5f}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].clip);
    const AudioPlay& p = Played()[i];
    EXPECT_EQ(p.source.Get(), music);
    EXPECT_EQ(p.sourceName, "Music");
    EXPECT_EQ(p.clip, expected[i].clip);
    EXPECT_EQ(p.oneShot, expected[i].oneShot);
    EXPECT_EQ(p.loop, expected[i].loop);
    // The source's volume times the one-shot's scale: 0.5 * 0.8 = 0.4 for the click, 0.5 * 1 for
    // the hit.
    EXPECT_FLOAT_EQ(p.volume, expected[i].volume);
    EXPECT_FALSE(p.muted);
    // No frame has run since the plays, so the clock still shows their time.
    EXPECT_DOUBLE_EQ(p.time, engine::Time::unscaledTime());
    // Comparing each record with the next, wrapping at the end, covers all three pairs.
    EXPECT_NE(p.voice, Played()[(i + 1) % 3].voice) << "each on its own voice";
  }

  const uint64_t loopVoice = Played()[0].voice;
  music->Stop();
  EXPECT_FALSE(music->isPlaying()) << "Stop ends the one-shots too";
  EXPECT_FALSE(System().IsMixing(loopVoice));

  // Alone, one-shots sound for their clip's length: the click 0.05 s, the hit 0.25 s.
  music->PlayOneShot(click);
  music->PlayOneShot(hit);
  Seconds(0.1f);
  // After 0.1 s the click is over and the hit still sounds; 0.2 s later both are over.
  EXPECT_TRUE(music->isPlaying());
  Seconds(0.2f);
  EXPECT_FALSE(music->isPlaying());

  // A looping clip never ends by itself; Play restarts it on a fresh voice.
  music->Play();
  // Longer than the bed's 4 s, so the loop has gone round at least once.
  Seconds(5.f);
  EXPECT_TRUE(music->isPlaying());
  // Kept before the second Play, which adds a record and so changes what back() returns.
  const uint64_t first = Played().back().voice;
  music->Play();
  EXPECT_FALSE(System().IsMixing(first));
  EXPECT_TRUE(System().IsMixing(Played().back().voice));
}

TEST_F(AudioTest, MutingSilencesTheMixerWithoutStopping) {
  AudioSource* music = MusicSource();
  music->Play();
  const uint64_t voice = Played().back().voice;
  // The mixer's scale reaches 128 at volume 1, so the source's 0.5 gives 64.
  EXPECT_EQ(System().MixerVolume(voice), 64);
  music->SetMute(true);
  EXPECT_EQ(System().MixerVolume(voice), 0);
  EXPECT_TRUE(System().IsMixing(voice));
  EXPECT_TRUE(music->isPlaying());

  music->PlayOneShot(Clip("WinJingle"));
  EXPECT_TRUE(Played().back().muted);
  EXPECT_EQ(System().MixerVolume(Played().back().voice), 0) << "a muted one-shot never sounds";

  music->SetMute(false);
  // The same voice number as before muting, so the loop was turned up again and not restarted.
  EXPECT_EQ(System().MixerVolume(voice), 64) << "unmuted where it is";
  EXPECT_EQ(System().MixerVolume(Played().back().voice), 64);
  music->SetVolume(1.f);
  EXPECT_EQ(System().MixerVolume(voice), 128);
}

TEST_F(AudioTest, PlayOnAwakeStartsWithEveryEnableAndDeactivationStops) {
  AudioSource* music = Source(R"({"name": "Music", "components": [ { "type": "AudioSource",
      "m_Clip": "audio/MusicBed.json", "m_Loop": true } ] })");
  // m_PlayOnAwake is left out and the source plays anyway: on is the default.
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_TRUE(music->isPlaying());
  const uint64_t voice = Played().back().voice;

  music->gameObject().SetActive(false);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_FALSE(System().IsMixing(voice));
  music->Play();
  music->PlayOneShot(Clip("UIClick"));
  EXPECT_EQ(Played().size(), 1u) << "an inactive source plays nothing";

  music->gameObject().SetActive(true);
  // Enabling adds a second record: the clip is played anew, and the refused calls above are not
  // made up for.
  EXPECT_EQ(Played().size(), 2u);
  EXPECT_TRUE(System().IsMixing(Played().back().voice));

  // This source would play on awake too, but without a clip neither that, Play nor a null one-shot
  // leaves a record.
  AudioSource* silent = Source(R"({"name": "NoClip", "components": [ { "type": "AudioSource" } ] })");
  silent->Play();
  silent->PlayOneShot(nullptr);
  EXPECT_EQ(Played().size(), 2u) << "nothing to play";
  EXPECT_FALSE(silent->isPlaying());
}

}  // namespace audio_test
