// The Pallux wrapper: ready at once, always available, banner requests turned straight into banner events, and
// interstitial and rewarded-video requests accepted with nothing ever following.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/pallux_mediation.h"
#include "core/game_settings.h"
#include "platform/prefs/prefs_store.h"
#include "tests/ads/network_test_support.h"

namespace networks_test {

using TovrinSDKSlim::PalluxBanner;
using TovrinSDKSlim::PalluxMediation;

// Builds the wrapper inside a Scene for each test. The scene is declared first, so it is destroyed
// last, after the record of what was heard.
class PalluxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The banner and interstitial parts sit on inactive children and the rewarded-video part on an
    // active one, so the lookup has to cover both kinds.
    network = scene
                  .Network("PalluxMediation", {"PalluxBanner", "PalluxInterstitial", "PalluxRewardVideo"},
                           {"PalluxBanner", "PalluxInterstitial"})
                  ->GetComponent<PalluxMediation>();
  }
  Scene scene;
  PalluxMediation* network = nullptr;
  Heard heard;
};

TEST_F(PalluxTest, IsReadyAtOnceAndAlwaysHasAnAd) {
  // SetUp runs no frame and calls no SetRefs, so the part fields must be filled by the time
  // Instantiate returns.
  ASSERT_TRUE(network->ZerbanetBanner && network->ZerbanetInterstitial && network->ZerbanetRewardVideo)
      << "part wrappers on inactive children are found";
  int called = 0;
  // No frame runs before the count is read, so a callback put off to the dispatcher would leave it
  // at 0.
  network->Init([&called] { ++called; });
  EXPECT_EQ(called, 1) << "the callback runs before Init returns";
  EXPECT_TRUE(network->IsInit());
  EXPECT_TRUE(network->IsInterstitialAvailable());
  EXPECT_TRUE(network->IsRewardVideoAvailable());
  // The properties write the fields as well.
  network->SetRewardVideo(nullptr);
  // Availability follows the part reference: once it is cleared there is no rewarded video, until
  // SetRefs finds the part again among the children.
  EXPECT_EQ(network->RewardVideo(), nullptr);
  EXPECT_FALSE(network->IsRewardVideoAvailable());
  network->SetRefs();
  EXPECT_EQ(network->RewardVideo(), network->ZerbanetRewardVideo.Get());
  EXPECT_NE(network->RewardVideo(), nullptr);
}

TEST_F(PalluxTest, BannerRequestsBecomeBannerEvents) {
  struct Step {
    const char* what;
    std::function<void(PalluxMediation&, BannerEvents&)> act;
    std::vector<std::string> heard;  // what this step adds
  };
  // The steps share one wrapper, so their order matters. The holder is handed over in "show", and
  // the two steps before it have nowhere to report. Hide raises destroyed before hidden, and the
  // destroy after it adds nothing. "presented" and "dismissed" are still heard without a new show,
  // because the wrapper has kept the holder.
  const std::vector<Step> steps = {
      {"hide before any show", [](PalluxMediation& n, BannerEvents&) { n.HideBanner(); }, {}},
      {"show again before any show", [](PalluxMediation& n, BannerEvents&) { n.ZerbanetBanner->ShowBanner(); }, {}},
      {"show", [](PalluxMediation& n, BannerEvents& h) { n.ShowBanner(h); }, {"shown Bottom"}},
      {"show again", [](PalluxMediation& n, BannerEvents&) { n.ZerbanetBanner->ShowBanner(); }, {"shown Bottom"}},
      {"hide", [](PalluxMediation& n, BannerEvents&) { n.HideBanner(); }, {"destroyed Bottom", "hidden Bottom"}},
      {"destroy", [](PalluxMediation& n, BannerEvents&) { n.DestroyBanner(); }, {}},
      {"simulated failure",
       [](PalluxMediation& n, BannerEvents&) { n.ZerbanetBanner->SimulateFailedBannerLoad(); },
       {}},
      {"presented", [](PalluxMediation& n, BannerEvents&) { n.ZerbanetBanner->BannerPresented(); }, {"shown Bottom"}},
      {"dismissed", [](PalluxMediation& n, BannerEvents&) { n.ZerbanetBanner->BannerDismissed(); }, {"hidden Bottom"}},
  };
  // The wrapper keeps this object's address, as the StoredEvents check below shows, so it has to
  // outlive the steps.
  BannerEvents holder;
  holder.PlacementId = "Bottom";
  heard.Listen(holder);
  network->Init({});
  std::vector<std::string> expected;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*network, holder);
    // Gives anything queued on the dispatcher time to arrive, so it is counted in the step that
    // caused it.
    scene.Frames(2);
    // The list grows over the steps: two lines after "show again", four after "hide". A doubled or
    // late event breaks the comparison even in a step that expects nothing new.
    expected.insert(expected.end(), step.heard.begin(), step.heard.end());
    EXPECT_EQ(heard.lines, expected);
  }
  EXPECT_TRUE(network->ZerbanetBanner->m_IsBannerRequested);
  EXPECT_EQ(network->ZerbanetBanner->StoredEvents(), &holder);
  EXPECT_EQ(network->ZerbanetBanner->PlatformPlacementIds(), "banner_android");
}

TEST_F(PalluxTest, FullScreenRequestsAreAcceptedAndNothingFollows) {
  network->Init({});
  InterstitialEvents interstitial;
  RewardVideoEvents reward;
  heard.Listen(interstitial);
  heard.Listen(reward);
  for (bool dummy : {false, true}) {
    network->LoadInterstitial();
    network->ShowInterstitial(interstitial, dummy);
    network->ShowRewardVideo(reward, dummy);
  }
  network->Interstitial()->SimulateShownSuccessAndClose();
  network->Interstitial()->SimulateFailedInterstitialLoad();
  network->RewardVideo()->SimulateShownSuccessAndClose();
  network->RewardVideo()->SimulateFailedRewardVideoLoad();
  network->ShowMediationDebugger();
  network->OnPause(true);
  scene.Frames(60);
  // front() on an empty list would be undefined, but the message is evaluated only when the check
  // fails, and then there is a line to print.
  EXPECT_TRUE(heard.lines.empty()) << heard.lines.front();
  EXPECT_TRUE(network->IsInterstitialAvailable()) << "still available after the requests";
  EXPECT_TRUE(network->IsRewardVideoAvailable());
}

// Through the real ads manager, which finds the wrapper the settings name and is ready as soon as it starts it.
TEST(PalluxWithTheAdsManager, ARewardedVideoRequestSucceedsAndNoCallbackEverFollows) {
  // Declared before the runtime so that the folder, which holds the preferences database, is
  // removed after the runtime is gone.
  TempDir dir;
  engine::Runtime rt(engine::RuntimeOptions{ASSETS_DIR, 3, dir.path / "prefs.sqlite3"});
  engine::Application::SetPersistentDataPath(dir.path.string());
  // Set before the managers are built, so the choice is in place whenever the ads manager looks
  // for its network.
  TovrinSDKSlim::GameSettings::Instance()->AdsMediation.MediationNetworks = TovrinSDKSlim::eMediationNetworks::ZERBANET;
  const nlohmann::json network = {{"name", "Pallux"},
                                  {"components", {{{"type", "PalluxMediation"}}}},
                                  {"children",
                                   {{{"name", "Banner"}, {"components", {{{"type", "PalluxBanner"}}}}},
                                    {{"name", "Interstitial"}, {"components", {{{"type", "PalluxInterstitial"}}}}},
                                    {{"name", "RewardVideo"}, {"components", {{{"type", "PalluxRewardVideo"}}}}}}}};
  engine::GameObject* root = engine::Instantiate(engine::ParseTemplate(ManagersWith(network), "pallux_ads_test.json"));
  auto* ads = root->transform().Find("Ads")->gameObject().GetComponent<QB::Game::Managers::AdsManager>();
  auto* pallux = root->transform().Find("Ads/Pallux")->gameObject().GetComponent<PalluxMediation>();
  // 150 frames of 1/60 s make 2.5 s, against the 1 s remote-config timeout set in ManagersWith.
  for (int i = 0; i < 150; ++i) rt.RunFrame(k_Frame);  // past the start-up timeout
  ASSERT_TRUE(ads->IsInit) << "ready as soon as mediation is requested";
  EXPECT_EQ(ads->MediationNetwork(), static_cast<TovrinSDKSlim::IMediationNetwork*>(pallux));
  int closed = 0;
  // Success means here that the request was accepted. Both callbacks raise the same counter, so
  // either one would show in the 5 s of frames that follow.
  const auto result = ads->ShowRewardVideo([&closed] { ++closed; }, [&closed] { ++closed; },
                                           TovrinSDKSlim::RewardVideoPlacementIDs::LevelCompleted_ClaimRV);
  EXPECT_EQ(result, TovrinSDKSlim::eRewardVideoCallResult::Success);
  for (int i = 0; i < 300; ++i) rt.RunFrame(k_Frame);
  EXPECT_EQ(closed, 0) << "no close, success or failure ever follows";
  // The callbacks refer to the local counter, so the objects that may hold them are destroyed
  // while it still exists.
  rt.DestroyAll();
}

}  // namespace networks_test
