// The ad kit on real parts: a VAST server on loopback that records every request, real MP4 files in a temporary
// cache folder, and a presenter of the test's own that drives the playback as the drawn ad layer does.
#include "platform/services/ad_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "loopback.h"
#include "tests/platform/video/clip_maker.h"

namespace engine::services {
namespace {

namespace fs = std::filesystem;
using testing_support::Gate;
using testing_support::Loopback;

constexpr double k_Wait = 30;  // a safety bound only: nothing here depends on how fast it goes

std::string readAll(const fs::path& file) {
  // A file that cannot be opened reads as an empty string, so callers that need content check for
  // it themselves.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> out;
  // With the error code a missing folder lists as empty instead of throwing, so an empty result
  // does not show whether the cache folder exists. The names are sorted because directory order is
  // unspecified.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The VAST answers the tests serve, built around the server's own address.
std::string inlineAd(const std::string& base, const std::string& tag, const std::string& media,
                     const std::string& type = "video/mp4", const std::string& linearAttrs = R"( skipoffset="00:00:05")",
                     const std::string& version = "4.1") {
  // The addresses come bare, padded, on a line of their own or in CDATA, so the expected paths
  // match only when the kit trims them. The second start event names a file: address, which must
  // appear neither among the requests nor in TrackingRequested.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version=")" + version + R"(">
  <Ad id=")" + tag + R"(">
    <InLine>
      <AdSystem>test</AdSystem>
      <AdTitle>test</AdTitle>
      <Impression id="i1"><![CDATA[ )" + base + "/t/" + tag + R"(-imp ]]></Impression>
      <Creatives>
        <Creative>
          <Linear)" + linearAttrs + R"(>
            <Duration>00:00:06</Duration>
            <TrackingEvents>
              <Tracking event="start">)" + base + "/t/" + tag + R"(-start</Tracking>
              <Tracking event="firstQuartile">
                )" + base + "/t/" + tag + R"(-q1
              </Tracking>
              <Tracking event="midpoint"><![CDATA[)" + base + "/t/" + tag + R"(-mid]]></Tracking>
              <Tracking event="thirdQuartile">)" + base + "/t/" + tag + R"(-q3</Tracking>
              <Tracking event="complete">)" + base + "/t/" + tag + R"(-complete</Tracking>
              <Tracking event="skip">)" + base + "/t/" + tag + R"(-skip</Tracking>
              <Tracking event="close">)" + base + "/t/" + tag + R"(-close</Tracking>
              <Tracking event="start">file:///etc/passwd</Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickThrough><![CDATA[https://example.com/store?id=1&x=2]]></ClickThrough>
              <ClickTracking>)" + base + "/t/" + tag + R"(-click</ClickTracking>
            </VideoClicks>
            <MediaFiles>
              <MediaFile delivery="progressive" type=")" + type + R"(" width="720" height="1280">
                <![CDATA[)" + base + media + R"(]]>
              </MediaFile>
            </MediaFiles>
          </Linear>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
</VAST>)";
}

std::string wrapperAd(const std::string& base, const std::string& tag, const std::string& next) {
  // Carries only an impression and a start event of its own, so in a chain the quartile, complete
  // and close requests come from the inline ad alone. The next hop is a path on the same server.
  return R"(<VAST version="4.2"><Ad><Wrapper>
  <Impression>)" + base + "/t/" + tag + R"(-imp</Impression>
  <VASTAdTagURI><![CDATA[)" + base + next + R"(]]></VASTAdTagURI>
  <Creatives><Creative><Linear><TrackingEvents>
    <Tracking event="start">)" + base + "/t/" + tag + R"(-start</Tracking>
  </TrackingEvents></Linear></Creative></Creatives>
</Wrapper></Ad></VAST>)";
}

std::string bannerAd(const std::string& base, const std::string& type) {
  // Holds a NonLinear image and no Linear, so the same answer fills a banner and serves as the
  // failing "no Linear" case for an interstitial.
  return R"(<VAST version="4.0"><Ad><InLine><Impression>)" + base + R"(/t/banner-imp</Impression>
  <Creatives><Creative><NonLinearAds>
    <NonLinear width="320" height="50">
      <StaticResource creativeType=")" + type + R"("><![CDATA[ )" + base + R"(/media/banner.png ]]></StaticResource>
      <NonLinearClickThrough>https://example.com/banner</NonLinearClickThrough>
    </NonLinear>
    <TrackingEvents><Tracking event="creativeView">)" + base + R"(/t/banner-view</Tracking></TrackingEvents>
  </NonLinearAds></Creative></Creatives></InLine></Ad></VAST>)";
}

// Plays what it is given as the drawn layer would: the test moves the clock.
class TestPresenter : public AdPresenter {
 public:
  bool refuse = false;
  std::vector<AdCreative> presented;
  // Not owned: it points at what the kit passed to the latest accepted Present. It stays null
  // until then, and a refused Present leaves it as it was.
  AdPlayback* playback = nullptr;
  std::vector<AdBanner> banners;
  int hidden = 0;

  bool Present(const AdCreative& i_Ad, AdPlayback& i_Playback) override {
    // Refuses before recording anything, so presented holds just the ads that were accepted.
    if (refuse) return false;
    presented.push_back(i_Ad);
    playback = &i_Playback;
    return true;
  }
  void ShowBanner(const AdBanner& i_Banner) override { banners.push_back(i_Banner); }
  void HideBanner() override { ++hidden; }

  // To the end, the clock passing every quartile, then the close button.
  void WatchToEnd(double duration) {
    playback->Started();
    // Half-second ticks: for 6 seconds they run from 0.5 to 5.5 and touch the quartiles at 1.5, 3
    // and 4.5. The end itself is reported by Complete, not by a tick.
    for (double t = 0.5; t < duration; t += 0.5) playback->Progress(t);
    playback->Complete();
    playback->Closed();
  }
};

// Every notification of the kit, with the thread it came on.
class Recorder {
 public:
  struct Entry {
    std::string name;
    std::string unit;
    int code;
    std::thread::id thread;
  };
  // The listeners capture this recorder, so it must outlive the last notification of its kit, and
  // it must be attached before Initialize or the Initialized entry may be missed.
  explicit Recorder(AdKit& kit) {
    add(kit.OnBannerAdLoadFailed, "BannerLoadFailed");
    add(kit.OnBannerAdLoaded, "BannerLoaded");
    add(kit.OnInterstitialLoaded, "InterstitialLoaded");
    add(kit.OnInterstitialLoadFailed, "InterstitialLoadFailed");
    add(kit.OnInterstitialDisplayFailed, "InterstitialDisplayFailed");
    add(kit.OnInterstitialDisplayed, "InterstitialDisplayed");
    add(kit.OnInterstitialClicked, "InterstitialClicked");
    add(kit.OnInterstitialHidden, "InterstitialHidden");
    add(kit.OnRewardedAdLoaded, "RewardedLoaded");
    add(kit.OnRewardedAdLoadFailed, "RewardedLoadFailed");
    add(kit.OnRewardedAdDisplayFailed, "RewardedDisplayFailed");
    add(kit.OnRewardedAdDisplayed, "RewardedDisplayed");
    add(kit.OnRewardedAdClicked, "RewardedClicked");
    add(kit.OnRewardedAdHidden, "RewardedHidden");
    add(kit.OnRewardedAdReceivedReward, "RewardedReward");
    // The consent state is stored as the entry's code, so tests read it in the same way as an
    // error code.
    kit.OnSdkInitialized.Add([this](AdConsentDialogState s) { push({"Initialized", "", int(s), {}}); });
  }
  // Returns a copy taken under the lock, so a test can walk it while worker threads still add
  // entries.
  std::vector<Entry> entries() {
    std::lock_guard lock(m_Mutex);
    return m_Entries;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Entry& e : entries()) out.push_back(e.name);
    return out;
  }
  // Gives the first entry of that name, or null. The entry is copied into m_Kept, so the pointer
  // outlives both clear() and later growth of m_Entries, where a pointer into the vector would
  // dangle.
  const Entry* find(const std::string& name) {
    std::lock_guard lock(m_Mutex);
    for (const Entry& e : m_Entries)
      if (e.name == name) return &m_Kept.emplace_back(e);
    return nullptr;
  }
  void clear() {
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
  }

 private:
  void push(Entry e) {
    // The id is taken inside the listener, so it names the thread the kit called from. Several
    // threads can arrive here, hence the lock.
    e.thread = std::this_thread::get_id();
    std::lock_guard lock(m_Mutex);
    m_Entries.push_back(std::move(e));
  }
  // Notifications without an error code are stored with code 0.
  void add(AdNotification<const std::string&>& n, const char* name) {
    n.Add([this, name](const std::string& unit) { push({name, unit, 0, {}}); });
  }
  void add(AdNotification<const std::string&, int>& n, const char* name) {
    n.Add([this, name](const std::string& unit, int code) { push({name, unit, code, {}}); });
  }
  std::mutex m_Mutex;
  std::vector<Entry> m_Entries;
  // A deque, because adding at its end leaves references to the earlier elements valid, and find
  // hands out pointers into it. It is not emptied before the recorder goes.
  std::deque<Entry> m_Kept;
};

class AdKitTest : public testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    m_Clip = dir() / "source" / "clip.mp4";
    fs::create_directories(m_Clip.parent_path());
    // Write reports success as an empty string, so a failure shows its message in the test output.
    ASSERT_EQ(clip_maker::Write(m_Clip, 64, 112, 12), "");
    m_ClipBytes = readAll(m_Clip);
    ASSERT_FALSE(m_ClipBytes.empty());
    // Only named here, not created; filesIn reads it as empty until something makes it.
    m_Cache = dir() / "ad-cache";

    httplib::Server& s = m_Server.server();
    // Recorded before any answer goes out, so the order here is the order the kit asked in.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      // Handlers run on the server's threads while the test reads the list, so each access takes
      // m_Mutex.
      std::lock_guard lock(m_Mutex);
      m_Requests.push_back(req);
      // Unhandled lets the request go on to the routes below; this hook only records.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get(R"(/vast/([a-z0-9-]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      // The body is copied under the lock and acted on after it is released. Waiting on m_Stall
      // with m_Mutex held would block the recording of every other request, and the test's own
      // calls to answer() and requests() with it.
      std::string body;
      {
        std::lock_guard lock(m_Mutex);
        auto it = m_Answers.find(name);
        // A name with no answer set gives 404, which the "unknown tag" case relies on.
        if (it == m_Answers.end()) {
          res.status = 404;
          return;
        }
        body = it->second;
      }
      if (body == "STALL") {
        // The handler stays here until TearDown opens the gate, even after the kit has given up on
        // the request.
        m_Stall.Wait();
        return;
      }
      if (body == "500") {
        res.status = 500;
        return;
      }
      res.set_content(body, "application/xml");
    });
    s.Get("/media/clip.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(m_ClipBytes, "video/mp4");
    });
    s.Get("/media/banner.png", [](const httplib::Request&, httplib::Response& res) {
      // Eight bytes of PNG signature and 17 of plain text: nothing a decoder could draw, so the
      // banner test needs a kit that passes the file on without decoding it.
      res.set_content(std::string("\x89PNG\r\n\x1a\n-not-a-real-image", 25), "image/png");
    });
    // Over the test's media bound, once with its length declared and once sent in chunks with none.
    s.Get("/media/huge.mp4", [](const httplib::Request&, httplib::Response& res) {
      // 65536 bytes, four times the 16384 that the failure test allows.
      res.set_content(std::string(64 << 10, 'x'), "video/mp4");
    });
    s.Get("/media/huge-chunked.mp4", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("video/mp4", [](std::size_t offset, httplib::DataSink& sink) {
        // Sixteen pieces of 4096 bytes reach 65536, and done() then ends the answer properly. The
        // client is never told the total, so the bound has to be applied to the bytes as they
        // arrive.
        if (offset >= (64u << 10)) {
          sink.done();
          return true;
        }
        const std::string piece(4096, 'x');
        return sink.write(piece.data(), piece.size());
      });
    });
    // Promises more than it sends, then drops the connection.
    s.Get("/media/cut.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(m_ClipBytes.size(), "video/mp4",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The first call sends half of the declared length; the second
                                 // returns false, which makes the server give up on the answer.
                                 if (offset > 0) return false;
                                 return sink.write(m_ClipBytes.data(), m_ClipBytes.size() / 2);
                               });
    });
    s.Get(R"(/t/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      // One path can be held back, so a test can keep a tracking request in flight; the others are
      // answered at once.
      if (req.path == "/t/hold") m_TrackingGate.Wait();
      res.status = 200;
    });
    // Comes after the routes are in place, so no request can meet a half-configured server.
    m_Server.Start();
  }
  void TearDown() override {
    // Both gates open first: a handler still waiting in one would otherwise keep its server thread
    // busy when the server is stopped.
    m_Stall.Open();
    m_TrackingGate.Open();
    m_Kit.reset();  // its workers end before the server does
    m_Server.Stop();
    TempDirTest::TearDown();
  }

  std::string base() const { return m_Server.url(); }
  void answer(const std::string& name, std::string body) {
    std::lock_guard lock(m_Mutex);
    m_Answers[name] = std::move(body);
  }
  std::vector<httplib::Request> requests() {
    std::lock_guard lock(m_Mutex);
    return m_Requests;
  }
  std::vector<std::string> paths(const std::string& prefix) {
    // Keeps the order of arrival and cuts the prefix, so "/t/a-imp" asked for with "/t/" is listed
    // as "a-imp".
    std::vector<std::string> out;
    for (const httplib::Request& r : requests())
      if (r.path.rfind(prefix, 0) == 0) out.push_back(r.path.substr(prefix.size()));
    return out;
  }

  AdKitSettings serverSettings(const std::string& tag) {
    AdKitSettings s;
    s.adTagUrl = base() + "/vast/" + tag;
    s.cacheDir = m_Cache.string();
    // Twice the clip but at least 16384 bytes: a clip of 5000 bytes gives 16384, one of 10000
    // gives 20000. The clip always fits.
    s.maxMediaBytes = std::max<std::size_t>(m_ClipBytes.size() * 2, 16 << 10);
    s.trackingTimeoutSeconds = 5;
    return s;
  }
  AdKit& start(const AdKitSettings& settings) {
    // Assigning ends any earlier kit while its recorder is still alive; replacing the recorder
    // first would leave that kit's listeners pointing at a destroyed object. The returned
    // reference holds until the next start or a reset of m_Kit.
    m_Kit = std::make_unique<AdKit>();
    m_Recorder = std::make_unique<Recorder>(*m_Kit);
    // The presenter and the recorder are attached before Initialize, so nothing the kit reports
    // from then on goes unrecorded.
    m_Kit->SetPresenter(&m_Presenter);
    m_Kit->Initialize(settings);
    return *m_Kit;
  }
  // Until the workers are done, then the main thread's share.
  void settle() {
    m_Kit->Update();  // house loads complete here
    // A fatal failure here leaves only settle itself: the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(m_Kit->WaitIdle(k_Wait));
    m_Kit->Update();
    ASSERT_TRUE(m_Kit->WaitIdle(k_Wait));  // what the main-thread listeners started
  }

  Loopback m_Server;
  Gate m_Stall;
  Gate m_TrackingGate;
  std::mutex m_Mutex;
  std::map<std::string, std::string> m_Answers;
  std::vector<httplib::Request> m_Requests;
  fs::path m_Clip, m_Cache;
  std::string m_ClipBytes;
  TestPresenter m_Presenter;
  // TearDown resets this before the gates, the server and the recorder go away, since the kit's
  // workers and listeners use them.
  std::unique_ptr<AdKit> m_Kit;
  std::unique_ptr<Recorder> m_Recorder;
};

TEST_F(AdKitTest, InlineAdDownloadsPlaysAndTracksInOrder) {
  answer("inline", inlineAd(base(), "a", "/media/clip.mp4"));
  AdKitSettings settings = serverSettings("inline");
  // The tag already has a query, so the kit's own parameters must be joined to it with & and not
  // with a second question mark.
  settings.adTagUrl += "?site=crowd%20sumo";  // a tag with its own query keeps it
  AdKit& kit = start(settings);
  kit.SetHasUserConsent(true);
  // The unit holds a slash, a space and an ampersand. Sent unescaped, the ampersand would end the
  // value early and the ad_unit check below would fail.
  kit.LoadInterstitial("unit/1 &x");
  settle();

  ASSERT_TRUE(kit.IsInterstitialReady("unit/1 &x"));
  EXPECT_FALSE(kit.IsRewardedAdReady("unit/1 &x"));
  const std::vector<httplib::Request> asked = requests();
  // Fatal, because the entries are indexed next: the ad request comes first, the media download
  // second.
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0].path, "/vast/inline");
  EXPECT_EQ(asked[0].get_param_value("site"), "crowd sumo");
  EXPECT_EQ(asked[0].get_param_value("ad_unit"), "unit/1 &x");
  // The parameter is sent even before the unit has been shown; it is just empty until
  // ShowInterstitial names a placement.
  EXPECT_TRUE(asked[0].has_param("placement"));
  EXPECT_EQ(asked[0].get_param_value("placement"), "");
  EXPECT_EQ(asked[0].get_param_value("consent"), "1");
  EXPECT_EQ(asked[0].get_param_value("format"), "interstitial");
  EXPECT_EQ(asked[1].path, "/media/clip.mp4");

  // The real clip, under a name of its digest only.
  const std::vector<std::string> cached = filesIn(m_Cache);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].find("clip"), std::string::npos);
  EXPECT_EQ(cached[0].substr(cached[0].size() - 4), ".mp4");
  EXPECT_EQ(readAll(m_Cache / cached[0]), m_ClipBytes);

  kit.ShowInterstitial("unit/1 &x", "level_end");
  ASSERT_EQ(m_Presenter.presented.size(), 1u);
  const AdCreative& ad = m_Presenter.presented[0];
  EXPECT_EQ(ad.format, AdFormat::Interstitial);
  EXPECT_EQ(ad.adUnit, "unit/1 &x");
  EXPECT_EQ(ad.placement, "level_end");
  EXPECT_EQ(fs::path(ad.mediaFile), m_Cache / cached[0]);
  EXPECT_DOUBLE_EQ(ad.durationSeconds, 6);
  EXPECT_DOUBLE_EQ(ad.skipOffsetSeconds, 5);
  EXPECT_EQ(ad.clickThrough, "https://example.com/store?id=1&x=2");
  EXPECT_FALSE(kit.IsInterstitialReady("unit/1 &x"));  // on screen

  m_Presenter.playback->Started();
  m_Presenter.playback->Started();  // counted once
  m_Presenter.playback->Clicked();
  // Runs to 6 inclusive, so the last tick already stands at the end when Complete is called; the
  // quartiles at 1.5, 3 and 4.5 must still each be reported once.
  for (double t = 0.5; t <= 6; t += 0.5) m_Presenter.playback->Progress(t);
  m_Presenter.playback->Complete();
  m_Presenter.playback->Closed();
  m_Presenter.playback->Closed();
  settle();

  // The click comes before the first quartile because Clicked was called before any Progress. The
  // repeated Started and Closed calls add nothing.
  const std::vector<std::string> expected = {"a-imp", "a-start", "a-click", "a-q1", "a-mid",
                                             "a-q3",  "a-complete", "a-close"};
  EXPECT_EQ(paths("/t/"), expected);
  std::vector<std::string> requested;
  const std::string trackingBase = base() + "/t/";
  // An address outside the test server is kept whole, so the file: tracker would show up in this
  // list if the kit had asked for it.
  for (const std::string& url : kit.TrackingRequested())
    requested.push_back(url.rfind(trackingBase, 0) == 0 ? url.substr(trackingBase.size()) : url);
  EXPECT_EQ(requested, expected);

  // Spent: not ready, its file gone; the next request names the placement it was shown with.
  EXPECT_FALSE(kit.IsInterstitialReady("unit/1 &x"));
  EXPECT_TRUE(filesIn(m_Cache).empty());
  kit.LoadInterstitial("unit/1 &x");
  settle();
  const std::vector<httplib::Request> again = requests();
  // Skips the first ad request and its download, both checked above, to reach the ad request of
  // the second load.
  const auto second = std::find_if(again.begin() + 2, again.end(),
                                   [](const httplib::Request& r) { return r.path == "/vast/inline"; });
  ASSERT_NE(second, again.end());
  EXPECT_EQ(second->get_param_value("placement"), "level_end");
  EXPECT_TRUE(kit.IsInterstitialReady("unit/1 &x"));

  EXPECT_EQ(m_Recorder->names(),
            (std::vector<std::string>{"Initialized", "InterstitialLoaded", "InterstitialDisplayed",
                                      "InterstitialClicked", "InterstitialHidden", "InterstitialLoaded"}));
}

TEST_F(AdKitTest, WrapperChainFiresEveryImpressionAlongIt) {
  answer("w1", wrapperAd(base(), "w1", "/vast/w2"));
  answer("w2", wrapperAd(base(), "w2", "/vast/w3"));
  answer("w3", wrapperAd(base(), "w3", "/vast/inline"));
  answer("inline", inlineAd(base(), "in", "/media/clip.mp4"));
  AdKit& kit = start(serverSettings("w1"));
  kit.LoadRewardedAd("rv");
  settle();
  ASSERT_TRUE(kit.IsRewardedAdReady("rv"));
  EXPECT_EQ(paths("/vast/"), (std::vector<std::string>{"w1", "w2", "w3", "inline"}));

  // Five Wrapper ads are the most followed.
  for (int i = 1; i <= 5; ++i)
    answer("f" + std::to_string(i), wrapperAd(base(), "f", i == 5 ? "/vast/inline" : "/vast/f" + std::to_string(i + 1)));
  AdKitSettings five = serverSettings("f1");
  // Initialize removes ad files left in its cache folder, so sharing m_Cache would delete the clip
  // the first kit has yet to show.
  five.cacheDir = (dir() / "second-cache").string();
  AdKit second;
  second.Initialize(five);
  second.LoadRewardedAd("rv");
  // No Update is called: a rewarded load from the server is ready once the workers are idle.
  ASSERT_TRUE(second.WaitIdle(k_Wait));
  EXPECT_TRUE(second.IsRewardedAdReady("rv"));

  kit.ShowRewardedAd("rv", "claim");
  ASSERT_EQ(m_Presenter.presented.size(), 1u);
  m_Presenter.WatchToEnd(6);
  settle();
  // Every impression goes out before any start event, each group from the outermost wrapper
  // inwards. The second kit's chain leaves no trace here, since its ad is never shown.
  EXPECT_EQ(paths("/t/"), (std::vector<std::string>{"w1-imp", "w2-imp", "w3-imp", "in-imp", "w1-start", "w2-start",
                                                    "w3-start", "in-start", "in-q1", "in-mid", "in-q3",
                                                    "in-complete", "in-close"}));
}

struct FailCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> answers;  // served name -> body ("{b}" is the server's address)
  int code;
  // Request timeout in seconds; only the stalled case shortens it, so that it fails soon.
  double timeout = 8;
};

std::string withBase(std::string body, const std::string& base) {
  // Replaces until no mark is left, which ends because the address put in does not contain the
  // mark itself.
  for (std::size_t at; (at = body.find("{b}")) != std::string::npos;) body.replace(at, 3, base);
  return body;
}

TEST_F(AdKitTest, EachFailedLoadHasItsCodeAndLeavesNothingInTheCache) {
  const std::string b = "{b}";
  std::vector<std::pair<std::string, std::string>> deep;
  // Builds seven linked wrappers, d0 to d6, and serves the first as "start". The sixth wrapper
  // read is d5, so d6 must not be asked for.
  for (int i = 0; i < 7; ++i) deep.emplace_back("d" + std::to_string(i), wrapperAd(b, "d", "/vast/d" + std::to_string(i + 1)));
  deep[0].first = "start";
  const std::vector<FailCase> cases = {
      {"no fill", {{"start", R"(<VAST version="4.1"/>)"}}, k_ErrorNoFill},
      {"no fill behind a wrapper", {{"start", wrapperAd(b, "w", "/vast/empty")}, {"empty", "<VAST version='4.0'> </VAST>"}},
       k_ErrorNoFill},
      {"cut-off XML", {{"start", R"(<VAST version="4.1"><Ad><InLine>)"}}, k_ErrorMalformed},
      {"not XML", {{"start", "fill please"}}, k_ErrorMalformed},
      {"another root", {{"start", "<VMAP/>"}}, k_ErrorMalformed},
      {"unknown version", {{"start", inlineAd(b, "x", "/media/clip.mp4", "video/mp4", "", "9.0")}}, k_ErrorMalformed},
      {"no Linear", {{"start", bannerAd(b, "image/png")}}, k_ErrorMalformed},
      {"bad skipoffset", {{"start", inlineAd(b, "x", "/media/clip.mp4", "video/mp4", R"( skipoffset="soon")")}},
       k_ErrorMalformed},
      {"server error", {{"start", "500"}}, k_ErrorNetwork},
      {"unknown tag", {}, k_ErrorNetwork},
      {"stalled answer", {{"start", "STALL"}}, k_ErrorTimeout, 0.3},
      {"wrong media type", {{"start", inlineAd(b, "x", "/media/clip.mp4", "video/webm")}}, k_ErrorMediaType},
      {"media not found", {{"start", inlineAd(b, "x", "/media/missing.mp4")}}, k_ErrorMediaDownload},
      {"media cut off", {{"start", inlineAd(b, "x", "/media/cut.mp4")}}, k_ErrorMediaDownload},
      {"media at a file address", {{"start", inlineAd("file://", "x", "/etc/hostname")}}, k_ErrorMediaType},
      {"oversized media", {{"start", inlineAd(b, "x", "/media/huge.mp4")}}, k_ErrorMediaTooLarge},
      {"oversized media without a length", {{"start", inlineAd(b, "x", "/media/huge-chunked.mp4")}},
       k_ErrorMediaTooLarge},
      {"wrapper loop",
       {{"start", wrapperAd(b, "l1", "/vast/loop2")}, {"loop2", wrapperAd(b, "l2", "/vast/start")}},
       k_ErrorWrapperLimit},
      {"six wrappers", deep, k_ErrorWrapperLimit},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(m_Mutex);
      // The server and its records are shared by the cases, so old answers and requests are
      // cleared; otherwise the path counts below would include earlier cases.
      m_Answers.clear();
      m_Requests.clear();
    }
    for (const auto& [name, body] : c.answers) answer(name, withBase(body, base()));
    AdKitSettings settings = serverSettings("start");
    settings.requestTimeoutSeconds = c.timeout;
    // Fixed at 16384 bytes, well under the 65536 of the oversized files. The next line makes sure
    // the clip still fits, or other cases would fail with the size code instead of their own.
    settings.maxMediaBytes = 16 << 10;
    ASSERT_LT(m_ClipBytes.size(), settings.maxMediaBytes);
    AdKit& kit = start(settings);
    kit.LoadInterstitial("i");
    settle();
    const Recorder::Entry* failed = m_Recorder->find("InterstitialLoadFailed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, c.code);
    EXPECT_EQ(failed->unit, "i");
    EXPECT_FALSE(kit.IsInterstitialReady("i"));
    EXPECT_EQ(m_Recorder->find("InterstitialLoaded"), nullptr);
    EXPECT_TRUE(filesIn(m_Cache).empty()) << filesIn(m_Cache).size() << " files";
    if (std::string(c.name) == "six wrappers") {
      EXPECT_EQ(paths("/vast/").size(), 6u);  // the sixth Wrapper is read, never followed
    }
    if (std::string(c.name) == "wrapper loop") {
      // The requests are start, loop2 and start again.
      EXPECT_EQ(paths("/vast/").size(), 3u);  // caught when it comes round, not at the hop limit
    }
    // Ends this case's workers before the next case clears the answers and the request list.
    m_Kit.reset();
  }
}

TEST_F(AdKitTest, ShowsThatCannotHappenFailToDisplay) {
  answer("inline", inlineAd(base(), "a", "/media/clip.mp4"));
  AdKit& kit = start(serverSettings("inline"));
  const std::thread::id main = std::this_thread::get_id();

  // Nothing was loaded for this unit, so both shows must fail as not ready and not as lacking a
  // presenter.
  kit.ShowInterstitial("nothing", "p");
  kit.ShowRewardedAd("nothing", "p");
  settle();
  const Recorder::Entry* interstitial = m_Recorder->find("InterstitialDisplayFailed");
  const Recorder::Entry* rewarded = m_Recorder->find("RewardedDisplayFailed");
  ASSERT_TRUE(interstitial && rewarded);
  EXPECT_EQ(interstitial->code, k_ErrorNotReady);
  EXPECT_EQ(rewarded->code, k_ErrorNotReady);
  // The two formats differ here: the interstitial failure arrives on the thread of the test, the
  // rewarded one on another.
  EXPECT_EQ(interstitial->thread, main);
  EXPECT_NE(rewarded->thread, main);

  kit.LoadInterstitial("i");
  settle();
  ASSERT_TRUE(kit.IsInterstitialReady("i"));
  struct Step {
    const char* name;
    std::function<void()> act;
    int code;
    // Whether the ad can still be shown afterwards. Both steps expect so, and the second depends
    // on it, since the ad is loaded just once before the loop.
    bool readyAfter;
  };
  const std::vector<Step> steps = {
      {"no presenter", [&] { kit.SetPresenter(nullptr); }, k_ErrorNoPresenter, true},
      {"a presenter that refuses", [&] {
         kit.SetPresenter(&m_Presenter);
         m_Presenter.refuse = true;
       },
       k_ErrorNoPresenter, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Leaves only this step's entries, so the whole list of names can be compared.
    m_Recorder->clear();
    s.act();
    kit.ShowInterstitial("i", "p");
    settle();
    EXPECT_EQ(m_Recorder->names(), std::vector<std::string>{"InterstitialDisplayFailed"});
    ASSERT_NE(m_Recorder->find("InterstitialDisplayFailed"), nullptr);
    EXPECT_EQ(m_Recorder->find("InterstitialDisplayFailed")->code, s.code);
    EXPECT_EQ(kit.IsInterstitialReady("i"), s.readyAfter);
  }

  // A file the layer cannot play: the ad is dropped, so the next load fetches another.
  m_Presenter.refuse = false;
  m_Recorder->clear();
  kit.ShowInterstitial("i", "p");
  // The refused show above did not set the pointer, so a value here proves that this show reached
  // the presenter.
  ASSERT_NE(m_Presenter.playback, nullptr);
  m_Presenter.playback->Failed("no video stream");
  m_Presenter.playback->Closed();  // too late: nothing counts after Failed
  settle();
  EXPECT_EQ(m_Recorder->names(), std::vector<std::string>{"InterstitialDisplayFailed"});
  EXPECT_EQ(m_Recorder->find("InterstitialDisplayFailed")->code, k_ErrorPlayback);
  EXPECT_FALSE(kit.IsInterstitialReady("i"));
  EXPECT_TRUE(filesIn(m_Cache).empty());
}

TEST_F(AdKitTest, NotificationsComeOnTheThreadsTheHeaderNames) {
  answer("inline", inlineAd(base(), "a", "/media/clip.mp4"));
  answer("banner", R"(<VAST version="4.1"/>)");
  AdKitSettings settings = serverSettings("inline");
  AdKit& kit = start(settings);
  const std::thread::id main = std::this_thread::get_id();
  kit.LoadRewardedAd("rv");
  kit.LoadInterstitial("in");
  settle();
  kit.ShowRewardedAd("rv", "revive");
  m_Presenter.playback->Started();
  m_Presenter.playback->Clicked();
  // One jump straight to the end instead of ticks; the notifications must come in the same order.
  m_Presenter.playback->Progress(6);
  m_Presenter.playback->Complete();
  m_Presenter.playback->Closed();
  settle();

  std::set<std::string> onMain;
  std::vector<std::string> rewardedOrder;
  for (const Recorder::Entry& e : m_Recorder->entries()) {
    if (e.thread == main) onMain.insert(e.name);
    if (e.name.rfind("Rewarded", 0) == 0) rewardedOrder.push_back(e.name);
  }
  // Of all the names recorded in this run, only the interstitial's load may come on the main
  // thread. The rewarded ones, from load to hidden, all come on others.
  EXPECT_EQ(onMain, std::set<std::string>{"InterstitialLoaded"});
  // The reward is reported after the click and before the ad is hidden.
  EXPECT_EQ(rewardedOrder, (std::vector<std::string>{"RewardedLoaded", "RewardedDisplayed", "RewardedClicked",
                                                     "RewardedReward", "RewardedHidden"}));
  ASSERT_NE(m_Recorder->find("Initialized"), nullptr);
  // With an ad server set the state is Applies; the house test, which has no tag, expects
  // DoesNotApply.
  EXPECT_EQ(m_Recorder->find("Initialized")->code, int(AdConsentDialogState::Applies));
  EXPECT_NE(m_Recorder->find("Initialized")->thread, main);

  // A banner's failed load waits for Update.
  m_Kit.reset();
  AdKitSettings bannerSettings = serverSettings("banner");
  // start also makes a new recorder, so the searches below cannot find anything from the first
  // kit.
  AdKit& second = start(bannerSettings);
  second.CreateBanner("b");
  second.ShowBanner("b");
  ASSERT_TRUE(second.WaitIdle(k_Wait));
  // The workers have finished by now, yet the failure is held back. It must arrive during Update,
  // on the thread that calls it.
  EXPECT_EQ(m_Recorder->find("BannerLoadFailed"), nullptr);
  second.Update();
  ASSERT_NE(m_Recorder->find("BannerLoadFailed"), nullptr);
  EXPECT_EQ(m_Recorder->find("BannerLoadFailed")->thread, main);
  EXPECT_EQ(m_Recorder->find("BannerLoadFailed")->code, k_ErrorNoFill);
}

TEST_F(AdKitTest, BannerFromANonLinearImage) {
  answer("banner", bannerAd(base(), "image/png"));
  AdKit& kit = start(serverSettings("banner"));
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  kit.CreateBanner("b");
  // Colour and placement are set between Create and Show, and the very first request must already
  // carry the placement.
  kit.SetBannerBackgroundColor("b", grey);
  kit.SetBannerPlacement("b", "banner_android");
  kit.ShowBanner("b");
  settle();
  const std::vector<httplib::Request> asked = requests();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0].get_param_value("placement"), "banner_android");
  EXPECT_EQ(asked[0].get_param_value("format"), "banner");
  // Consent was never given to this kit, so it is sent as 0, not left out.
  EXPECT_EQ(asked[0].get_param_value("consent"), "0");
  ASSERT_EQ(m_Presenter.banners.size(), 1u);
  const AdBanner& banner = m_Presenter.banners[0];
  EXPECT_EQ(banner.adUnit, "b");
  EXPECT_EQ(banner.placement, "banner_android");
  EXPECT_EQ(banner.clickThrough, "https://example.com/banner");
  EXPECT_FLOAT_EQ(banner.background[0], 0.5f);
  EXPECT_EQ(fs::path(banner.imageFile).parent_path(), m_Cache);
  EXPECT_EQ(fs::path(banner.imageFile).extension(), ".png");
  EXPECT_TRUE(fs::exists(banner.imageFile));
  // The banner's view event follows its impression, as start does for a video.
  EXPECT_EQ(paths("/t/"), (std::vector<std::string>{"banner-imp", "banner-view"}));

  kit.HideBanner("b");
  kit.ShowBanner("b");  // shown again, its impression not counted twice
  // Hide and destroy each reach the presenter, which makes two hides, and the second show makes
  // two banners; the tracking stays at two requests. Destroying also removes the image from the
  // cache.
  kit.DestroyBanner("b");
  settle();
  EXPECT_EQ(m_Presenter.banners.size(), 2u);
  EXPECT_EQ(m_Presenter.hidden, 2);
  EXPECT_EQ(paths("/t/").size(), 2u);
  EXPECT_TRUE(filesIn(m_Cache).empty());

  // A GIF is not a banner image this kit shows.
  m_Kit.reset();
  // The same name now gives another answer, and the new kit begins without the banner of the old
  // one.
  answer("banner", bannerAd(base(), "image/gif"));
  AdKit& gif = start(serverSettings("banner"));
  gif.CreateBanner("b");
  gif.ShowBanner("b");
  settle();
  ASSERT_NE(m_Recorder->find("BannerLoadFailed"), nullptr);
  EXPECT_EQ(m_Recorder->find("BannerLoadFailed")->code, k_ErrorMediaType);
}

TEST_F(AdKitTest, HouseInventoryFillsFromItsOwnSeededGenerator) {
  const std::string clickThrough = base() + "/t/house-click";  // opened by the layer, never requested by the kit
  AdKitSettings settings;
  settings.cacheDir = m_Cache.string();
  // The first entry is a video with its duration, skip offset and click address, the second only a
  // banner image. Nothing writes that image, as the test compares just its path.
  settings.house = {{m_Clip.string(), 6, 5, clickThrough, ""}, {"", 6, 5, "", (dir() / "banner.png").string()}};
  // With no delay the loads complete in the first Update of settle; a longer latency would still
  // be running when the checks are made.
  settings.houseLoadLatencySeconds = 0;
  settings.seed = 7;

  // Rates of 0 and 1 decide every load whatever the generator draws, so the results do not depend
  // on the seed.
  for (double fill : {0.0, 1.0}) {
    SCOPED_TRACE(fill);
    settings.houseFillRate = fill;
    AdKit& kit = start(settings);
    kit.LoadInterstitial("i");
    kit.LoadRewardedAd("r");
    kit.CreateBanner("b");
    kit.ShowBanner("b");
    settle();
    EXPECT_EQ(kit.IsInterstitialReady("i"), fill == 1.0);
    EXPECT_EQ(kit.IsRewardedAdReady("r"), fill == 1.0);
    if (fill == 0.0) {
      ASSERT_NE(m_Recorder->find("RewardedLoadFailed"), nullptr);
      EXPECT_EQ(m_Recorder->find("RewardedLoadFailed")->code, k_ErrorNoFill);
      ASSERT_NE(m_Recorder->find("BannerLoadFailed"), nullptr);
      ASSERT_NE(m_Recorder->find("Initialized"), nullptr);
      EXPECT_EQ(m_Recorder->find("Initialized")->code, int(AdConsentDialogState::DoesNotApply));
    } else {
      ASSERT_EQ(m_Presenter.banners.size(), 1u);
      EXPECT_EQ(m_Presenter.banners.back().imageFile, settings.house[1].bannerImage);
      kit.ShowRewardedAd("r", "claim");
      ASSERT_FALSE(m_Presenter.presented.empty());
      EXPECT_EQ(m_Presenter.presented.back().mediaFile, m_Clip.string());  // its own file, no copy
      EXPECT_EQ(m_Presenter.presented.back().clickThrough, clickThrough);
      m_Presenter.WatchToEnd(6);
      settle();
      ASSERT_NE(m_Recorder->find("RewardedReward"), nullptr);
    }
    EXPECT_TRUE(kit.TrackingRequested().empty());
    // House ads must make no request at all: no ad request, no tracking, no download and no copy
    // in the cache.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(filesIn(m_Cache).empty());
    m_Kit.reset();
    // Drops the recorded banners and the playback pointer along with the kit they came from, so
    // the next round counts from zero.
    m_Presenter = TestPresenter();
  }

  // Half the loads fill: the same seed gives the same fills, another seed others.
  auto pattern = [&](std::uint32_t seed) {
    settings.houseFillRate = 0.5;
    settings.seed = seed;
    AdKit& kit = start(settings);
    std::vector<bool> fills;
    // Each load has a unit of its own, so the 24 results can be read separately afterwards. The
    // order of the loads matters, since they share one generator.
    for (int i = 0; i < 24; ++i) {
      kit.LoadInterstitial("i" + std::to_string(i));
    }
    settle();
    for (int i = 0; i < 24; ++i) fills.push_back(kit.IsInterstitialReady("i" + std::to_string(i)));
    m_Kit.reset();
    return fills;
  };
  const std::vector<bool> first = pattern(7);
  EXPECT_EQ(pattern(7), first);
  // Two unrelated patterns of 24 even draws would agree by chance about once in 16.8 million; with
  // the seeds fixed, the outcome is the same on every run.
  EXPECT_NE(pattern(8), first);
  // Both outcomes must occur, because a generator stuck on one answer would pass the repeat check.
  EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
  EXPECT_NE(std::count(first.begin(), first.end(), false), 0);
}

TEST_F(AdKitTest, TrackingWaitsInABoundedQueueThatDropsTheOldest) {
  // The impression is held by the server; meanwhile a click brings 81 more than the queue takes.
  std::string xml = inlineAd(base(), "a", "/media/clip.mp4");
  // The first match is the impression, whose 8 characters are replaced, so the first tracking
  // request is the one the gate holds.
  xml.replace(xml.find("/t/a-imp"), 8, "/t/hold");
  std::string clicks;
  for (int i = 1; i <= 80; ++i) clicks += "<ClickTracking>" + base() + "/t/n" + std::to_string(i) + "</ClickTracking>";
  // Replacing zero characters inserts the 80 trackers before the closing tag, and so behind the
  // ad's own click tracker.
  xml.replace(xml.find("</VideoClicks>"), 0, clicks);
  answer("inline", xml);
  AdKit& kit = start(serverSettings("inline"));
  kit.LoadInterstitial("i");
  settle();
  kit.ShowInterstitial("i", "p");
  m_Presenter.playback->Started();
  // Without this wait the held request might still be in the queue when the click arrives and be
  // dropped as the oldest.
  m_TrackingGate.WaitForVisitor();  // the worker sits in the held request; "a-start" waits behind it
  // The queue is offered a-start, a-click and the 80 added, 82 in all. It keeps the last 64, n17
  // to n80, and the 18 dropped are the number the debugger line must report.
  m_Presenter.playback->Clicked();  // returns at once all the same
  m_TrackingGate.Open();
  settle();
  std::vector<std::string> expected = {"hold"};
  // Dropped, oldest first: "a-start", "a-click" (the ad's own, before the 80 added), n1 to n16.
  for (int i = 17; i <= 80; ++i) expected.push_back("n" + std::to_string(i));
  EXPECT_EQ(paths("/t/"), expected);

  testing::internal::CaptureStderr();
  kit.ShowMediationDebugger();
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_NE(line.find("18 tracking requests dropped"), std::string::npos) << line;
  // The playback was never closed, so the ad still counts as on screen.
  EXPECT_NE(line.find("interstitial \"i\": showing"), std::string::npos) << line;
  // The report is exactly one line, ended by its newline.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// With bounds of an hour, only the cancel lets the destructor return (a hang here fails under the test timeout).
TEST_F(AdKitTest, DestroyingTheKitEndsWhatIsInFlight) {
  answer("stall", "STALL");
  AdKitSettings settings = serverSettings("stall");
  settings.requestTimeoutSeconds = 3600;
  AdKit& kit = start(settings);
  kit.LoadInterstitial("i");
  // Waits until the request has reached the server, so the reset below really cuts off a request
  // in flight and not one that is yet to start.
  m_Stall.WaitForVisitor();

  AdKitSettings house;
  house.house = {{m_Clip.string(), 6, 5, "", ""}};
  house.houseLoadLatencySeconds = 3600;
  // A second kit, destroyed at the end of the test while its load waits out an hour's latency, so
  // that wait must be ended by the destructor too.
  AdKit second;
  second.Initialize(house);
  second.LoadRewardedAd("r");
  // Update is where house loads complete, so the ad would become ready here if its latency were
  // ignored.
  second.Update();
  EXPECT_FALSE(second.IsRewardedAdReady("r"));  // still waiting out its latency

  m_Kit.reset();
  // The recorder outlives the kit and can still be read; ending the kit must not have reported the
  // cancelled load as failed.
  EXPECT_EQ(m_Recorder->find("InterstitialLoadFailed"), nullptr);  // a stop is no load failure
}

TEST_F(AdKitTest, LeftoversOfAnEarlierRunAreRemovedButNothingElse) {
  fs::create_directories(m_Cache);
  // The cleaned names are "ad-", 32 hex digits and ".mp4", with or without a ".part" ending after
  // it. The name "ad-short.mp4" has the same start and extension but no digest, so it must stay.
  const std::string ours = "ad-0123456789abcdef0123456789abcdef.mp4";
  for (const std::string& name : {ours, ours + ".part3", std::string("notes.txt"), std::string("ad-short.mp4")})
    std::ofstream(m_Cache / name) << "x";
  AdKitSettings settings;
  settings.cacheDir = m_Cache.string();
  start(settings);
  // Read straight after start with no settle, so the cleaning has to be finished when Initialize
  // returns.
  EXPECT_EQ(filesIn(m_Cache), (std::vector<std::string>{"ad-short.mp4", "notes.txt"}));
}

}  // namespace
}  // namespace engine::services
