// Interstitial pacing through the real ads manager, storage, analytics and remote values: sequences of level ends
// against the interstitials the network is asked to show, in counter mode and in time-based mode.
#include <gtest/gtest.h>

#include <string>

#include "tests/ads/ads_test_support.h"

namespace ads_test {

ENGINE_REGISTER_COMPONENT(ads_test::TestNetwork);

// The interstitials on, the network started; "IsInterstitialEnabled" may be overridden by the case.
RemoteValues Paced(RemoteValues i_Values) {
  i_Values.emplace("IsInterstitialEnabled", 1);
  return i_Values;
}

// Steps, one letter each: W a win then the level load, F a final failure then the load, L a level load with no level
// ended (the first of a launch), r a rewarded video watched to the end, y / n an interstitial loaded / none loaded.
// expected: one mark per W, F or L: '+' an interstitial was asked to show there, '.' none.
struct PacingCase {
  const char* name;
  RemoteValues remote;
  int startLevel;  // stored level at the first step
  const char* steps;
  const char* expected;
};

TEST(InterstitialPacing, CounterModeShowsEveryNthEndOfEachKindAndServesAPendingOneAtTheNextEnd) {
  const PacingCase cases[] = {
      {"complete counter 2: after wins 2 and 4", Paced({{"InterstitialLevelCompleteCounter", 2}}), 1, "yWWWW", ".+.+"},
      {"complete counter 1: after every win", Paced({{"InterstitialLevelCompleteCounter", 1}}), 1, "yWWW", "+++"},
      {"failed counter 0: failures never, wins by their own counter",
       Paced({{"InterstitialLevelCompleteCounter", 2}, {"InterstitialLevelFailedCounter", 0}}), 1, "yFWFWFFW",
       "...+..."},
      {"failed counter 2 beside complete counter 3",
       Paced({{"InterstitialLevelCompleteCounter", 3}, {"InterstitialLevelFailedCounter", 2}}), 1, "yFFWWW", ".+..+"},
      // Due with nothing loaded: pending; a failure serves it without counting; the win counter left at 0 reloads at
      // the next win, which neither counts nor shows.
      {"pending with nothing loaded",
       Paced({{"InterstitialLevelCompleteCounter", 1}, {"InterstitialLevelFailedCounter", 3}}), 1, "nWWyFWW", "..+.+"},
      {"pending stays while nothing is loaded", Paced({{"InterstitialLevelCompleteCounter", 1}}), 1, "nWWWyW", "...+"},
      {"interstitials off remotely",
       {{"IsInterstitialEnabled", 0}, {"InterstitialLevelCompleteCounter", 1}},
       1,
       "yWW",
       ".."},
      {"the first load of a launch asks nothing", Paced({{"InterstitialLevelCompleteCounter", 1}}), 1, "yLW", ".+"},
      {"no interstitial after a watched video", Paced({{"InterstitialLevelCompleteCounter", 1}}), 1, "yrWWrFW", ".+.+"},
      // The reported level is the stored one plus 1: the win on stored level 2 already qualifies for minimum 3.
      {"minimum level 3 with the analytics offset",
       Paced({{"InterstitialLevelCompleteCounter", 1}, {"InterstitialMinLevel", 3}}), 1, "yWW", ".+"},
      {"minimum level 4: the win on stored level 2 does not count",
       Paced({{"InterstitialLevelCompleteCounter", 2}, {"InterstitialMinLevel", 4}}), 1, "yWWWW", "...+"},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Launch launch(dir, c.remote);
    launch.Started();
    launch.Storage().SetCurrentLevel(c.startLevel);
    std::string marks;
    for (const char* s = c.steps; *s; ++s) {
      const int before = launch.Interstitials();
      switch (*s) {
        case 'W':
          launch.Win();
          break;
        case 'F':
          launch.Fail();
          break;
        case 'L':
          launch.ads->LevelLoaded();
          break;
        case 'r':
          launch.WatchVideo();
          break;
        case 'y':
          launch.network->InterstitialAvailable = true;
          break;
        case 'n':
          launch.network->InterstitialAvailable = false;
          break;
      }
      if (*s == 'W' || *s == 'F' || *s == 'L') marks += launch.Interstitials() > before ? '+' : '.';
    }
    EXPECT_EQ(marks, c.expected);
  }
}

TEST(InterstitialPacing, AfterAWinThePacingSeesTheLevelJustWonAndTheStoredLevelIsRestored) {
  TempDir dir;
  Launch launch(dir, Paced({{"InterstitialLevelCompleteCounter", 1}, {"InterstitialMinLevel", 7}}));
  launch.Started();
  launch.network->InterstitialAvailable = true;
  launch.Storage().SetCurrentLevel(5);
  launch.Win();  // won on stored level 5 (reported 6): the screen stored 6 before the reload
  EXPECT_EQ(launch.Interstitials(), 0) << "decided on the level just won, not the one stored for the next";
  EXPECT_EQ(launch.Storage().CurrentLevel(), 6) << "restored";
  launch.Win();  // stored 6, reported 7
  EXPECT_EQ(launch.Interstitials(), 1);
  EXPECT_EQ(launch.Storage().CurrentLevel(), 7);
}

TEST(InterstitialPacing, TimeBasedModeShowsAtTheFirstEndAfterTheCoolDownThenWaitsItOutAgain) {
  for (bool videoBefore : {false, true}) {
    SCOPED_TRACE(videoBefore);
    TempDir dir;
    Launch launch(dir, Paced({{"InterstitialCoolDown", 30}}));
    EXPECT_EQ(launch.Storage().InterstitialCoolDownCounter, 30) << "set at wake";
    launch.network->InterstitialAvailable = true;
    launch.Started();
    launch.Fail();  // IsFirstAttempt goes; a few seconds in: within the cool-down
    EXPECT_EQ(launch.Interstitials(), 0);
    launch.Seconds(25);
    launch.Win();
    EXPECT_EQ(launch.Interstitials(), 0) << "about 28 s after launch";
    launch.Seconds(5);  // a little more than 30 s of game time since launch
    if (videoBefore) {
      launch.WatchVideo();
      launch.Win();
      EXPECT_EQ(launch.Interstitials(), 0) << "a watched video since the last load keeps it back";
      EXPECT_EQ(launch.Storage().InterstitialCoolDownCounter, 0) << "\"RewardVideoCoolDown\" is 0 here";
    }
    launch.Win();
    EXPECT_EQ(launch.Interstitials(), 1);
    launch.network->PlayInterstitial();
    EXPECT_EQ(launch.Storage().InterstitialCoolDownCounter, 30) << "a shown interstitial restarts the cool-down";
    EXPECT_EQ(launch.Storage().TotalInterstitialsWatched(), 1);
    launch.Seconds(10);
    launch.Fail();
    launch.Win();
    EXPECT_EQ(launch.Interstitials(), 1) << "inside the cool-down nothing is remembered";
    launch.Seconds(21);
    launch.Fail();
    EXPECT_EQ(launch.Interstitials(), 2) << "either kind of level end, once the cool-down has run out";
  }
}

TEST(InterstitialPacing, ARewardedVideoSetsTheCoolDownToItsOwnRemoteValue) {
  TempDir dir;
  Launch launch(dir, Paced({{"InterstitialCoolDown", 30}, {"RewardVideoCoolDown", 12}}));
  launch.Started();
  launch.WatchVideo();
  EXPECT_EQ(launch.Storage().InterstitialCoolDownCounter, 12);
  EXPECT_EQ(launch.Storage().TotalVideosWatched(), 1);
}

}  // namespace ads_test
