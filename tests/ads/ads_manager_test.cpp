// The ads manager on the tests' own network with the real storage, analytics and remote values: start-up by the
// announcement or the timeout (once), the answers to a rewarded-video request and their log lines, the requests'
// conditions, the launch interstitial, the availability poll, the close-time reward; and the preview's countdown.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "ads/ads_interstitial_preview.h"
#include "ads/main_thread_dispatcher.h"
#include "core/game_config_base.h"
#include "platform/canvas/text.h"
#include "platform/engine/type_registry.h"
#include "tests/ads/ads_test_support.h"

namespace ads_test {

using TovrinSDKSlim::AdsInterstitialPreview;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::eRewardVideoCallResult;
using TovrinSDKSlim::GameConfigBase;
using TovrinSDKSlim::RemoteSettingsManager;
namespace Placement = TovrinSDKSlim::RewardVideoPlacementIDs;

// Asks for a video with empty callbacks, for the tests that look only at the answer. The placement
// given here is the one that appears in the recorded network calls.
eRewardVideoCallResult Claim(AdsManagerBase& i_Ads) {
  return i_Ads.ShowRewardVideo(std::function<void()>{}, std::function<void()>{}, Placement::LevelCompleted_ClaimRV);
}

TEST(AdsStartUp, MediationStartsOnceByWhicheverComesFirstOfTheAnnouncementAndTheTimeout) {
  enum class First { Announcement, Timeout };
  for (First first : {First::Announcement, First::Timeout}) {
    SCOPED_TRACE(int(first));
    TempDir dir;
    Launch launch(dir, {});
    // Still short of the two-second timeout, so nothing but the announcement could start the
    // mediation from here.
    launch.Seconds(1.5f);
    EXPECT_EQ(launch.network->Count("Init"), 0) << "waiting for the configuration";
    if (first == First::Announcement) {
      RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Raise(false);  // the flag is ignored
      // Checked without running a frame: the start happens inside the announcement itself.
      EXPECT_EQ(launch.network->Count("Init"), 1);
      // Brings the total to 2.5 s. A timeout that was still pending would fire in this second and
      // add a second Init.
      launch.Seconds(1);  // past the 2 s timeout, which was cancelled
    } else {
      launch.Seconds(0.6f);
      EXPECT_EQ(launch.network->Count("Init"), 1) << "the timeout, on game time";
      // A configuration that arrives after the timeout must not start the mediation again.
      RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Raise(true);
    }
    launch.Seconds(2);
    EXPECT_EQ(launch.network->Count("Init"), 1);
    EXPECT_TRUE(launch.ads->IsInit);
  }
}

TEST(AdsStartUp, TheNetworkIsTheOneTheGameSettingsChooseFoundAmongTheDescendantsInactiveOnesIncluded) {
  struct Case {
    const char* setting;
    const char* expected;  // the registered type of the component taken, "" for none
  };
  const Case cases[] = {
      {"MAX", "MAXMediation"}, {"ironSource", "IronSourceMediation"}, {"ZERBANET", "PalluxMediation"}, {"None", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir dir;
    // The settings file is written before the launch, so that the manager finds the chosen network
    // when it wakes.
    std::ofstream(dir.path / "assets" / "config" / "GameSettings.json")
        << nlohmann::json{{"type", "GameSettings"}, {"AdsMediation", {{"MediationNetworks", c.setting}}}}.dump();
    // Switched off, so that none of them starts: only the lookup is under test.
    nlohmann::json networks = nlohmann::json::array();
    // The networks stand in a different order from the cases, with the one for MAX last. Taking
    // simply the first network found would fail there, and "None" must take nothing although three
    // are present.
    for (const char* type : {"PalluxMediation", "IronSourceMediation", "MAXMediation"})
      networks.push_back({{"name", type}, {"active", false}, {"components", {{{"type", type}}}}});
    // The manager's own network reference is given as null, which leaves it to search its
    // descendants.
    Launch launch(dir, {}, {{"IMediationNetwork", nullptr}}, networks);
    // The manager holds the network as an interface; the cast reaches the component behind it so
    // that its registered type can be read. With no network the cast gives null and the name
    // compared is empty.
    auto* taken = dynamic_cast<engine::Component*>(launch.ads->MediationNetwork());
    const engine::TypeEntry* type = taken ? engine::TypeRegistry::Find(std::type_index(typeid(*taken))) : nullptr;
    EXPECT_EQ(type ? type->shortName : "", c.expected);
    EXPECT_NE(launch.ads->GetComponent<TovrinSDKSlim::MainThreadDispatcher>(), nullptr) << "added at wake";
  }
}

TEST(AdsStartUp, TheTimeoutRunsOnGameTimeAndWaitsWhileTheGameIsPaused) {
  TempDir dir;
  Launch launch(dir, {});
  // Five seconds pass with the scale at 0, far more than the timeout, and none of it counts. Once
  // the scale is 1 again the full two seconds are still to run.
  engine::Time::SetTimeScale(0);
  launch.Seconds(5);
  EXPECT_EQ(launch.network->Count("Init"), 0);
  engine::Time::SetTimeScale(1);
  launch.Seconds(2);
  EXPECT_EQ(launch.network->Count("Init"), 1);
}

TEST(AdsStartUp, TheDelayedStartShowsTheBannerAndLoadsAnInterstitialOnlyWhereRemotelyOn) {
  struct Case {
    RemoteValues remote;
    bool autoShowBanner;
    std::vector<std::string> calls;
  };
  // The second case needs both remote values on, the third shows that AutoShowBanner can hold back
  // a banner that is remotely on, and in the last one IsAdsEnabled at 0 stops even Init.
  const Case cases[] = {
      {{}, true, {"Init"}},  // the shipped defaults: banner and interstitials off
      {{{"IsBannerEnabled", 1}, {"IsInterstitialEnabled", 1}}, true, {"Init", "ShowBanner None", "LoadInterstitial"}},
      {{{"IsBannerEnabled", 1}}, false, {"Init"}},
      {{{"IsAdsEnabled", 0}, {"IsBannerEnabled", 1}, {"IsInterstitialEnabled", 1}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.calls));
    TempDir dir;
    Launch launch(dir, c.remote, {{"AutoShowBanner", c.autoShowBanner}, {"BannerDelayStart", 1.0}});
    // Two seconds of timeout and half of the one-second BannerDelayStart: Init has been called,
    // but the banner and the interstitial load are still waiting.
    launch.Seconds(2.5f);
    // With ads switched off the manager does not initialise, so there is no Init to expect and
    // this check is skipped.
    if (launch.ads->IsInit) EXPECT_EQ(launch.network->Calls, std::vector<std::string>{"Init"}) << "1 s later";
    launch.Seconds(1);
    EXPECT_EQ(launch.network->Calls, c.calls);
  }
}

TEST(AdsRequests, ARewardedVideoRequestAnswersWhyItWasNotShownAndLogsTheRemoteSwitches) {
  struct Case {
    const char* name;
    RemoteValues remote;
    // Runs between start-up and the request. Values changed here show that the request reads the
    // remote switches at the time of the call and not as they were at start-up.
    std::function<void(Launch&)> after;  // after start-up (or not)
    eRewardVideoCallResult result;
    std::string log;  // the error line on stderr, "" for none
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"ads off: never started, so not initialised (1) before disabled (2)",
       {{"IsAdsEnabled", 0}},
       [](Launch&) {},
       eRewardVideoCallResult::AdsMediationNotInitialized,
       "",
       {}},
      {"before start-up", {}, [](Launch&) {}, eRewardVideoCallResult::AdsMediationNotInitialized, "", {}},
      {"ads switched off after start-up",
       {},
       [](Launch& l) { l.Remote().IsAdsEnabled.SetValue(false); },
       eRewardVideoCallResult::AdsMediationIsDisabledByRemoteSettings,
       "error: Ads : ShowRewardVideo() Ads Mediation is disabled by RemoteSettings\n",
       {"Init"}},
      {"videos switched off after start-up",
       {},
       [](Launch& l) { l.Remote().IsRewardVideosEnabled.SetValue(false); },
       eRewardVideoCallResult::RewardVideoIsDisabledByRemoteSettings,
       "error: Ads : ShowRewardVideo() RewardVideo is disabled by RemoteSettings\n",
       {"Init"}},
      {"none loaded", {}, [](Launch&) {}, eRewardVideoCallResult::RewardVideoIsNotAvailable, "", {"Init"}},
      {"loaded",
       {},
       [](Launch& l) { l.network->RewardVideoAvailable = true; },
       eRewardVideoCallResult::Success,
       "",
       {"Init", "ShowRewardVideo LevelCompleted_ClaimRV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Launch launch(dir, c.remote);
    // The 3.1 s cover the two-second timeout with room to spare; the one case left out sends its
    // request to a manager that has not started.
    if (std::string(c.name) != "before start-up") launch.Seconds(3.1f);  // past the timeout
    c.after(launch);
    // The log is switched on only around the request, so the captured text holds that request's
    // lines and nothing from start-up.
    engine::Debug::SetLogEnabled(true);  // the registry's wake switched the log off
    testing::internal::CaptureStderr();
    const eRewardVideoCallResult result = Claim(*launch.ads);
    const std::string log = testing::internal::GetCapturedStderr();
    engine::Debug::SetLogEnabled(false);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log, c.log);
    // Every refused request leaves the list as it was before: a refusal must not reach the network
    // at all.
    EXPECT_EQ(launch.network->Calls, c.calls);
  }
}

TEST(AdsRequests, ShowsAskNothingOfTheNetworkBeforeStartUpOrWhenSwitchedOffAndAnInterstitialNotLoadedIsLoaded) {
  TempDir dir;
  Launch launch(dir, {{"IsBannerEnabled", 1}, {"IsInterstitialEnabled", 1}}, {{"AutoShowBanner", false}});
  int shown = 0;
  // Both formats are remotely on here, so the only thing that can hold these calls back is the
  // missing start-up.
  launch.ads->ShowBanner([&](const std::string&) { ++shown; }, Placement::None);
  launch.ads->ShowInterstitial([&](const std::string&) { ++shown; }, Placement::None);
  launch.ads->HideBanner();
  launch.ads->LoadInterstitial();
  EXPECT_TRUE(launch.network->Calls.empty()) << "not initialised";
  launch.Started();
  // Drops the calls made by start-up, so that the list compared at the end holds only this test's
  // requests.
  launch.network->Calls.clear();

  // With none loaded the request turns into a load, and the callback is not called: the count
  // after the next, played interstitial is 1 and not 2.
  launch.ads->ShowInterstitial([&](const std::string&) { ++shown; }, Placement::None);
  EXPECT_EQ(launch.network->Calls, std::vector<std::string>{"LoadInterstitial"}) << "none loaded: only a load";
  launch.network->InterstitialAvailable = true;
  launch.ads->ShowInterstitial([&](const std::string&) { ++shown; }, Placement::None);
  launch.network->PlayInterstitial();
  EXPECT_EQ(shown, 1);
  // A banner has no separate playing step, so its callback has already run when ShowBanner
  // returns.
  launch.ads->ShowBanner([&](const std::string&) { ++shown; }, Placement::None);
  EXPECT_EQ(shown, 2);
  launch.ads->HideBanner();
  launch.ads->DestroyBanner();

  // Everything from here on is refused: the list keeps its five earlier entries and the count
  // stays at 2.
  launch.Remote().IsBannerEnabled.SetValue(false);
  launch.Remote().IsInterstitialEnabled.SetValue(false);
  launch.ads->ShowBanner([&](const std::string&) { ++shown; }, Placement::None);
  launch.ads->ShowInterstitial([&](const std::string&) { ++shown; }, Placement::None);
  launch.ads->LoadInterstitial();
  EXPECT_EQ(launch.network->Calls, (std::vector<std::string>{"LoadInterstitial", "ShowInterstitial", "ShowBanner None",
                                                             "HideBanner", "DestroyBanner"}));
  EXPECT_EQ(shown, 2);
}

TEST(AdsRequests, DummyAdsAreAskedForOnlyInADebugBuildAndStillNeedTheStartUp) {
  GameConfigBase& config = GameConfigBase::CurrentBase();
  for (bool debugBuild : {false, true}) {
    SCOPED_TRACE(debugBuild);
    TempDir dir;
    Launch launch(dir, {{"IsInterstitialEnabled", 1}});
    // Set after the launch so that it holds for the requests below, and turned off again at the
    // end of each pass.
    engine::Application::SetDebugBuild(debugBuild);
    config.AdsMediation.SetForceUseDummyAdsOnDevice(true);
    EXPECT_EQ(config.AdsMediation.UseDummyAdsOnDevice(), debugBuild) << "a release build never uses dummy ads";
    // With dummy ads in use an ad counts as loaded at any time, but a request before start-up is
    // still refused, as the Claim below shows.
    EXPECT_EQ(launch.ads->IsRewardVideoLoaded(), debugBuild) << "even before start-up";
    EXPECT_EQ(launch.ads->IsInterstitialLoaded(), debugBuild);
    EXPECT_EQ(Claim(*launch.ads), eRewardVideoCallResult::AdsMediationNotInitialized);
    launch.Started();
    launch.network->Calls.clear();
    EXPECT_EQ(Claim(*launch.ads),
              debugBuild ? eRewardVideoCallResult::Success : eRewardVideoCallResult::RewardVideoIsNotAvailable);
    // The network has no interstitial loaded. In a debug build the dummy is shown all the same; in
    // a release build the request only starts a load.
    launch.ads->ShowInterstitial({}, Placement::None);
    const std::vector<std::string> calls =
        debugBuild ? std::vector<std::string>{"ShowRewardVideo LevelCompleted_ClaimRV dummy", "ShowInterstitial dummy"}
                   : std::vector<std::string>{"LoadInterstitial"};
    EXPECT_EQ(launch.network->Calls, calls);
    // The configuration object is shared and lives on after this launch, so the switch must not
    // stay on for later tests.
    config.AdsMediation.SetForceUseDummyAdsOnDevice(false);
    engine::Application::SetDebugBuild(false);
  }
}

TEST(AdsRequests, TheButtonsFormRewardsAtCloseAfterTheCountersAndAFailedCloseCallsTheOtherCallback) {
  TempDir dir;
  // The two cool-downs differ on purpose: a counter of 7 after the video can only come from
  // RewardVideoCoolDown, not from the interstitial's 30.
  Launch launch(dir, {{"InterstitialCoolDown", 30}, {"RewardVideoCoolDown", 7}});
  launch.Started();
  launch.network->RewardVideoAvailable = true;
  std::vector<std::string> heard;
  auto show = [&] {
    return launch.ads->ShowRewardVideo(
        [&] {
          // The counters are read inside the callback, so the text records what the game would see
          // at the moment of its reward: the video already counted and the cool-down already set.
          heard.push_back("success, videos " + std::to_string(launch.Storage().TotalVideosWatched()) + ", cool-down " +
                          std::to_string(launch.Storage().InterstitialCoolDownCounter));
        },
        [&] { heard.push_back("fail"); }, Placement::LevelFailedRevive_ReviveRV);
  };
  ASSERT_EQ(show(), eRewardVideoCallResult::Success);
  launch.network->RewardVideo()->SimulateShownSuccessAndClose();  // the test network's own: does nothing
  EXPECT_TRUE(heard.empty());
  // The failed close comes first. Since the later success reports one video watched and not two, a
  // failed video is not counted.
  launch.network->PlayRewardVideo(false);
  ASSERT_EQ(show(), eRewardVideoCallResult::Success);
  launch.network->PlayRewardVideo(true);
  EXPECT_EQ(heard, (std::vector<std::string>{"fail", "success, videos 1, cool-down 7"}));
}

TEST(AdsRequests, TheLaunchInterstitialShowsOnTheFirstReadyNotificationOnly) {
  struct Case {
    RemoteValues remote;
    int shown;
  };
  // The two cases differ only in InterstitalSessionStartEnabled, so the launch interstitial
  // depends on that value as well as on interstitials being on.
  for (const Case& c : {Case{{{"InterstitalSessionStartEnabled", 1}, {"IsInterstitialEnabled", 1}}, 1},
                        Case{{{"IsInterstitialEnabled", 1}}, 0}}) {
    SCOPED_TRACE(c.shown);
    TempDir dir;
    Launch launch(dir, c.remote);
    launch.Started();
    launch.network->InterstitialReady();
    // The second notification must do nothing: the listener is taken off at the first, whether or
    // not an interstitial was shown.
    launch.network->InterstitialReady();
    EXPECT_EQ(launch.Interstitials(), c.shown);
    EXPECT_EQ(launch.network->OnInterstitialAdReadyEvent().Count(), 0u) << "no listener left";
  }
}

TEST(AdsRequests, TheAvailabilityPollRaisesEachChangeOnceEveryTwoSecondsOfGameTime) {
  TempDir dir;
  Launch launch(dir, {});
  std::vector<bool> heard;
  engine::Subscriptions subs;
  // The event is static, and the handler is added before start-up so that an early poll would be
  // heard too.
  subs.Add(AdsManagerBase::OnRewardVideoAvailabilityChange, [&](bool v) { heard.push_back(v); });
  launch.network->RewardVideoAvailable = true;
  launch.Seconds(1.9f);
  EXPECT_TRUE(heard.empty()) << "no poll before start-up";
  launch.Started();
  // Long enough for exactly one poll, which finds the video that became available before start-up.
  launch.Seconds(2.1f);
  EXPECT_EQ(heard, std::vector<bool>{true});
  // Two more polls fall within these 4.1 s; both find the same answer and raise nothing.
  launch.Seconds(4.1f);
  EXPECT_EQ(heard, std::vector<bool>{true}) << "no change, no event";
  launch.network->RewardVideoAvailable = false;
  // The video is gone by now, but with the scale at 0 the poll does not come round, so the change
  // goes unheard until the game runs again.
  engine::Time::SetTimeScale(0);
  launch.Seconds(3);
  EXPECT_EQ(heard, std::vector<bool>{true}) << "a paused game does not poll";
  engine::Time::SetTimeScale(1);
  launch.Seconds(2.1f);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(AdsRequests, PauseAndTheDebugEntriesReachTheNetwork) {
  TempDir dir;
  // The automatic banner is off, so the ShowBanner in the expected list comes from the debug entry
  // alone.
  Launch launch(dir, {{"IsInterstitialEnabled", 1}, {"IsBannerEnabled", 1}}, {{"AutoShowBanner", false}});
  launch.Started();
  // Without a loaded interstitial the debug entry would lead to a load and not to the
  // ShowInterstitial expected below.
  launch.network->InterstitialAvailable = true;
  launch.network->Calls.clear();
  launch.rt.SetApplicationPaused(true);
  launch.rt.SetApplicationPaused(false);
  launch.ads->ShowMediationDebugPanel();
  launch.ads->InvokeBannerShown();
  launch.ads->InvokeBannerHidden();
  launch.ads->InvokeDestroyBanner();
  launch.ads->InvokeInterstitialShown();
  launch.ads->ShowRewardVideo_Debug();
  EXPECT_EQ(launch.network->Calls,
            (std::vector<std::string>{"Pause", "Resume", "ShowMediationDebugger", "ShowBanner None", "HideBanner",
                                      "DestroyBanner", "ShowInterstitial"}))
      << "the debug video is not loaded: no show";
}

// The preview: an overlay object with the descendants "Root" and "Root/Count" (a text), on real time.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* go = engine::GameObject::Create("Preview");
    engine::GameObject* root = engine::GameObject::Create("Root", &go->transform());
    count = engine::GameObject::Create("Count", &root->transform())->AddComponent<engine::canvas::Text>();
    // Added after the descendants exist, because the preview looks for "Root" and the count text
    // by name and these tests do not wire them.
    preview = go->AddComponent<AdsInterstitialPreview>();
    // Hidden only after the preview has been added, so that Show has to make it visible.
    root->SetActive(false);
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Time::SetTimeScale(1);
  }
  engine::Runtime rt{engine::RuntimeOptions{}};
  engine::canvas::Text* count = nullptr;
  AdsInterstitialPreview* preview = nullptr;
};

TEST_F(PreviewTest, CountsDownOnRealTimeAndAsksForTheAdWhenTheOneHasBeenShownItsTime) {
  engine::Time::SetTimeScale(0);  // a paused game still counts
  ASSERT_TRUE(preview->Root) << "found as the descendant \"Root\"";
  bool ad = false, closed = false;
  preview->Show([&] { ad = true; }, [&] { closed = true; });
  EXPECT_TRUE(preview->Root->activeSelf());
  EXPECT_EQ(count->text(), "3");
  std::vector<std::string> texts{"3"};
  std::string adAt, closedAt;
  // Thirty frames are three seconds, twice the countdown to the ad. A preview that does not close
  // then fails the checks below instead of looping without end.
  for (int i = 0; i < 30 && !closed; ++i) {
    rt.RunFrame(0.1f);
    if (count->text() != texts.back()) texts.push_back(count->text());
    // The text is recorded before the flag is looked at, so "0@15" also proves that the 0 was
    // written by the frame that asked for the ad. The steps come at frames 5, 10 and 15, half a
    // second apart.
    if (ad && adAt.empty()) adAt = texts.back() + "@" + std::to_string(i + 1);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"3", "2", "1", "0"}));
  EXPECT_EQ(adAt, "0@15") << "half a second after the 1 appeared (frame 10), with the 0 written";
  EXPECT_TRUE(closed);
  EXPECT_FALSE(preview->Root->activeSelf());
}

TEST_F(PreviewTest, StepCountZeroRequestsNoAdAndADisabledPreviewShowsAtOnce) {
  struct Case {
    const char* name;
    bool enabled;
    int steps;
    float delay;
    bool ad;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"step count 0: reads 0, closes, no ad", true, 0, 0.5f, false, {"close"}},
      {"disabled: the ad, then the close, at once", false, 3, 0.5f, true, {"ad", "close"}},
      {"no delay: the whole count at once", true, 3, 0.f, true, {"ad", "close"}},
  };
  // One preview serves all the cases, so each sets all three fields, and the last check of a case
  // confirms that it ends hidden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preview->IsEnabled = c.enabled;
    preview->StepCount = c.steps;
    preview->DelayPerStep = c.delay;
    std::vector<std::string> calls;
    preview->Show([&] { calls.push_back("ad"); }, [&] { calls.push_back("close"); });
    // Only the zero-step case gets here: it shows the 0 at once and still waits out one delay
    // before closing, so no callback has run yet.
    if (c.delay > 0 && c.enabled) {
      EXPECT_EQ(count->text(), "0");
      EXPECT_TRUE(calls.empty());
    }
    // One second of frames, enough for the single half-second step of the first case; for the
    // other two it shows that nothing is called twice.
    for (int i = 0; i < 10; ++i) rt.RunFrame(0.1f);
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(preview->Root->activeSelf());
  }
}

TEST(AdsPreview, AnInterstitialGoesThroughThePreviewWhenTheManagerHasOne) {
  TempDir dir;
  // Contains only the names and components the preview searches for; its step count and delay are
  // left at their defaults.
  const nlohmann::json previewObject = {
      {"name", "Preview"},
      {"components", {{{"type", "AdsInterstitialPreview"}}}},
      {"children", {{{"name", "Root"}, {"children", {{{"name", "Count"}, {"components", {{{"type", "Text"}}}}}}}}}}};
  Launch launch(dir, {{"IsInterstitialEnabled", 1}}, {{"AdsInterstitialPreview", "Preview"}},
                nlohmann::json::array({previewObject}));
  launch.Started();
  launch.network->InterstitialAvailable = true;
  launch.ads->ShowInterstitial({}, Placement::None);
  EXPECT_EQ(launch.Interstitials(), 0) << "the countdown first";
  // Three steps of half a second make 1.5 s. At 1.4 s the ad must still be held back, and at 1.6 s
  // it must have been asked for once.
  launch.Seconds(1.4f);
  EXPECT_EQ(launch.Interstitials(), 0);
  launch.Seconds(0.2f);
  EXPECT_EQ(launch.Interstitials(), 1) << "when the 1 has been shown half a second";
}

}  // namespace ads_test

namespace ads_test {

TEST(AdsMediationSettings, TheEditorAccessorsReadTheRemoteValuesAndWriteTheirDefaultsAndValues) {
  TempDir dir;
  // The banner is off in the shipped defaults, so reading it as on proves that the accessor
  // returns the stored value.
  Launch launch(dir, {{"IsBannerEnabled", 1}, {"InterstitialCoolDown", 9}});
  TovrinSDKSlim::AdsMediation& settings = GameConfigBase::CurrentBase().AdsMediation;
  auto& remote = launch.Remote();
  EXPECT_TRUE(settings.IsBannerEnabled()) << "the stored value, not the default";
  EXPECT_EQ(settings.InterstitialCoolDown(), 9);
  EXPECT_TRUE(settings.IsAdsEnabled());
  EXPECT_FALSE(settings.IsInterstitialEnabled());

  // Each setter changes the value and its default together, which is why both are checked below.
  settings.SetIsInterstitialEnabled(true);
  settings.SetInterstitialMinLevel(4);
  settings.SetRewardVideoCoolDown(12);
  settings.SetIsRewardVideosEnabled(false);
  EXPECT_TRUE(remote.IsInterstitialEnabled.Value());
  EXPECT_TRUE(remote.IsInterstitialEnabled.DefaultValue());
  EXPECT_EQ(remote.InterstitialMinLevel.Value(), 4);
  EXPECT_EQ(remote.InterstitialMinLevel.DefaultValue(), 4);
  EXPECT_EQ(remote.RewardVideoCoolDown.Value(), 12);
  EXPECT_FALSE(remote.IsRewardVideosEnabled.Value());
  // The fallback of -1 would show up here if nothing had been stored under that key.
  EXPECT_EQ(PlayerPrefs::GetInt("InterstitialMinLevel", -1), 4) << "stored under the remote key";
  EXPECT_EQ(settings.InterstitialMinLevel(), 4);
}

}  // namespace ads_test
