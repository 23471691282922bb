// The MAX wrapper on the real ad kit: event orders of watched, closed-early and failed rewarded videos and of
// interstitials, against an ad server on 127.0.0.1 that answers VAST and records every request (ad tag, media,
// tracking), and against the kit's house inventory of the shipped promotional clips. A presenter of the test's own
// plays each creative on the test's frame clock, as the game's ad layer does on its own. Also: dummy requests, the
// simulations, the banner rules, the stored consent in the ad requests, and the sound muting.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_manager_base.h"
#include "ads/ads_utils.h"
#include "ads/max_mediation.h"
#include "core/game_config.h"
#include "core/game_settings.h"
#include "core/storage_manager.h"
#include "platform/services/ad_kit.h"
#include "tests/ads/network_test_support.h"

namespace networks_test {

using engine::services::AdBanner;
using engine::services::AdCreative;
using engine::services::AdKit;
using engine::services::AdPlayback;
using engine::services::AdPresenter;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::GameSettings;
using TovrinSDKSlim::MAXBanner;
using TovrinSDKSlim::MAXInterstitial;
using TovrinSDKSlim::MAXMediation;
using TovrinSDKSlim::MAXRewardVideo;

// Binary mode keeps the bytes as they are on disk, which the later size comparison relies on. A
// file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& i_File) {
  std::ifstream in(i_File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 1x1 PNG: the kit only downloads a banner's image, the presenter would draw it.
const std::string k_Png = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae"
    "B`\x82",
    67);

// An ad server on 127.0.0.1: an inline ad per request (a Linear video of 4 s, skippable after 2 s, or a NonLinear
// banner image), or no fill; every request recorded in the order it came.
class AdServer {
 public:
  // The clip is read before the server member is built, and all routes are registered before the
  // listening thread starts. The handlers run on the server's own threads and capture this, so
  // they may touch only guarded or unchanging members.
  AdServer() : m_Media(readAll(fs::path(ASSETS_DIR) / "promo/arena_rush.mp4")) {
    m_Server.Get("/vast", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string format = req.get_param_value("format");
      // Recorded before the no-fill check, so a request that gets no ad is still counted and its
      // placement and consent can be checked.
      record("vast " + format + " unit=" + req.get_param_value("ad_unit") +
             " placement=" + req.get_param_value("placement") + " consent=" + req.get_param_value("consent"));
      // No fill is a valid but empty VAST document with a normal status, not an HTTP error.
      // BannerRules sees it arrive as the failed event with code 204.
      if (NoFill) {
        res.set_content("<VAST version=\"4.1\"/>", "application/xml");
        return;
      }
      // Only "banner" gets the image ad; rewarded and interstitial requests share the same video
      // answer.
      res.set_content(format == "banner" ? banner() : linear(), "application/xml");
    });
    m_Server.Get("/media.mp4", [this](const httplib::Request&, httplib::Response& res) {
      record("media");
      res.set_content(m_Media, "video/mp4");
    });
    m_Server.Get("/banner.png", [this](const httplib::Request&, httplib::Response& res) {
      record("banner image");
      res.set_content(k_Png, "image/png");
    });
    // The last path segment is the event's name, so a hit on /t/firstQuartile is logged as "track
    // firstQuartile".
    m_Server.Get(R"(/t/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      record("track " + req.matches[1].str());
      res.status = 204;
    });
    // The system picks a free port. Binding here, before the thread exists, means Base() already
    // has the real port when the first answer is built.
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    // The wait after this line holds the constructor until the server is running, so neither a
    // request nor the destructor's stop() can come before it listens.
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    while (!m_Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes the listening call return, and only then can the thread be joined. Destroying a
  // thread that is still joinable would end the process. The members that the handlers use are
  // still alive here, because they are destroyed after this body.
  ~AdServer() {
    m_Server.stop();
    m_Thread.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
  // Returns a copy taken under the lock, so a test can walk through it while server threads go on
  // appending.
  std::vector<std::string> Requests() {
    std::lock_guard lock(m_Mutex);
    return m_Requests;
  }
  // The requests that begin with i_Prefix, in order.
  std::vector<std::string> Requests(const std::string& i_Prefix) {
    // rfind with position 0 is a starts-with test. "track" selects every tracking hit, while "vast
    // banner" leaves out the "banner image" downloads.
    std::vector<std::string> out;
    for (const std::string& r : Requests())
      if (r.rfind(i_Prefix, 0) == 0) out.push_back(r);
    return out;
  }
  void Forget() {
    std::lock_guard lock(m_Mutex);
    m_Requests.clear();
  }
  const std::string& Media() const { return m_Media; }

  // Atomic because a test sets it on its own thread while handlers read it on the server's
  // threads.
  std::atomic<bool> NoFill{false};

 private:
  // Handlers can run at the same time, so the lock protects the list and gives the entries one
  // definite order.
  void record(const std::string& i_What) {
    std::lock_guard lock(m_Mutex);
    m_Requests.push_back(i_What);
  }
  // The same name goes into the event attribute and into the address, so the request log tells by
  // itself which event the kit fired.
  std::string track(const char* i_Event) const {
    return std::string("<Tracking event=\"") + i_Event + "\"><![CDATA[" + Base() + "/t/" + i_Event + "]]></Tracking>";
  }
  // With 4 s of video the quartiles fall at 1, 2 and 3 s. A presenter that closes at 1.5 s has
  // therefore passed firstQuartile only, which the closed-early case expects. Changing the
  // duration means revisiting closeAfter and that expected list.
  std::string linear() const {
    const std::string b = Base();
    return "<VAST version=\"4.1\"><Ad id=\"1\"><InLine><AdSystem>loopback</AdSystem><AdTitle>clip</AdTitle>"
           "<Impression><![CDATA[" +
           b +
           "/t/impression]]></Impression><Creatives><Creative>"
           "<Linear skipoffset=\"00:00:02\"><Duration>00:00:04</Duration><TrackingEvents>" +
           track("start") + track("firstQuartile") + track("midpoint") + track("thirdQuartile") + track("complete") +
           track("skip") + track("close") +
           "</TrackingEvents><VideoClicks><ClickThrough><![CDATA[https://example.com/game]]>"
           "</ClickThrough></VideoClicks><MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" "
           "width=\"360\" height=\"640\"><![CDATA[" +
           b +
           "/media.mp4]]></MediaFile></MediaFiles></Linear>"
           "</Creative></Creatives></InLine></Ad></VAST>";
  }
  // The impression has a name of its own, so a banner's hit cannot be mistaken for the "track
  // impression" of a video.
  std::string banner() const {
    const std::string b = Base();
    return "<VAST version=\"4.1\"><Ad id=\"2\"><InLine><AdSystem>loopback</AdSystem><AdTitle>banner</AdTitle>"
           "<Impression><![CDATA[" +
           b +
           "/t/bannerImpression]]></Impression><Creatives><Creative><NonLinearAds>"
           "<NonLinear width=\"320\" height=\"50\"><StaticResource creativeType=\"image/png\"><![CDATA[" +
           b + "/banner.png]]></StaticResource></NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>";
  }

  std::string m_Media;
  httplib::Server m_Server;
  std::thread m_Thread;
  int m_Port = 0;
  std::mutex m_Mutex;
  std::vector<std::string> m_Requests;
};

// Plays a full-screen ad on the test's frame clock: the first frame on screen, then the clock moving by a frame
// each tick to the end (Watch), or a close at CloseAfter seconds (CloseEarly), or a media file that cannot play (Fail).
class FramePresenter : public AdPresenter {
 public:
  enum class Mode { Watch, CloseEarly, Fail };
  Mode mode = Mode::Watch;
  // Must lie between a quarter and half of the ad server's 4 s clip for the expected tracking to
  // hold: 1.5 s is past 1 s and short of 2 s. The presenter does not look at the skip offset, so
  // closing before 2 s works.
  double closeAfter = 1.5;

  std::vector<AdCreative> presented;
  std::vector<std::uintmax_t> mediaBytes;  // the media file's size when it was presented
  std::vector<std::string> banners;        // placements of the banners shown
  // Counts only the explicit HideBanner calls that reach the presenter.
  int bannersHidden = 0;

  // Refuses a second ad while one plays, and does so before recording, so presented lists accepted
  // ads only. No playback event is raised from inside this call; they all come from later ticks.
  // i_Playback is kept as a bare pointer and must live until the ad has ended.
  bool Present(const AdCreative& i_Ad, AdPlayback& i_Playback) override {
    if (m_Playback) return false;
    presented.push_back(i_Ad);
    // The error_code overload does not throw. A missing file gives the largest uintmax_t value,
    // which then fails the size comparison in the test.
    std::error_code ec;
    mediaBytes.push_back(fs::file_size(i_Ad.mediaFile, ec));
    m_Playback = &i_Playback;
    m_Duration = i_Ad.durationSeconds;
    m_Clock = 0;
    m_Started = false;
    return true;
  }
  void ShowBanner(const AdBanner& i_Banner) override { banners.push_back(i_Banner.placement); }
  void HideBanner() override { ++bannersHidden; }

  bool Playing() const { return m_Playback != nullptr; }
  // The first tick only reports the start and leaves the clock at 0; later ones move the clock,
  // report progress and then look for an end. With ticks of 0.5 s and closeAfter 1.5, the first
  // tick starts the ad, the next two reach 0.5 and 1.0, and the fourth reaches 1.5 and closes it.
  void Tick(double i_Seconds) {
    if (!m_Playback) return;
    // A local copy, because the member is cleared before the closing callbacks. Playing() is then
    // already false inside them, and an ad presented from a callback would be accepted.
    AdPlayback* playback = m_Playback;
    // The failure comes in place of the start, so the ad is never reported as on screen and no
    // tracking is expected for it.
    if (mode == Mode::Fail) {
      m_Playback = nullptr;
      playback->Failed("the test's media cannot play");
      return;
    }
    if (!m_Started) {
      m_Started = true;
      playback->Started();
      return;
    }
    // Progress is reported before the end is checked, so the kit hears the final position ahead of
    // Skipped or Complete.
    m_Clock += i_Seconds;
    playback->Progress(m_Clock);
    // If closeAfter is longer than the ad, this branch is never reached and the ad completes as if
    // watched.
    if (mode == Mode::CloseEarly && m_Clock >= closeAfter) {
      m_Playback = nullptr;
      playback->Skipped();
      playback->Closed();
    } else if (m_Clock >= m_Duration) {
      m_Playback = nullptr;
      playback->Complete();
      playback->Closed();
    }
  }

 private:
  AdPlayback* m_Playback = nullptr;
  double m_Duration = 0;
  double m_Clock = 0;
  bool m_Started = false;
};

// Hands out the shared settings by reference: a change made through it stays for later launches,
// so a test that wants private changes must copy them first.
GameSettings::AdsMediationEditor& Settings() {
  return GameSettings::Instance()->AdsMediation;
}

enum class Source { AdServer, House };
const char* nameOf(Source i_Source) {
  return i_Source == Source::AdServer ? "ad server" : "house inventory";
}

// One launch: a runtime of its own (so a fresh kit), the ad server, the presenter, music that plays and storage.
class MaxLaunch {
 public:
  // The storage component is created here and not in Start, because the consent test stores its
  // answer between the two.
  MaxLaunch() {
    music = scene.Music();
    heard.music = music;
    engine::GameObject::Create("Storage")->AddComponent<QB::Game::Managers::StorageManager>();
  }
  // The presenter is detached and the workers drained while every member is still alive. The
  // global event holders are then emptied, since their callbacks may write into this launch's
  // heard, and the consent requirement is reset because other tests expect consent=1 without
  // setting it.
  ~MaxLaunch() {
    AdKit::Current().SetPresenter(nullptr);
    AdKit::Current().WaitIdle(10);
    AdsManagerBase::BannerEventsGlobal = BannerEvents();
    AdsManagerBase::InterstitialEventsGlobal = InterstitialEvents();
    AdsManagerBase::RewardVideoEventsGlobal = RewardVideoEvents();
    QB::Game::Data::GameConfig::Current().Menus.GDPR.IsGDPRRequired = false;
  }

  // The wrapper from data (its interstitial wrapper on an inactive child), started on i_Source.
  void Start(Source i_Source) {
    // Written on every launch, since the settings outlive it and would otherwise still hold the
    // address of an earlier launch's server.
    Settings().AdTagAddress = i_Source == Source::AdServer ? server.Base() + "/vast" : "";
    network = scene.Network("MAXMediation", {"MAXBanner", "MAXInterstitial", "MAXRewardVideo"}, {"MAXInterstitial"})
                  ->GetComponent<MAXMediation>();
    // A failed ASSERT ends only this function, which must return void for the macro to compile.
    ASSERT_TRUE(network->MAXBanner && network->MAXInterstitial && network->MAXRewardVideo);
    // The presenter and the ready callback are in place before Init, so nothing raised during
    // start-up can be missed.
    AdKit::Current().SetPresenter(&presenter);
    network->OnInterstitialAdReadyEvent().AddCallback([this] { ++interstitialsReady; });
    network->Init([this] { ++initialised; });
    ASSERT_TRUE(RunUntil([this] { return network->IsInit(); })) << "the kit never reported its start-up";
    EXPECT_EQ(initialised, 1);
  }

  // Frames until i_Done, each after the kit's workers have gone quiet; false when it never came.
  bool RunUntil(const std::function<bool()>& i_Done, int i_MaxFrames = 900) {
    // The condition is checked before each frame and once more after the last, so one that already
    // holds costs no frame.
    for (int i = 0; i < i_MaxFrames; ++i) {
      if (i_Done()) return true;
      Frame();
    }
    return i_Done();
  }
  // The order matters. Waiting for the workers first keeps the number of frames a test needs from
  // depending on how fast the downloads are; the presenter then reports its playback events, and
  // the runtime's frame runs after them.
  void Frame() {
    AdKit::Current().WaitIdle(10);
    presenter.Tick(k_Frame);
    scene.rt.RunFrame(k_Frame);
  }
  void Frames(int i_Count) {
    for (int i = 0; i < i_Count; ++i) Frame();
  }
  // Matches the start of a line, so "close" finds "close None [muted]" whatever the placement or
  // sound state. Beware that "shown" also finds "shown-fail".
  bool Heard(const std::string& i_Start) const {
    return std::any_of(heard.lines.begin(), heard.lines.end(),
                       [&](const std::string& l) { return l.rfind(i_Start, 0) == 0; });
  }

  // Declared first and so destroyed last: the server still answers while the kit and the runtime
  // are being taken down.
  AdServer server;
  FramePresenter presenter;
  Scene scene;  // after the presenter: the kit goes with the runtime, before the presenter it may still hold
  engine::audio::AudioSource* music = nullptr;
  // The qualified name is needed because the Heard method hides the type of the same name inside
  // this class.
  networks_test::Heard heard;
  // Borrowed: the component belongs to its game object in the scene. A test that destroys that
  // object must clear this pointer.
  MAXMediation* network = nullptr;
  int initialised = 0;
  int interstitialsReady = 0;
};

// GoogleTest builds a new fixture for each test, so every TEST_F gets its own launch. The table
// tests use plain TEST and create a MaxLaunch per case instead.
class MaxTest : public ::testing::Test, public MaxLaunch {};

// --- Rewarded videos.

TEST(MaxWrapper, RewardedVideoEventOrders) {
  struct Case {
    Source source;
    FramePresenter::Mode mode;
    std::vector<std::string> heard;  // the holder's events, each with the music's state at that moment
    // The tracking hits in the order the server got them; empty for the house inventory and for
    // ads that never started.
    std::vector<std::string> tracking;
  };
  const std::string unit = MAXRewardVideo::AdUnitId();
  // A rewarded video raises open only once it is on screen. One that cannot play therefore gives a
  // single fail event, and the music was never muted.
  const std::string failure = "fail LevelCompleted_ClaimRV -1009 : " + unit + " [sound]";
  // The mute comes before open and is lifted only after the close listeners have run, so all three
  // events are heard muted.
  const std::vector<std::string> watched = {"open LevelCompleted_ClaimRV [muted]",
                                            "success LevelCompleted_ClaimRV [muted]",
                                            "close LevelCompleted_ClaimRV rewarded [muted]"};
  const std::vector<std::string> closedEarly = {"open LevelCompleted_ClaimRV [muted]",
                                                "close LevelCompleted_ClaimRV not rewarded [muted]"};
  const std::vector<Case> cases = {
      {Source::AdServer,
       FramePresenter::Mode::Watch,
       watched,
       {"track impression", "track start", "track firstQuartile", "track midpoint", "track thirdQuartile",
        "track complete", "track close"}},
      {Source::AdServer,
       FramePresenter::Mode::CloseEarly,
       closedEarly,
       {"track impression", "track start", "track firstQuartile", "track skip", "track close"}},
      {Source::AdServer, FramePresenter::Mode::Fail, {failure}, {}},
      {Source::House, FramePresenter::Mode::Watch, watched, {}},
      {Source::House, FramePresenter::Mode::CloseEarly, closedEarly, {}},
      {Source::House, FramePresenter::Mode::Fail, {failure}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.source)) + ", mode " + std::to_string(int(c.mode)));
    // Each case on a launch of its own: a fresh runtime, kit and wrapper.
    MaxLaunch launch;
    launch.presenter.mode = c.mode;
    launch.Start(c.source);
    ASSERT_TRUE(launch.RunUntil([&] { return launch.network->IsRewardVideoAvailable(); }))
        << "the start-up loads a rewarded video";
    RewardVideoEvents holder;
    holder.PlacementId = "LevelCompleted_ClaimRV";
    launch.heard.Listen(holder);
    // No frame runs between this call and the next check, so the request has to reach the
    // presenter before the call returns.
    launch.network->ShowRewardVideo(holder, false);
    ASSERT_EQ(launch.presenter.presented.size(), 1u);
    EXPECT_EQ(launch.presenter.presented[0].placement, "LevelCompleted_ClaimRV");
    const bool closes = c.mode != FramePresenter::Mode::Fail;
    // A failure is not followed by a close, so each mode waits for its own last event. The result
    // is not checked here: a missing event shows up in the comparison of the lines below.
    launch.RunUntil([&] { return launch.Heard(closes ? "close" : "fail"); });
    launch.Frames(30);  // nothing more comes (no close after a failure)
    EXPECT_EQ(launch.heard.lines, c.heard);
    EXPECT_FALSE(launch.music->mute()) << "the sound is back once the ad is gone";
    if (c.mode == FramePresenter::Mode::Watch) {
      // Asserted first because the times are indexed next. The 1e-6 in that comparison only
      // absorbs floating-point rounding.
      ASSERT_EQ(launch.heard.times.size(), 3u);
      // The close was posted 0.05 s of real time after the dismissal, which came with the reward.
      EXPECT_GE(launch.heard.times[2] - launch.heard.times[1], 0.05 - 1e-6);
      EXPECT_FALSE(launch.network->MAXRewardVideo->IsRVSuccess()) << "cleared with the close";
    }
    EXPECT_TRUE(launch.RunUntil([&] { return launch.network->IsRewardVideoAvailable(); }))
        << "a fresh load follows the dismissal or the failure";
    if (c.source == Source::AdServer) {
      // One request from the start-up load and one from the reload after the ad ended.
      EXPECT_EQ(launch.server.Requests("vast rewarded").size(), 2u);
      EXPECT_EQ(launch.server.Requests("track"), c.tracking);
      EXPECT_EQ(launch.presenter.mediaBytes[0], launch.server.Media().size())
          << "the presenter got the downloaded media file whole";
    } else {
      // Without a prefix this covers the whole log: no tag, no media and no tracking request.
      EXPECT_EQ(launch.server.Requests().size(), 0u) << "the house inventory asks no server";
      EXPECT_TRUE(fs::exists(launch.presenter.presented[0].mediaFile));
      EXPECT_EQ(launch.presenter.presented[0].durationSeconds, Settings().HouseAdSeconds);
    }
  }
}

TEST_F(MaxTest, ARewardedVideoIsShownWithItsPlacementEvenNoneAndNotWhenNothingIsReady) {
  Start(Source::AdServer);
  RewardVideoEvents holder;
  heard.Listen(holder);
  // Start returns once the wrapper reports its initialisation, which does not wait for the first
  // video.
  network->ShowRewardVideo(holder, false);  // the start-up load is still on its way
  EXPECT_TRUE(presenter.presented.empty());
  ASSERT_TRUE(RunUntil([this] { return network->IsRewardVideoAvailable(); }));
  network->ShowRewardVideo(holder, false);
  ASSERT_EQ(presenter.presented.size(), 1u);
  // Rewarded videos keep "None" as it is, while interstitials and banners replace it with a
  // default placement name.
  EXPECT_EQ(presenter.presented[0].placement, "None");
  EXPECT_EQ(presenter.presented[0].adUnit, MAXRewardVideo::AdUnitId());
  EXPECT_EQ(MAXRewardVideo::AdUnitId(), Settings().MAXRewardVideoAdUnitIdIOS) << "a desktop takes the iOS units";
}

// --- Interstitials.

TEST(MaxWrapper, InterstitialEventOrders) {
  struct Case {
    Source source;
    FramePresenter::Mode mode;
    std::vector<std::string> heard;
  };
  const std::string unit = MAXInterstitial::AdUnitId();
  // Shown comes before the mute, close before the sound is back: muted between the two.
  const std::vector<std::string> shown = {"open None [sound]", "shown None [sound]", "close None [muted]"};
  // In the failing case open is still heard, because an interstitial raises it with the request
  // and not with the first frame. The mute follows shown, so a failure to show is heard with the
  // sound on.
  const std::vector<Case> cases = {
      {Source::AdServer, FramePresenter::Mode::Watch, shown},
      {Source::AdServer, FramePresenter::Mode::CloseEarly, shown},
      {Source::AdServer,
       FramePresenter::Mode::Fail,
       {"open None [sound]", "shown-fail None -1009 : " + unit + " [sound]"}},
      {Source::House, FramePresenter::Mode::Watch, shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.source)) + ", mode " + std::to_string(int(c.mode)));
    MaxLaunch launch;
    launch.presenter.mode = c.mode;
    launch.Start(c.source);
    // A few frames give an unwanted load time to appear: unlike rewarded videos, interstitials are
    // not loaded at start-up.
    launch.Frames(5);
    EXPECT_FALSE(launch.network->IsInterstitialAvailable()) << "the first load is the ads manager's";
    EXPECT_EQ(launch.server.Requests("vast interstitial").size(), 0u);
    InterstitialEvents holder;
    launch.heard.Listen(holder);
    launch.network->ShowInterstitial(holder, false);  // nothing ready: a load, and no event
    EXPECT_TRUE(launch.heard.lines.empty());
    ASSERT_TRUE(launch.RunUntil([&] { return launch.network->IsInterstitialAvailable(); }));
    EXPECT_EQ(launch.interstitialsReady, 1);
    launch.network->ShowInterstitial(holder, false);
    // Checked before any frame has run, so open can only have come from the call itself.
    EXPECT_EQ(launch.heard.lines, (std::vector<std::string>{"open None [sound]"})) << "open comes with the request";
    ASSERT_EQ(launch.presenter.presented.size(), 1u);
    EXPECT_EQ(launch.presenter.presented[0].placement, "interstitial_android") << "\"None\" is replaced";
    launch.RunUntil([&] { return launch.Heard("close") || launch.Heard("shown-fail"); });
    launch.Frames(30);
    EXPECT_EQ(launch.heard.lines, c.heard);
    EXPECT_FALSE(launch.music->mute());
    EXPECT_TRUE(launch.RunUntil([&] { return launch.network->IsInterstitialAvailable(); }))
        << "a fresh load follows the dismissal or the failure";
    // The first load came from the request that found nothing ready, the second from the end of
    // the ad.
    EXPECT_EQ(launch.interstitialsReady, 2) << "every load raises the ready event";
    if (c.source == Source::AdServer) {
      EXPECT_EQ(launch.server.Requests("vast interstitial").size(), 2u);
    }
  }
}

// --- Dummy requests and simulations.

TEST_F(MaxTest, DummyRequestsRaiseOnlyOpenAndTheDummyScreensFinishThem) {
  Start(Source::House);
  InterstitialEvents interstitial;
  RewardVideoEvents reward;
  interstitial.PlacementId = "LevelCompleted";
  reward.PlacementId = "LevelCompleted_ClaimRV";
  // Both holders write into the same log, so the placements tell the two kinds of ad apart.
  heard.Listen(interstitial);
  heard.Listen(reward);

  // The second argument marks a dummy request. Ten frames later open must still be the only event,
  // since nothing but a simulation finishes it.
  network->ShowInterstitial(interstitial, true);
  Frames(10);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"open LevelCompleted [sound]"}));
  network->MAXInterstitial->SimulateShownSuccessAndClose();
  Frames(2);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"open LevelCompleted [sound]", "shown LevelCompleted [sound]",
                                                   "close LevelCompleted [muted]"}));
  EXPECT_FALSE(music->mute());

  heard.lines.clear();
  network->ShowRewardVideo(reward, true);
  Frames(10);
  // A dummy rewarded video mutes before open, whereas the dummy interstitial above was still
  // audible at that point and went silent only after shown.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"open LevelCompleted_ClaimRV [muted]"}));
  EXPECT_TRUE(music->mute()) << "muted while the dummy screen is up";
  network->MAXRewardVideo->SimulateShownSuccessAndClose();
  Frames(10);
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"open LevelCompleted_ClaimRV [muted]", "success LevelCompleted_ClaimRV [muted]",
                                      "close LevelCompleted_ClaimRV rewarded [muted]"}));
  EXPECT_FALSE(music->mute());

  heard.lines.clear();
  network->ShowRewardVideo(reward, true);
  Frames(2);
  // Unlike a failure from the kit, the simulated one is followed by a close. The sound returns
  // between the two: fail is heard muted, close is not.
  network->MAXRewardVideo->SimulateFailedRewardVideoLoad();
  Frames(10);
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"open LevelCompleted_ClaimRV [muted]",
                                      "fail LevelCompleted_ClaimRV 100 : " + MAXRewardVideo::AdUnitId() + " [muted]",
                                      "close LevelCompleted_ClaimRV not rewarded [sound]"}));
  EXPECT_FALSE(music->mute());
  EXPECT_TRUE(presenter.presented.empty()) << "no dummy request reaches the kit";
}

TEST(MaxWrapper, SimulationsBeforeAnyRequestReachTheGlobalListeners) {
  struct Case {
    const char* name;
    // Takes the wrapper as an argument because each case runs on a wrapper built after this table.
    std::function<void(MAXMediation&)> simulate;
    std::vector<std::string> heard;
  };
  // With no request made, the placement is "None" and no open has muted the music, so the rewarded
  // events are heard with sound. The interstitial still mutes itself after shown, which is why its
  // close is muted. A failed interstitial load raises no event.
  const std::vector<Case> cases = {
      {"banner load failed",
       [](MAXMediation& n) { n.MAXBanner->SimulateFailedBannerLoad(); },
       {"failed None 100 : " + MAXBanner::AdUnitId() + " [sound]"}},
      {"interstitial shown and closed",
       [](MAXMediation& n) { n.MAXInterstitial->SimulateShownSuccessAndClose(); },
       {"shown None [sound]", "close None [muted]"}},
      {"interstitial load failed", [](MAXMediation& n) { n.MAXInterstitial->SimulateFailedInterstitialLoad(); }, {}},
      {"rewarded video watched",
       [](MAXMediation& n) { n.MAXRewardVideo->SimulateShownSuccessAndClose(); },
       {"success None [sound]", "close None rewarded [sound]"}},
      {"rewarded video failed",
       [](MAXMediation& n) { n.MAXRewardVideo->SimulateFailedRewardVideoLoad(); },
       {"fail None 100 : " + MAXRewardVideo::AdUnitId() + " [sound]", "close None not rewarded [sound]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaxLaunch launch;
    launch.Start(Source::House);
    // The global holders outlive the launch, while these listeners write into its log; the
    // destructor of MaxLaunch replaces the holders for that reason.
    launch.heard.Listen(AdsManagerBase::BannerEventsGlobal);
    launch.heard.Listen(AdsManagerBase::InterstitialEventsGlobal);
    launch.heard.Listen(AdsManagerBase::RewardVideoEventsGlobal);
    c.simulate(*launch.network);
    launch.Frames(10);
    EXPECT_EQ(launch.heard.lines, c.heard);
    EXPECT_FALSE(launch.music->mute());
  }
}

// --- Banners.

TEST_F(MaxTest, BannerRules) {
  Start(Source::AdServer);
  BannerEvents holder;  // placed "None"
  heard.Listen(holder);
  network->ShowBanner(holder);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"shown None [sound]"})) << "shown follows the request at once";
  // shown is raised before the ad has been fetched; the presenter gets the banner only after the
  // tag and image have loaded.
  ASSERT_TRUE(RunUntil([this] { return !presenter.banners.empty(); }));
  const std::string unit = MAXBanner::AdUnitId();
  EXPECT_EQ(server.Requests("vast banner"),
            (std::vector<std::string>{"vast banner unit=" + unit + " placement=banner_android consent=1"}));
  EXPECT_EQ(presenter.banners, (std::vector<std::string>{"banner_android"}));

  // The holder hears shown a second time, but the ad server must not be asked again.
  network->ShowBanner(holder);  // no destroy in between: shown again, not created again
  Frames(10);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"shown None [sound]", "shown None [sound]"}));
  EXPECT_EQ(server.Requests("vast banner").size(), 1u);

  network->HideBanner();
  EXPECT_EQ(heard.lines.back(), "hidden None [sound]");
  EXPECT_EQ(presenter.bannersHidden, 1);
  // Destroying raises destroyed and then hidden, even though the banner was hidden just before.
  network->DestroyBanner();
  EXPECT_EQ(std::vector<std::string>(heard.lines.end() - 2, heard.lines.end()),
            (std::vector<std::string>{"destroyed None [sound]", "hidden None [sound]"}));

  // Created again after the destroy, with the new request's placement; a load that fails is the failed event.
  server.NoFill = true;
  // A placement that is set goes to the server unchanged; only "None" is replaced by
  // banner_android.
  holder.PlacementId = "Gameplay";
  heard.lines.clear();
  network->ShowBanner(holder);
  ASSERT_TRUE(RunUntil([this] { return Heard("failed"); }));
  // shown still comes first, because it follows the request and not the outcome of the load.
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"shown Gameplay [sound]", "failed Gameplay 204 : " + unit + " [sound]"}));
  EXPECT_EQ(server.Requests("vast banner").back(), "vast banner unit=" + unit + " placement=Gameplay consent=1");
}

// --- Consent.

// The stored answer goes into the ad requests: before the player is asked, and after the consent screen's accept.
TEST(MaxWrapper, TheAdRequestsCarryTheStoredConsent) {
  struct Case {
    bool required;
    bool given;
    const char* before;
  };
  // The stored answer counts only when consent is required: not required gives 1 even with nothing
  // given, while required passes on the stored yes or no.
  for (const Case& c :
       {Case{false, false, "consent=1"}, Case{true, true, "consent=1"}, Case{true, false, "consent=0"}}) {
    SCOPED_TRACE(std::string("required ") + (c.required ? "yes" : "no") + ", given " + (c.given ? "yes" : "no"));
    MaxLaunch launch;
    // The requirement and the answer must be set before Start, since the start-up load of a
    // rewarded video already carries the consent.
    QB::Game::Data::GameConfig::Current().Menus.GDPR.IsGDPRRequired = c.required;
    auto* storage = QB::Game::Managers::StorageManager::Instance();
    storage->SetIsGDPRConsentGiven(c.given);
    launch.Start(Source::AdServer);
    ASSERT_TRUE(launch.RunUntil([&] { return !launch.server.Requests("vast rewarded").empty(); }));
    const std::string first = launch.server.Requests("vast rewarded")[0];
    EXPECT_NE(first.find(c.before), std::string::npos) << first;
    // What the consent screen does on accept; the wrapper sees it at its next update.
    storage->SetIsGDPRConsentGiven(true);
    launch.Frames(1);
    EXPECT_TRUE(AdKit::Current().HasUserConsent());
    // No interstitial has been requested so far, so the first such entry in the log is certain to
    // come from after the accept.
    launch.network->LoadInterstitial();
    ASSERT_TRUE(launch.RunUntil([&] { return !launch.server.Requests("vast interstitial").empty(); }));
    const std::string after = launch.server.Requests("vast interstitial")[0];
    EXPECT_NE(after.find("consent=1"), std::string::npos) << after;
  }
}

// --- Life of the wrapper.

TEST_F(MaxTest, AWrapperDestroyedMidAdHearsNothingMoreFromTheKit) {
  Start(Source::AdServer);
  ASSERT_TRUE(RunUntil([this] { return network->IsRewardVideoAvailable(); }));
  RewardVideoEvents holder;
  heard.Listen(holder);
  network->ShowRewardVideo(holder, false);
  // Waiting for open makes sure the ad is on screen, so the destruction below falls in the middle
  // of playback.
  ASSERT_TRUE(RunUntil([this] { return Heard("open"); }));
  engine::DestroyImmediate(&network->gameObject());
  // The object is gone at once, so the pointer would dangle.
  network = nullptr;
  ASSERT_TRUE(RunUntil([this] { return !presenter.Playing(); }));
  Frames(30);  // the kit's reward and dismissal come with no wrapper to hear them
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"open None [muted]"}));
  // The kit and the presenter do not depend on the wrapper: playback goes on to its end and the
  // tracking is still sent.
  EXPECT_EQ(server.Requests("track complete").size(), 1u) << "the ad itself played on";
}

TEST_F(MaxTest, KitSettingsComeFromTheGameSettings) {
  // A copy, so the bad entry added below does not leak into the shared settings of later tests.
  TovrinSDKSlim::GameSettings::AdsMediationEditor ads = Settings();
  // Placed second and not last, so a loader that stopped at the first unreadable file would lose
  // the clips behind it and fail the count.
  ads.HouseAdConfigs.insert(ads.HouseAdConfigs.begin() + 1, "config/NoSuchAd.json");
  const engine::services::AdKitSettings settings = MAXMediation::KitSettings(ads);
  EXPECT_EQ(settings.adTagUrl, ads.AdTagAddress);
  EXPECT_EQ(fs::path(settings.cacheDir), scene.dir.path / "data" / "ad_cache");
  // The three clips, then the banner image of the settings.
  ASSERT_EQ(settings.house.size(), 4u) << "the configuration that cannot be read is left out, the others kept";
  const engine::services::HouseAd banner = settings.house.back();
  EXPECT_TRUE(banner.mediaFile.empty());
  EXPECT_TRUE(fs::path(banner.bannerImage).is_absolute()) << banner.bannerImage;
  EXPECT_TRUE(fs::exists(banner.bannerImage));
  // Everything but the last entry, which is the banner. The size assertion above makes end() - 1
  // valid, and the range-for keeps the temporary vector alive for the whole loop.
  for (const auto& ad : std::vector(settings.house.begin(), settings.house.end() - 1)) {
    SCOPED_TRACE(ad.mediaFile);
    EXPECT_TRUE(fs::path(ad.mediaFile).is_absolute());
    EXPECT_TRUE(fs::exists(ad.mediaFile));
    EXPECT_EQ(ad.clickThrough.rfind("market://details?id=", 0), 0u);
    EXPECT_EQ(ad.durationSeconds, ads.HouseAdSeconds);
    EXPECT_EQ(ad.skipOffsetSeconds, ads.HouseSkipOffsetSeconds);
    EXPECT_TRUE(ad.bannerImage.empty());
  }
  EXPECT_EQ(settings.houseFillRate, ads.HouseFillRate);
  EXPECT_EQ(settings.houseLoadLatencySeconds, ads.HouseLoadLatencySeconds);
  // The path belongs to the whole application, so the last line of the test puts the scene's
  // folder back.
  engine::Application::SetPersistentDataPath("");
  EXPECT_EQ(fs::path(MAXMediation::KitSettings(ads).cacheDir), fs::temp_directory_path() / "crowdsumo_ad_cache");
  engine::Application::SetPersistentDataPath((scene.dir.path / "data").string());
}

// --- The sound around an ad.

TEST(AdsSound, MuteRemembersThePlayingSourcesAndUnmuteGivesBackOnlyThose) {
  Scene scene;
  engine::audio::AudioSource* music = scene.Music("Music");
  engine::audio::AudioSource* chosen = scene.Music("PlayerMuted");
  // Playing but already muted, so the mute must not remember it; otherwise the unmute would
  // override the player.
  chosen->SetMute(true);  // the player's own choice
  engine::audio::AudioSource* silent = scene.Music("Silent");
  silent->Stop();
  engine::audio::AudioSource* gone = scene.Music("Gone");
  // One frame lets the sources settle in the scene before the mute looks for the playing ones.
  scene.Frames(1);

  TovrinSDKSlim::Utils::MuteAllAudioSources();
  EXPECT_TRUE(music->mute());
  EXPECT_TRUE(gone->mute());
  EXPECT_FALSE(silent->mute()) << "a source that is not playing is left alone";
  // Created after the mute, so it is not among the remembered sources and must stay audible
  // throughout.
  engine::audio::AudioSource* late = scene.Music("StartedDuringTheAd");
  // The remembered source no longer exists at the unmute below, which has to skip it without
  // touching freed memory.
  engine::DestroyImmediate(&gone->gameObject());  // a level reset during the ad

  TovrinSDKSlim::Utils::UnMuteAllAudioSources();
  EXPECT_FALSE(music->mute());
  EXPECT_TRUE(chosen->mute()) << "muted by the player, not by the ad";
  EXPECT_FALSE(late->mute());

  // A second unmute (a display failure after a close) does not undo what the player chose in between.
  music->SetMute(true);
  // The first unmute used up the list, so this one has nothing to give back and the mute set just
  // above stays.
  TovrinSDKSlim::Utils::UnMuteAllAudioSources();
  EXPECT_TRUE(music->mute());

  // A later mute replaces the list: only what played unmuted then comes back.
  music->SetMute(false);
  // The first call remembers the music and mutes it. The second finds no source that plays unmuted
  // and replaces the list with one that lacks the music, so the unmute leaves it muted.
  TovrinSDKSlim::Utils::MuteAllAudioSources();
  TovrinSDKSlim::Utils::MuteAllAudioSources();
  TovrinSDKSlim::Utils::UnMuteAllAudioSources();
  EXPECT_TRUE(music->mute()) << "the second mute found it muted already";
}

}  // namespace networks_test
