// The ironSource wrapper with its kit absent: nothing is ever initialised, available or shown, and the kit's
// notifications, reached only through the simulations, land on the stored holder (or, before any request, on the
// global listeners) with code 100 and "Dummy Description" whatever the error was made with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/ads_manager_base.h"
#include "ads/ironsource_mediation.h"
#include "core/game_settings.h"
#include "tests/ads/network_test_support.h"

namespace networks_test {

using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::IronSourceBanner;
using TovrinSDKSlim::IronSourceError;
using TovrinSDKSlim::IronSourceInterstitial;
using TovrinSDKSlim::IronSourceMediation;
using TovrinSDKSlim::IronSourcePlacement;
using TovrinSDKSlim::IronSourceRewardVideo;

// The three errors differ in code and text, including a negative code and an empty text, so equal
// answers show that the constructor arguments are ignored. The code is compared as text here, not
// as a number.
TEST(IronSourceRecords, AnswerFixedTextsWhateverTheyAreMadeWith) {
  for (const IronSourceError& error :
       {IronSourceError(100, "Simulated Banner Error"), IronSourceError(-3, ""), IronSourceError(508, "Init failed")}) {
    EXPECT_EQ(error.getErrorCode(), "100");
    EXPECT_EQ(error.getCode(), "100");
    EXPECT_EQ(error.getDescription(), "Dummy Description");
  }
  // The amount, 270, is passed only because the constructor takes it; the two names are what must
  // come back fixed.
  const IronSourcePlacement placement("Simulated", "Coins", 270);
  EXPECT_EQ(placement.getPlacementName(), "Dummy Placement");
  EXPECT_EQ(placement.getRewardName(), "Dummy Reward Name");
}

// Each test gets a scene with the mediation wrapper and its three ad wrappers, plus a music source
// whose mute state shows whether an ad has silenced the game.
class IronSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wrappers on inactive children are found too.
    network =
        scene
            .Network("IronSourceMediation", {"IronSourceBanner", "IronSourceInterstitial", "IronSourceRewardVideo"},
                     {"IronSourceRewardVideo"})
            ->GetComponent<IronSourceMediation>();
    music = scene.Music();
    // With the music source at hand, each recorded line ends in [sound] or [muted], the state at
    // the moment the listener ran. That makes the order of muting and notifying visible in the
    // expected lines.
    heard.music = music;
  }
  // The global holders are static and outlive the fixture. Fresh ones drop the listeners that
  // write into this test's recorder, which would otherwise be reached from a later test.
  void TearDown() override {
    AdsManagerBase::BannerEventsGlobal = BannerEvents();
    AdsManagerBase::InterstitialEventsGlobal = InterstitialEvents();
    AdsManagerBase::RewardVideoEventsGlobal = RewardVideoEvents();
  }

  // Declared first and so destroyed last: the raw pointers below, and the one inside the recorder,
  // refer to objects this scene owns.
  Scene scene;
  IronSourceMediation* network = nullptr;
  engine::audio::AudioSource* music = nullptr;
  Heard heard;
};

TEST_F(IronSourceTest, NeverInitialisesNorHasAnAdNorShowsOne) {
  // Fatal on failure, because the wrappers are dereferenced further down.
  ASSERT_TRUE(network->IronSourceBanner && network->IronSourceInterstitial && network->IronSourceRewardVideo);
  EXPECT_EQ(network->Banner(), network->IronSourceBanner.Get());
  EXPECT_EQ(network->RewardVideo(), network->IronSourceRewardVideo.Get());
  bool called = false;
  network->Init([&called] { called = true; });
  BannerEvents banner;
  InterstitialEvents interstitial;
  RewardVideoEvents reward;
  // A real placement rather than the default "None", so a line raised on one of these holders
  // would be told apart from one raised on a holder the wrapper made itself.
  banner.PlacementId = interstitial.PlacementId = reward.PlacementId = "LevelCompleted_ClaimRV";
  heard.Listen(banner);
  heard.Listen(interstitial);
  heard.Listen(reward);
  network->ShowBanner(banner);
  network->IronSourceBanner->ShowBanner();
  network->HideBanner();
  network->DestroyBanner();
  network->LoadInterstitial();
  // Both values of the flag are tried, since asking for a dummy ad must not get one out of this
  // wrapper either.
  for (bool dummy : {false, true}) {
    network->ShowInterstitial(interstitial, dummy);
    network->ShowRewardVideo(reward, dummy);
  }
  network->ShowMediationDebugger();
  network->OnPause(true);
  // Notifications may be queued for the main thread, so silence right after the calls would prove
  // little; these frames give queued ones time to arrive.
  scene.Frames(30);
  EXPECT_FALSE(called);
  EXPECT_FALSE(network->IsInit());
  EXPECT_FALSE(network->IsInterstitialAvailable()) << "only the editor has ads here";
  EXPECT_FALSE(network->IsRewardVideoAvailable());
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(heard.lines.empty()) << heard.lines.front();
  EXPECT_FALSE(music->mute());
  // The shows stored nothing: a later simulation makes the wrapper's own holder, which the request's listeners
  // never hear.
  EXPECT_EQ(network->IronSourceBanner->StoredEvents(), nullptr);
  EXPECT_EQ(network->IronSourceInterstitial->StoredEvents(), nullptr);
  EXPECT_EQ(network->IronSourceRewardVideo->StoredEvents(), nullptr);
}

// Each simulation before any request: what the global listeners hear, at once and after the dispatcher's frames.
TEST(IronSourceSimulations, BeforeAnyRequestReachTheGlobalListeners) {
  // Both lists are whole transcripts: afterFrames repeats what atOnce already holds, because the
  // recorder is not emptied between the two checks. An empty atOnce means the simulation defers
  // everything to a later frame.
  struct Case {
    const char* name;
    std::function<void(IronSourceMediation&)> simulate;
    std::vector<std::string> atOnce;
    std::vector<std::string> afterFrames;
  };
  // The interstitial pair fixes an order: "shown" is heard with sound and "close" while still
  // muted, so muting follows the shown listeners and the sound returns only after the close
  // listeners. The watched video never goes through the opened handler, so its close is heard with
  // sound.
  const std::vector<Case> cases = {
      {"banner load failed",
       [](IronSourceMediation& n) { n.IronSourceBanner->SimulateFailedBannerLoad(); },
       {"failed None 100 : Dummy Description [sound]"},
       {"failed None 100 : Dummy Description [sound]"}},
      {"interstitial shown and closed",
       [](IronSourceMediation& n) { n.IronSourceInterstitial->SimulateShownSuccessAndClose(); },
       {},
       {"shown None [sound]", "close None [muted]"}},
      {"interstitial display failed",
       [](IronSourceMediation& n) { n.IronSourceInterstitial->SimulateFailedInterstitialLoad(); },
       {"shown-fail None 100 : Dummy Description [sound]"},
       {"shown-fail None 100 : Dummy Description [sound]"}},
      {"rewarded video watched",
       [](IronSourceMediation& n) { n.IronSourceRewardVideo->SimulateShownSuccessAndClose(); },
       {},
       {"success None [sound]", "close None rewarded [sound]"}},
      {"rewarded video display failed",
       [](IronSourceMediation& n) { n.IronSourceRewardVideo->SimulateFailedRewardVideoLoad(); },
       {},
       {"fail None 100 : Dummy Description [sound]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, so a holder stored by one simulation cannot receive the next
    // one's events.
    Scene fresh;
    auto* n =
        fresh.Network("IronSourceMediation", {"IronSourceBanner", "IronSourceInterstitial", "IronSourceRewardVideo"})
            ->GetComponent<IronSourceMediation>();
    Heard global;
    global.music = fresh.Music();
    // This frame runs before the listeners are attached, which keeps anything raised during
    // start-up out of the transcript.
    fresh.Frames(1);
    AdsManagerBase::BannerEventsGlobal = BannerEvents();
    AdsManagerBase::InterstitialEventsGlobal = InterstitialEvents();
    AdsManagerBase::RewardVideoEventsGlobal = RewardVideoEvents();
    global.Listen(AdsManagerBase::BannerEventsGlobal);
    global.Listen(AdsManagerBase::InterstitialEventsGlobal);
    global.Listen(AdsManagerBase::RewardVideoEventsGlobal);
    c.simulate(*n);
    EXPECT_EQ(global.lines, c.atOnce);
    fresh.Frames(10);  // the dispatcher's frames, past the rewarded close's 0.05 s
    EXPECT_EQ(global.lines, c.afterFrames);
    EXPECT_FALSE(global.music->mute()) << "the sound is back after every simulated ad";
    // The recorder dies at the end of this pass, so its listeners must leave the static holders
    // first.
    AdsManagerBase::BannerEventsGlobal = BannerEvents();
    AdsManagerBase::InterstitialEventsGlobal = InterstitialEvents();
    AdsManagerBase::RewardVideoEventsGlobal = RewardVideoEvents();
  }
}

TEST_F(IronSourceTest, TheRewardedCloseComesAFifthOfATenthOfASecondLaterAndClearsTheReward) {
  RewardVideoEvents& global = AdsManagerBase::RewardVideoEventsGlobal;
  heard.Listen(global);
  IronSourceRewardVideo& video = *network->IronSourceRewardVideo;
  video.SimulateShownSuccessAndClose();
  scene.Frames(1);
  ASSERT_EQ(heard.lines, (std::vector<std::string>{"success None [sound]"}));
  // The flag has to survive from the reward to the close, since the close uses it to report
  // "rewarded".
  EXPECT_TRUE(video.IsRVSuccess());
  scene.Frames(10);
  ASSERT_EQ(heard.lines.size(), 2u);
  EXPECT_EQ(heard.lines[1], "close None rewarded [sound]");
  // Only the lower bound is checked here; the ten frames above set the upper one. The small
  // tolerance absorbs rounding in the summed frame times.
  EXPECT_GE(heard.times[1] - heard.times[0], 0.05 - 1e-6);
  EXPECT_FALSE(video.IsRVSuccess()) << "the flag is cleared with the close";
  // The next dismissal without a reward closes unrewarded; a displayed ad mutes until it closes.
  video.RewardedVideoAdOpenedEvent();
  scene.Frames(1);
  EXPECT_TRUE(music->mute());
  // No reward came since the flag was cleared, so this close is unrewarded. Its listeners still
  // hear [muted] because the sound is restored after them.
  video.RewardedVideoAdClosedEvent();
  scene.Frames(10);
  EXPECT_EQ(heard.lines.back(), "close None not rewarded [muted]");
  EXPECT_FALSE(music->mute());
}

TEST_F(IronSourceTest, BannerHandlersRaiseOnTheStoredHolder) {
  IronSourceBanner& banner = *network->IronSourceBanner;
  // Nothing is stored yet: the handlers have no one to tell.
  banner.BannerAdScreenPresentedEvent();
  banner.BannerAdDestroyedEvent();
  EXPECT_TRUE(heard.lines.empty());
  heard.Listen(AdsManagerBase::BannerEventsGlobal);
  // The simulated failure makes the wrapper store a holder that reaches the global listeners; the
  // three handlers after it raise on that same holder.
  banner.SimulateFailedBannerLoad();
  banner.BannerAdScreenPresentedEvent();
  banner.BannerAdScreenDismissedEvent();
  // Four calls give five lines, because destroying a banner reports "destroyed" and then "hidden"
  // as well.
  banner.BannerAdDestroyedEvent();
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"failed None 100 : Dummy Description [sound]", "shown None [sound]",
                                      "hidden None [sound]", "destroyed None [sound]", "hidden None [sound]"}));
}

// Selected in the settings, the ads manager starts it and never becomes ready: no request gets through.
TEST(IronSourceWithTheAdsManager, TheManagerNeverBecomesReady) {
  // Declared before the runtime so that the folder is removed only after the runtime, which keeps
  // its preferences file there, is gone.
  TempDir dir;
  engine::Runtime rt(engine::RuntimeOptions{ASSETS_DIR, 3, dir.path / "prefs.sqlite3"});
  engine::Application::SetPersistentDataPath(dir.path.string());
  // Set before the scene is instantiated, so the choice is already in place when the manager
  // wakes.
  TovrinSDKSlim::GameSettings::Instance()->AdsMediation.MediationNetworks =
      TovrinSDKSlim::eMediationNetworks::ironSource;
  const nlohmann::json network = {{"name", "IronSource"},
                                  {"components", {{{"type", "IronSourceMediation"}}}},
                                  {"children",
                                   {{{"name", "Banner"}, {"components", {{{"type", "IronSourceBanner"}}}}},
                                    {{"name", "Interstitial"}, {"components", {{{"type", "IronSourceInterstitial"}}}}},
                                    {{"name", "RewardVideo"}, {"components", {{{"type", "IronSourceRewardVideo"}}}}}}}};
  engine::GameObject* root = engine::Instantiate(engine::ParseTemplate(ManagersWith(network), "iron_ads_test.json"));
  auto* ads = root->transform().Find("Ads")->gameObject().GetComponent<QB::Game::Managers::AdsManager>();
  for (int i = 0; i < 300; ++i) rt.RunFrame(k_Frame);  // well past the start-up timeout
  // Shows that the manager did pick this wrapper, so the refusals below come from a network that
  // never starts and not from having none. The cast gives both sides the same interface pointer
  // type.
  EXPECT_EQ(ads->MediationNetwork(),
            static_cast<TovrinSDKSlim::IMediationNetwork*>(
                root->transform().Find("Ads/IronSource")->gameObject().GetComponent<IronSourceMediation>()));
  EXPECT_FALSE(ads->IsInit);
  EXPECT_FALSE(ads->IsRewardVideoLoaded());
  // The typed empty functions select the overload with two callbacks that take no arguments. The
  // refusal is the return value, given at once.
  EXPECT_EQ(ads->ShowRewardVideo(std::function<void()>{}, std::function<void()>{},
                                 TovrinSDKSlim::RewardVideoPlacementIDs::LevelCompleted_ClaimRV),
            TovrinSDKSlim::eRewardVideoCallResult::AdsMediationNotInitialized);
  // The manager and root pointers dangle from here on, so this stays last.
  rt.DestroyAll();
}

}  // namespace networks_test
