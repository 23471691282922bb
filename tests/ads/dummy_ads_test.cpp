// Placeholder ads end to end: the real ads manager on the MAX wrapper and its ad kit (house inventory, no server),
// the placeholder screens from the game's template, and a caller asking for a rewarded video or an interstitial.
// With dummy ads on in a debug build the request opens the placeholder, whose buttons, tapped as a player would,
// give the caller exactly the callbacks of a real ad; with them off, or in a release build, nothing registers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ads_debug_buttons.h"
#include "ads/ads_manager.h"
#include "ads/ads_screens_dummy.h"
#include "core/ads_mediation.h"
#include "core/game_config_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/measurement.h"

namespace dummy_ads_test {

namespace fs = std::filesystem;
using engine::prefs::PlayerPrefs;
using TovrinSDKSlim::AdsScreensDummy;
using TovrinSDKSlim::IAdNetworkError;

constexpr float k_Frame = 1.f / 60.f;

TovrinSDKSlim::AdsMediation& Switch() {
  return TovrinSDKSlim::GameConfigBase::CurrentBase().AdsMediation;
}

// The stored switch, whatever the build makes of it.
bool StoredSwitch() {
  const bool debug = engine::Application::isDebugBuild();
  engine::Application::SetDebugBuild(true);
  const bool stored = Switch().UseDummyAdsOnDevice();
  engine::Application::SetDebugBuild(debug);
  return stored;
}

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "dummy-ads-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// The managers with the real ads manager on the MAX wrapper, and the placeholder screens over everything.
nlohmann::json Scene() {
  const nlohmann::json network = {{"name", "Network"},
                                  {"components", {{{"type", "MAXMediation"}}}},
                                  {"children",
                                   {{{"name", "Banner"}, {"components", {{{"type", "MAXBanner"}}}}},
                                    {{"name", "Interstitial"}, {"components", {{{"type", "MAXInterstitial"}}}}},
                                    {{"name", "RewardVideo"}, {"components", {{{"type", "MAXRewardVideo"}}}}}}}};
  return {{"name", "Root"},
          {"children",
           {{{"name", "Managers"},
             {"components",
              {{{"type", "Managers"},
                {"Storage", "Storage"},
                {"Analytics", "Analytics"},
                {"RemoteSettings", "RemoteSettings"},
                {"Ads", "Ads"}}}},
             {"children",
              {{{"name", "Storage"}, {"components", {{{"type", "StorageManager"}, {"DefaultStartlevel", 1}}}}},
               {{"name", "Analytics"}, {"components", {{{"type", "AnalyticsManager"}}}}},
               {{"name", "RemoteSettings"},
                {"components", {{{"type", "RemoteSettingsManager"}, {"FirebaseRemoteConfigTimeout", 60}}}}},
               {{"name", "Ads"},
                {"components",
                 {{{"type", "AdsManager"},
                   {"RemoteConfigTimeoutSeconds", 0},
                   {"AutoShowBanner", false},
                   {"IMediationNetwork", "Network"}}}},
                {"children", {network}}}}}},
            {{"template", "templates/AdsDummyScreens.json"}},
            {{"template", "templates/AdsDebugPanel.json"}}}}};
}

// What the caller of a request heard, in order.
struct Heard {
  std::vector<std::string> events;
  void operator()(std::string i_Event) { events.push_back(std::move(i_Event)); }
};

class DummyAdsTest : public ::testing::Test {
 protected:
  DummyAdsTest() : rt(engine::RuntimeOptions{ASSETS_DIR, 0, dir.path / "prefs.sqlite3"}) {}

  void SetUp() override {
    m_DebugBuild = engine::Application::isDebugBuild();
    m_StoredSwitch = StoredSwitch();
    engine::Application::SetPersistentDataPath(dir.path.string());
    engine::canvas::Screen::SetResolution(1080, 1920);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("FlushDeviceConfig", "1");  // the stored remote values are this build's
    for (const char* key : {"IsAdsEnabled", "IsInterstitialEnabled", "IsRewardVideosEnabled"})
      PlayerPrefs::SetInt(key, 1);
    PlayerPrefs::SetInt("IsBannerEnabled", 0);
  }
  void TearDown() override {
    rt.DestroyAll();
    Switch().SetForceUseDummyAdsOnDevice(m_StoredSwitch);
    engine::Application::SetDebugBuild(m_DebugBuild);
    engine::canvas::Screen::SetResolution(540, 960);
  }

  // A launch of the given build with the stored switch as given.
  void Launch(bool i_DebugBuild, bool i_Switch) {
    engine::Application::SetDebugBuild(i_DebugBuild);
    Switch().SetForceUseDummyAdsOnDevice(i_Switch);
    root = engine::Instantiate(engine::ParseTemplate(Scene(), "dummy_ads.json"));
    ads = root->transform().Find("Managers/Ads")->gameObject().GetComponent<QB::Game::Managers::AdsManager>();
    dummy = root->transform().Find("AdsDummyScreens")->gameObject().GetComponent<AdsScreensDummy>();
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(dummy, nullptr);
    rt.RunFrame(k_Frame);
  }
  // The kit starts on its worker thread; the frames carry its announcement to the main thread. The bound only keeps
  // a broken start-up from hanging the test.
  void Started() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ads->IsInit && std::chrono::steady_clock::now() < giveUp) rt.RunFrame(k_Frame);
    ASSERT_TRUE(ads->IsInit) << "the network never started";
  }
  void Frames(int n) { rt.RunFrames(n, k_Frame); }
  // Notifications reach the main thread through the dispatcher a few frames later; two seconds of frames bound the
  // wait so that one that never comes fails the check after it.
  template <class P>
  void Until(P i_Done) {
    for (int i = 0; i < 120 && !i_Done(); ++i) rt.RunFrame(k_Frame);
  }
  void UntilShown(const std::string& i_Screen) {
    Until([&] { return Shown(i_Screen); });
  }

  engine::GameObject& Object(const std::string& i_Path) {
    engine::Transform* t = root->transform().Find("AdsDummyScreens/" + i_Path);
    EXPECT_NE(t, nullptr) << i_Path;
    return t->gameObject();
  }
  bool Shown(const std::string& i_Screen) { return Object(i_Screen).activeInHierarchy(); }
  // A finger on the button's centre, down and up.
  void Tap(const std::string& i_Button) {
    const engine::Vector2 at =
        engine::canvas::ScreenRectOf(*Object(i_Button).GetComponent<engine::canvas::RectTransform>(), nullptr).center();
    engine::canvas::Input::InjectPointerDown(at);
    rt.RunFrame(k_Frame);
    engine::canvas::Input::InjectPointerUp(at);
    rt.RunFrame(k_Frame);
  }

  TovrinSDKSlim::eRewardVideoCallResult AskVideo(Heard& i_Heard) {
    return ads->ShowRewardVideo(
        [&](const std::string& p) { i_Heard("success " + p); }, "LevelCompleted_ClaimRV",
        [&](const std::string& p) { i_Heard("open " + p); },
        [&](const std::string& p, bool ok) { i_Heard("close " + p + (ok ? " true" : " false")); },
        [&](const std::string& p, const IAdNetworkError& e) {
          i_Heard("fail " + p + " " + std::to_string(e.getCode()));
        });
  }
  void AskInterstitial(Heard& i_Heard) {
    ads->ShowInterstitial(
        [&](const std::string& p) { i_Heard("shown " + p); }, "None",
        [&](const std::string& p) { i_Heard("open " + p); }, [&](const std::string& p) { i_Heard("close " + p); },
        [&](const std::string& p, const IAdNetworkError& e) { i_Heard("shown-fail " + std::to_string(e.getCode())); });
  }

  TempDir dir;
  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  QB::Game::Managers::AdsManager* ads = nullptr;
  AdsScreensDummy* dummy = nullptr;
  bool m_DebugBuild = false;
  bool m_StoredSwitch = false;
};

TEST_F(DummyAdsTest, ARewardedVideoWatchedOnThePlaceholderRewardsAtClose) {
  ASSERT_NO_FATAL_FAILURE(Launch(true, true));
  ASSERT_NO_FATAL_FAILURE(Started());
  EXPECT_TRUE(dummy->IsRegistered());
  EXPECT_FALSE(Shown("RewardVideoScreen")) << "hidden at start";

  Heard heard;
  bool rewarded = false, refused = false;
  ASSERT_EQ(ads->ShowRewardVideo([&] { rewarded = true; }, [&] { refused = true; }, "LevelCompleted_ClaimRV"),
            TovrinSDKSlim::eRewardVideoCallResult::Success);
  UntilShown("RewardVideoScreen");
  ASSERT_TRUE(Shown("RewardVideoScreen"));
  EXPECT_FALSE(Shown("InterstitialScreen"));
  Tap("RewardVideoScreen/Watched");
  EXPECT_FALSE(Shown("RewardVideoScreen")) << "its own button hides it";
  Until([&] { return rewarded || refused; });  // the close comes 0.05 s of real time after the dismissal
  EXPECT_TRUE(rewarded);
  EXPECT_FALSE(refused);

  ASSERT_EQ(AskVideo(heard), TovrinSDKSlim::eRewardVideoCallResult::Success);
  UntilShown("RewardVideoScreen");
  ASSERT_TRUE(Shown("RewardVideoScreen"));
  Tap("RewardVideoScreen/Watched");
  Until([&] { return heard.events.size() >= 3; });
  EXPECT_EQ(heard.events, (std::vector<std::string>{"open LevelCompleted_ClaimRV", "success LevelCompleted_ClaimRV",
                                                    "close LevelCompleted_ClaimRV true"}));
}

TEST_F(DummyAdsTest, ARewardedVideoFailedOnThePlaceholderFailsWithCode100AndClosesWithoutReward) {
  ASSERT_NO_FATAL_FAILURE(Launch(true, true));
  ASSERT_NO_FATAL_FAILURE(Started());
  Heard heard;
  ASSERT_EQ(AskVideo(heard), TovrinSDKSlim::eRewardVideoCallResult::Success);
  UntilShown("RewardVideoScreen");
  ASSERT_TRUE(Shown("RewardVideoScreen"));
  Tap("RewardVideoScreen/Fail");
  EXPECT_FALSE(Shown("RewardVideoScreen"));
  Until([&] { return heard.events.size() >= 3; });
  EXPECT_EQ(heard.events, (std::vector<std::string>{"open LevelCompleted_ClaimRV", "fail LevelCompleted_ClaimRV 100",
                                                    "close LevelCompleted_ClaimRV false"}));

  bool rewarded = false, refused = false;
  ads->ShowRewardVideo([&] { rewarded = true; }, [&] { refused = true; }, "LevelFailedRevive_ReviveRV");
  UntilShown("RewardVideoScreen");
  Tap("RewardVideoScreen/Fail");
  Until([&] { return rewarded || refused; });
  EXPECT_FALSE(rewarded);
  EXPECT_TRUE(refused);
}

TEST_F(DummyAdsTest, AnInterstitialClosedOnThePlaceholderIsShownThenClosed) {
  ASSERT_NO_FATAL_FAILURE(Launch(true, true));
  ASSERT_NO_FATAL_FAILURE(Started());
  Heard heard;
  AskInterstitial(heard);
  UntilShown("InterstitialScreen");
  ASSERT_TRUE(Shown("InterstitialScreen"));
  EXPECT_FALSE(Shown("RewardVideoScreen"));
  Tap("InterstitialScreen/Close");
  EXPECT_FALSE(Shown("InterstitialScreen"));
  Until([&] { return heard.events.size() >= 3; });
  EXPECT_EQ(heard.events, (std::vector<std::string>{"open None", "shown None", "close None"}));
}

// Launches that must never show a placeholder: the switch off, or a release build whatever is stored.
TEST_F(DummyAdsTest, WithTheSwitchOffOrInAReleaseBuildNoPlaceholderRegisters) {
  struct Case {
    bool debugBuild;
    bool stored;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << (c.debugBuild ? "debug" : "release") << " build, stored " << c.stored);
    ASSERT_NO_FATAL_FAILURE(Launch(c.debugBuild, c.stored));
    EXPECT_FALSE(Switch().UseDummyAdsOnDevice());
    EXPECT_FALSE(dummy->IsRegistered());
    // Whatever opens an ad now, no placeholder answers it.
    TovrinSDKSlim::AdsManagerBase::InterstitialEventsGlobal.OnOpened();
    TovrinSDKSlim::AdsManagerBase::RewardVideoEventsGlobal.OnOpened();
    Frames(2);
    EXPECT_FALSE(Shown("InterstitialScreen"));
    EXPECT_FALSE(Shown("RewardVideoScreen"));
    rt.DestroyAll();
    EXPECT_EQ(StoredSwitch(), c.stored && c.debugBuild) << "the launch value comes back at destroy";
  }
}

// The debug panel's switch takes effect at once and lasts the run: destroying the placeholders restores the value
// they woke with.
TEST_F(DummyAdsTest, TheSwitchFlippedDuringARunRegistersAtOnceAndIsUndoneWhenTheRunEnds) {
  ASSERT_NO_FATAL_FAILURE(Launch(true, false));
  EXPECT_FALSE(dummy->IsRegistered());
  Switch().ToggleForceUseDummyAdsOnDevice();
  EXPECT_TRUE(dummy->IsRegistered());
  TovrinSDKSlim::AdsManagerBase::RewardVideoEventsGlobal.OnOpened();
  EXPECT_TRUE(Shown("RewardVideoScreen"));
  Switch().ToggleForceUseDummyAdsOnDevice();
  EXPECT_FALSE(dummy->IsRegistered());
  Switch().ToggleForceUseDummyAdsOnDevice();
  EXPECT_TRUE(dummy->IsRegistered()) << "once, however often it was flipped";
  rt.DestroyAll();
  EXPECT_FALSE(StoredSwitch());

  // In a release build the switch flips but never registers a placeholder.
  ASSERT_NO_FATAL_FAILURE(Launch(false, false));
  Switch().SetForceUseDummyAdsOnDevice(true);
  EXPECT_FALSE(dummy->IsRegistered());
}

// The panel's test buttons reach the real manager and the active network: the show buttons open placeholders with
// their placements, the fail buttons make the network report failures with code 100 to the global listeners.
TEST_F(DummyAdsTest, TheDebugPanelsTestButtonsDriveTheManagerAndTheNetwork) {
  ASSERT_NO_FATAL_FAILURE(Launch(true, true));
  ASSERT_NO_FATAL_FAILURE(Started());
  Heard global;
  engine::Subscriptions listening;
  using Ads = TovrinSDKSlim::AdsManagerBase;
  listening.Add(Ads::RewardVideoEventsGlobal.OpenEvent, [&](const std::string& p) { global("rv open " + p); });
  listening.Add(Ads::RewardVideoEventsGlobal.FailEvent, [&](const std::string& p, const IAdNetworkError& e) {
    global("rv fail " + std::to_string(e.getCode()));
  });
  listening.Add(Ads::RewardVideoEventsGlobal.CloseEvent,
                [&](const std::string& p, bool ok) { global(std::string("rv close ") + (ok ? "true" : "false")); });
  listening.Add(Ads::InterstitialEventsGlobal.OpenEvent, [&](const std::string& p) { global("i open " + p); });
  listening.Add(Ads::BannerEventsGlobal.FailedEvent, [&](const std::string& p, const IAdNetworkError& e) {
    global("banner fail " + std::to_string(e.getCode()));
  });
  auto press = [&](const std::string& i_Button) {
    engine::Transform* t = root->transform().Find("AdsDebugPanel/Panel/" + i_Button);
    ASSERT_NE(t, nullptr) << i_Button;
    t->gameObject().GetComponent<engine::canvas::Button>()->onClick().Raise();
  };
  auto heard = [&](size_t n) { Until([&] { return global.events.size() >= n; }); };
  press("ShowRewardVideo");
  UntilShown("RewardVideoScreen");
  EXPECT_TRUE(Shown("RewardVideoScreen"));
  Tap("RewardVideoScreen/Watched");
  heard(2);
  press("FailRewardVideo");
  heard(4);
  press("ShowInterstitial");
  UntilShown("InterstitialScreen");
  EXPECT_TRUE(Shown("InterstitialScreen"));
  press("FailBanner");
  heard(6);
  EXPECT_EQ(global.events, (std::vector<std::string>{"rv open TestPlacement", "rv close true", "rv fail 100",
                                                     "rv close false", "i open None", "banner fail 100"}));
}

// Six taps on the corner open the panel in a launch where the remote values allow it, and the opening is reported.
TEST_F(DummyAdsTest, OpeningThePanelWithSixTapsIsReportedToAnalytics) {
  PlayerPrefs::SetInt("IsTestSuiteEnabled", 1);
  std::string error;
  ASSERT_TRUE(engine::services::Measurement::Current().Open(engine::services::MeasurementSettings{}, error)) << error;
  ASSERT_NO_FATAL_FAILURE(Launch(true, false));
  auto* panel =
      root->transform().Find("AdsDebugPanel/Panel")->gameObject().GetComponent<TovrinSDKSlim::AdsDebugButtons>();
  ASSERT_FALSE(panel->IsOpen());
  engine::services::Measurement::Current().ClearCalls();
  auto reported = [] {
    for (const engine::services::MeasurementCall& c : engine::services::Measurement::Current().Calls())
      if (c.service == "GameAnalytics" && c.name == "TestSuite:ShowingAdsDebugButtons:None") return true;
    return false;
  };
  const engine::Vector2 corner{20, 1920 - 20};
  for (int tap = 1; tap <= 6; ++tap) {
    EXPECT_FALSE(reported()) << "before tap " << tap;
    engine::canvas::Input::InjectPointerDown(corner);
    rt.RunFrame(k_Frame);
    engine::canvas::Input::InjectPointerUp(corner);
    rt.RunFrame(k_Frame);
    Frames(30);
  }
  EXPECT_TRUE(panel->IsOpen());
  EXPECT_TRUE(reported());
}

}  // namespace dummy_ads_test
