// The sound manager on a real runtime: the registry with storage over a real preference file, the shipped sound rig
// (audio/SoundManager.json: the manager, its three players and their clips) and the mixer on SDL's dummy driver.
// A restart is a new runtime over the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game_manager_base.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/sound_manager.h"

namespace sound_manager_test {

namespace fs = std::filesystem;
using engine::audio::AudioClip;
using engine::audio::AudioPlay;
using engine::audio::AudioSource;
using engine::audio::AudioSystem;
using engine::prefs::PlayerPrefs;
using QB::Game::Managers::SoundManager;

// Follows the mute choices from the preference file through a launch to the three players and the
// mixer, and back to the file when a choice changes. A test writes its stored values first and
// then calls Launch, which builds a new runtime over the same file. The accessors go through
// SoundManager's instance, so they are usable only after a Launch. What was played, by which
// source and whether muted, comes from the audio system's play list.
constexpr float k_Frame = 1.f / 60.f;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sound-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the directory's path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    // Open before any Launch, so that a test can store choices for its first run to find.
    PlayerPrefs::Open(m_Dir / "prefs.sqlite3");
    AudioSystem::SetDevice(AudioSystem::eDevice::Dummy);
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Assets::ClearCache();
  }
  void TearDown() override {
    // The runtime goes first, while the preferences and clips its objects use are still there.
    m_Runtime.reset();
    engine::Assets::ClearCache();
    // Moves the store off the file before the directory is deleted.
    PlayerPrefs::UseInMemory();
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  // A run of the game as far as sound goes: the registry with its storage, and the scene's sound rig.
  void Launch() {
    // Ended explicitly: assigning the new runtime below would construct it while the old one still
    // lived.
    m_Runtime.reset();
    // Leaving the file and opening it again makes a restart read what was really written, not
    // values kept in memory.
    PlayerPrefs::UseInMemory();
    PlayerPrefs::Open(m_Dir / "prefs.sqlite3");
    m_Runtime = std::make_unique<engine::Runtime>();
    engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(R"({"name": "Scene", "children": [
      { "name": "Managers", "components": [ { "type": "Managers", "Storage": "Storage" } ],
        "children": [ { "name": "Storage", "components": [ { "type": "StorageManager" } ] } ] },
      { "name": "SoundManager", "template": "audio/SoundManager.json" } ] })"),
                                              "inline.json"));
    m_Runtime->RunFrame(k_Frame);
  }

  static SoundManager& Sound() { return *SoundManager::Instance(); }
  static AudioSource& Music() { return *Sound().MusicSource; }
  static AudioSource& SFXGame() { return *Sound().SFXGameAudioSource; }
  static AudioSource& SFXUI() { return *Sound().SFXUIAudioSource; }
  static AudioSystem& System() { return AudioSystem::Current(); }
  static const std::deque<AudioPlay>& Played() { return System().Played(); }
  static AudioClip* Clip(const char* name) { return AudioClip::Load(std::string("audio/") + name + ".json"); }
  // The music bed started by the rig, as the mixer has it: 0 muted, 64 at the rig's volume of 0.5.
  static int MusicMixerVolume() { return System().MixerVolume(Played().front().voice); }

  // Checks one state at three levels: the players' flags, the manager's answers and the mixer. The
  // music's voice comes from the front of the play list, so this must not be called after
  // ClearPlayed.
  void ExpectMuted(bool music, bool sfx) {
    EXPECT_EQ(Music().mute(), music);
    EXPECT_EQ(SFXGame().mute(), sfx);
    EXPECT_EQ(SFXUI().mute(), sfx);
    EXPECT_EQ(Sound().IsMusicMuted(), music);
    EXPECT_EQ(Sound().IsSFXMuted(), sfx);
    EXPECT_EQ(MusicMixerVolume(), music ? 0 : 64);
  }

  fs::path m_Dir;
  // Empty until Launch, and replaced by each further one.
  std::unique_ptr<engine::Runtime> m_Runtime;
};

TEST_F(SoundManagerTest, TheStoredChoicesMuteThePlayersBeforeTheMusicStarts) {
  struct Case {
    const char* name;
    int music, sfx;  // stored ints; -1 leaves the key out
    bool musicMuted, sfxMuted;
  } cases[] = {
      {"first run", -1, -1, false, false},         {"music off", 1, 0, true, false},
      {"effects off", 0, 1, false, true},          {"both off", 1, 1, true, true},
      {"only 1 means muted", 2, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file, so the keys of the previous case have to go.
    PlayerPrefs::DeleteAll();
    // A key left out stands for a first run. The stored 2 must count as not muted, which tells a
    // test for 1 from a test for non-zero.
    if (c.music >= 0) PlayerPrefs::SetInt("IsMusicMuted", c.music);
    if (c.sfx >= 0) PlayerPrefs::SetInt("IsSFXMuted", c.sfx);
    Launch();
    ExpectMuted(c.musicMuted, c.sfxMuted);
    ASSERT_EQ(Played().size(), 1u) << "the music bed plays from the start";
    EXPECT_EQ(Played().front().source.Get(), &Music());
    EXPECT_TRUE(Played().front().loop);
    // The record keeps the flag as it was when the play began, so a mute applied only afterwards
    // would show up here as false.
    EXPECT_EQ(Played().front().muted, c.musicMuted) << "muted from its first sample";
  }
}

TEST_F(SoundManagerTest, AChangedChoiceAppliesAtOnceAndSurvivesARestart) {
  Launch();
  Sound().SetSFXMute(true);
  ExpectMuted(false, true);
  // The default of -1 tells a key never written from a stored 0.
  EXPECT_EQ(PlayerPrefs::GetInt("IsSFXMuted", -1), 1);
  Sound().ToggleMusicMute();
  ExpectMuted(true, true);
  EXPECT_EQ(PlayerPrefs::GetInt("IsMusicMuted", -1), 1);

  Launch();
  ExpectMuted(true, true);
  // Toggling starts from the restored choice: muted before, so now unmuted.
  Sound().ToggleSFXMute();
  ExpectMuted(true, false);
  Sound().SetMusicMute(false);
  ExpectMuted(false, false);
  // Unmuting stores a 0; a deleted key would read as -1.
  EXPECT_EQ(PlayerPrefs::GetInt("IsSFXMuted", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("IsMusicMuted", -1), 0);

  Launch();
  ExpectMuted(false, false);
  EXPECT_TRUE(Music().isPlaying());
}

TEST_F(SoundManagerTest, EachSoundGoesToItsPlayer) {
  Launch();
  Sound().SetSFXMute(true);
  // Drops the music bed's record, so the expected list starts at index 0.
  System().ClearPlayed();
  AudioClip* hit = Clip("BallHit");
  Sound().PlayUIClickSound();
  Sound().PlayUIClickSound();  // overlapping clicks mix on the one player
  Sound().PlaySFX(hit, 0.5f);
  Sound().PlaySFX(hit, 0.f);
  Sound().PlaySFX(hit, -1.f);
  // Only the effects are muted, so this one is expected to sound.
  Sound().PlayMusic(Clip("WinJingle"));
  struct Expected {
    AudioSource* source;
    const char* clip;
    bool oneShot;
    float volume;
    bool muted;
  } expected[] = {{&SFXUI(), "audio/UIClick.json", true, 1.f, true},
                  {&SFXUI(), "audio/UIClick.json", true, 1.f, true},
                  {&SFXGame(), "audio/BallHit.json", true, 0.5f, true},
                  {&Music(), "audio/WinJingle.json", false, 0.5f, false}};
  // Six calls, four records: the scales 0 and -1 leave none, while muted effects are still
  // recorded.
  ASSERT_EQ(Played().size(), std::size(expected)) << "a volume scale of 0 or below plays nothing";
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].clip);
    EXPECT_EQ(Played()[i].source.Get(), expected[i].source);
    EXPECT_EQ(Played()[i].clip, expected[i].clip);
    EXPECT_EQ(Played()[i].oneShot, expected[i].oneShot);
    // The scale times the player's own volume: the hit's 0.5 is all scale, the jingle's 0.5 is the
    // music player's volume.
    EXPECT_FLOAT_EQ(Played()[i].volume, expected[i].volume);
    EXPECT_EQ(Played()[i].muted, expected[i].muted);
  }
  // Compares pointers: loading the same clip again gives the cached object.
  EXPECT_EQ(Music().clip(), Clip("WinJingle"));
  // Muted but still playing: no frame has run since the clicks, so their 0.05 s are not over.
  EXPECT_TRUE(SFXUI().isPlaying());

  // A game reset leaves the music playing.
  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
  EXPECT_TRUE(Music().isPlaying());
  // Looks at the mixer too, since the source's own answer would not show a lost channel.
  EXPECT_TRUE(System().IsMixing(Played().back().voice));
}

}  // namespace sound_manager_test
