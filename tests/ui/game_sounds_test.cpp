// The game's effect sounds reach the gameplay player of the shipped sound manager.
#include <gtest/gtest.h>

#include "core/game_manager_base.h"
#include "game/balls/ball_base.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"

namespace game_sounds_test {

// Loads the shipped sound manager, raises the ball death and level completed events, and reads
// from the audio system's play log which clip went to which source. Preferences are kept in
// memory, so stored settings neither affect the test nor get changed by it.
TEST(GameSoundsTest, AFallingBallWhooshesAndAWonLevelPlaysTheJingleOnTheGameplayPlayer) {
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
  engine::Assets::ClearCache();
  engine::Runtime rt;
  engine::Instantiate(engine::Assets::LoadTemplate("audio/SoundManager.json"));
  rt.RunFrame(1 / 60.f);
  auto& audio = engine::audio::AudioSystem::Current();
  audio.ClearPlayed();  // the music that started on awake

  QB::Game::Objects::BallBase::OnDie.Raise(nullptr);
  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnLevelCompleted.Raise();
  // An ASSERT, because the indexed reads below need both entries. Their order follows the order in
  // which the events were raised.
  ASSERT_EQ(audio.Played().size(), 2u);
  EXPECT_EQ(audio.Played()[0].clip, "audio/FallWhoosh.json");
  EXPECT_EQ(audio.Played()[1].clip, "audio/WinJingle.json");
  for (const auto& play : audio.Played()) {
    EXPECT_EQ(play.sourceName, "SFXGame");
    EXPECT_TRUE(play.oneShot);
  }
  // The objects go before the asset cache is emptied, so nothing loaded here reaches a later test.
  rt.DestroyAll();
  engine::Assets::ClearCache();
}

}  // namespace game_sounds_test
