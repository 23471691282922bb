// The countdown of the crowd phase, frame by frame in the real runtime, with a 10-second countdown from the tests'
// own tuning.
#include "crowd_test_support.h"
#include "game/managers/timer_to_battle_manager.h"

using namespace crowd_test;
using QB::Game::Managers::TimerToBattleManager;

namespace {

class TimerToBattleTest : public CrowdTest {
 protected:
  void SetUp() override {
    CrowdTest::SetUp();
    // The base set-up has to come first. The frame after this lets the component start before the
    // listeners are added, so the lists hold nothing from its waking.
    timer = Make(R"({"name": "TimerToBattle", "components": [ { "type": "TimerToBattleManager" } ]})")
                ->GetComponent<TimerToBattleManager>();
    Frame();
    on.On(TimerToBattleManager::OnProgressionUpdated, [this](float p) {
      progress.push_back(p);
      progressFrames.push_back(engine::Time::frameCount());
    });
    on.On(TimerToBattleManager::OnTimerCompleted, [this] {
      completedFrames.push_back(engine::Time::frameCount());
      // Read inside the event, so it is the countdown's own time at the moment it ends.
      completedAt = timer->TimeNow();
    });
  }

  TimerToBattleManager* timer = nullptr;
  std::vector<float> progress;
  // progressFrames runs parallel to progress: entry i is the frame in which value i arrived.
  std::vector<uint64_t> progressFrames, completedFrames;
  float completedAt = 0;
};

TEST_F(TimerToBattleTest, ProgressRisesToJustUnderOneAndTheEndComesOnceInTheFirstFramePastTheTime) {
  // At half speed the countdown must take twice as many frames, which shows that it counts game
  // time.
  for (float scale : {1.f, 0.5f}) {
    SCOPED_TRACE(scale);
    progress.clear(), progressFrames.clear(), completedFrames.clear();
    engine::Time::SetTimeScale(scale);
    const float step = k_Frame * scale;  // game seconds per frame
    StartLevel();
    EXPECT_TRUE(timer->IsWork());
    // The argument is in unscaled seconds: at scale 0.5 it is 21, or 10.5 of game time, enough to
    // pass 10.
    Frames(10 / scale + 1);

    ASSERT_EQ(completedFrames.size(), 1u);
    EXPECT_GT(completedAt, 10.f);
    EXPECT_LE(completedAt - step, 10.f + 1e-4f) << "the frame before had not passed it";
    ASSERT_FALSE(progress.empty());
    // The first frame already counts: at scale 1 it reports (1/60) / 10, about 0.00167.
    EXPECT_NEAR(progress.front(), step / 10, 1e-6f);
    EXPECT_LE(progress.back(), 1.f);
    EXPECT_GT(progress.back(), 1.f - step / 10 - 1e-4f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progressFrames.back() + 1, completedFrames[0]) << "every frame until the end, none in it";
    // As many entries as frames between first and last means that no frame was skipped or reported
    // twice.
    EXPECT_EQ(progressFrames.size(), size_t(progressFrames.back() - progressFrames.front() + 1));
    EXPECT_FALSE(timer->IsWork());
  }
}

TEST_F(TimerToBattleTest, AGameResetStopsTheCountdownAndTheNextLevelStartsItFromZero) {
  StartLevel();
  Frames(3);
  GameManagerBase::OnGameReset.Raise();
  EXPECT_FALSE(timer->IsWork());
  EXPECT_EQ(timer->TimeNow(), 0.f);
  size_t sent = progress.size();
  Frames(10);
  EXPECT_EQ(progress.size(), sent);
  EXPECT_TRUE(completedFrames.empty());

  StartLevel();
  Frame();
  // A countdown resumed from the 3 s before the reset would report about 0.3 here.
  EXPECT_NEAR(progress.back(), k_Frame / 10, 1e-6f);
  Frames(10.1f);
  EXPECT_EQ(completedFrames.size(), 1u);
}

TEST_F(TimerToBattleTest, ASwitchedOffCountdownNeverRuns) {
  // Changed after the component woke but before the level starts, so the switch must be honoured
  // at the start.
  GameConfig::Current().GamePlay.TimerToBalls.IsWork = false;
  StartLevel();
  EXPECT_FALSE(timer->IsWork());
  Frames(12);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(completedFrames.empty());
}

}  // namespace
