// Rewarded videos in real headless runs: the bot claims the tripled reward with a video after each win, from the
// kit's house inventory and from an ad server on loopback that answers VAST, whose tracking addresses must be called
// in the order the ad plays.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Json = nlohmann::ordered_json;

std::vector<Json> jsonLines(const std::string& i_Text) {
  std::vector<Json> lines;
  std::istringstream in(i_Text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

std::string readAll(const fs::path& i_File) {
  std::ifstream in(i_File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An ad server on 127.0.0.1: one inline rewarded ad whose media file and tracking addresses are its own, every
// request recorded by path.
class AdServer {
 public:
  explicit AdServer(std::string i_Media) : m_Media(std::move(i_Media)) {
    m_Server.Get("/vast", [this](const httplib::Request& req, httplib::Response& res) {
      record("/vast?consent=" + req.get_param_value("consent"));
      res.set_content(vast(), "application/xml");
    });
    m_Server.Get("/media.mp4", [this](const httplib::Request&, httplib::Response& res) {
      record("/media.mp4");
      res.set_content(m_Media, "video/mp4");
    });
    m_Server.Get(R"(/t/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      record("/t/" + req.matches[1].str());
      res.status = 204;
    });
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    while (!m_Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~AdServer() {
    m_Server.stop();
    m_Thread.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
  }

 private:
  void record(const std::string& i_What) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(i_What);
  }
  std::string vast() const {
    const std::string b = Base();
    auto track = [&b](const char* e) {
      return std::string("<Tracking event=\"") + e + "\"><![CDATA[" + b + "/t/" + e + "]]></Tracking>";
    };
    return "<VAST version=\"4.1\"><Ad id=\"1\"><InLine><AdSystem>loopback</AdSystem><AdTitle>clip</AdTitle>"
           "<Impression><![CDATA[" +
           b +
           "/t/impression]]></Impression><Creatives><Creative><Linear>"
           "<Duration>00:00:04</Duration><TrackingEvents>" +
           track("start") + track("firstQuartile") + track("midpoint") + track("thirdQuartile") + track("complete") +
           track("close") +
           "</TrackingEvents><VideoClicks><ClickThrough><![CDATA[https://example.com/game]]></ClickThrough>"
           "</VideoClicks><MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"360\" "
           "height=\"640\"><![CDATA[" +
           b +
           "/media.mp4]]></MediaFile></MediaFiles></Linear></Creative>"
           "</Creatives></InLine></Ad></VAST>";
  }

  std::string m_Media;
  httplib::Server m_Server;
  std::thread m_Thread;
  int m_Port = 0;
  std::mutex m_Mutex;
  std::vector<std::string> m_Requests;
};

class AdsRunTest : public BinaryTest {
 protected:
  std::vector<Json> Play(const fs::path& i_Assets, int i_Levels) {
    Result r = run("--headless --levels " + std::to_string(i_Levels) + " --bot smart --claim --json --seed 3" +
                   " --assets " + i_Assets.string() + " --data-dir " + (dir / "data").string());
    EXPECT_EQ(r.status, 0) << r.err;
    return jsonLines(r.out);
  }
  // Each won level paid 90 coins times three through a watched video; a lost one paid nothing and showed none.
  int ExpectEveryWinClaimedWithAVideo(const std::vector<Json>& i_Levels) {
    int coins = 0, wins = 0;
    for (const Json& level : i_Levels) {
      SCOPED_TRACE(level.dump());
      const int after = level["coins"];
      const bool won = level["result"] == "won";
      EXPECT_EQ(after - coins, won ? 270 : 0);
      EXPECT_EQ(level["ads"]["rewarded"], won ? 1 : 0);
      EXPECT_EQ(level["ads"]["interstitials"], 0) << "interstitials are off by default";
      coins = after, wins += won;
    }
    return wins;
  }
};

TEST_F(AdsRunTest, TheBotClaimsEveryWinWithAHouseVideoAndEachIsReported) {
  const std::vector<Json> levels = Play(CROWDSUMO_ASSETS, 10);
  ASSERT_EQ(levels.size(), 10u);
  const int wins = ExpectEveryWinClaimedWithAVideo(levels);
  ASSERT_GT(wins, 0);
  auto prefs = dump(dir / "data");
  EXPECT_EQ(prefs["TotalVideosWatched"]["value"], wins);
  EXPECT_EQ(prefs["CoinsAmount"]["value"], 270 * wins);

  // The outbox holds each service's report of every watched video, with its placement.
  Result events = run("events dump --data-dir " + (dir / "data").string());
  ASSERT_EQ(events.status, 0) << events.err;
  int facebook = 0, design = 0, placed = 0;
  for (const Json& e : jsonLines(events.out)) {
    if (e["service"] == "Facebook" && e["name"] == "ad_show" && e["params"].value("rewardVideo", "") == "True")
      ++facebook;
    if (e["service"] == "GameAnalytics" && e["name"] == "ad_show:rewardVideo:True") ++design;
    if (e["service"] == "GameAnalytics" && e["name"] == "ad_show:rewardVideo:LevelCompleted_ClaimRV") ++placed;
  }
  EXPECT_EQ(facebook, wins);
  EXPECT_EQ(design, wins);
  EXPECT_EQ(placed, wins);
}

// With an ad server set in the game settings the kit asks it for every load, plays its media, and calls the ad's
// tracking addresses in the order the ad plays.
TEST_F(AdsRunTest, AnAdServerOnLoopbackServesTheVideosAndHearsTheirTrackingInOrder) {
  AdServer server(readAll(fs::path(CROWDSUMO_ASSETS) / "promo" / "arena_rush.mp4"));
  fs::path assets = copyAssets();
  fs::path settingsFile = assets / "config" / "GameSettings.json";
  Json settings = Json::parse(readAll(settingsFile));
  settings["AdsMediation"]["AdTagAddress"] = server.Base() + "/vast";
  std::ofstream(settingsFile) << settings.dump(2);

  const std::vector<Json> levels = Play(assets, 4);
  ASSERT_EQ(levels.size(), 4u);
  const int wins = ExpectEveryWinClaimedWithAVideo(levels);
  ASSERT_GT(wins, 0);

  const std::vector<std::string> requests = server.Requests();
  auto count = [&requests](const std::string& i_What) { return std::count(requests.begin(), requests.end(), i_What); };
  EXPECT_GE(count("/vast?consent=1"), wins) << "consent is not required, so the requests carry it";
  EXPECT_GE(count("/media.mp4"), 1);
  // Each watched video's tracking, in order, one ad after the other.
  std::vector<std::string> tracking;
  for (const std::string& r : requests)
    if (r.starts_with("/t/")) tracking.push_back(r.substr(3));
  const std::vector<std::string> k_OneAd = {"impression",    "start",    "firstQuartile", "midpoint",
                                            "thirdQuartile", "complete", "close"};
  ASSERT_EQ(tracking.size(), k_OneAd.size() * size_t(wins)) << ::testing::PrintToString(tracking);
  for (size_t i = 0; i < tracking.size(); ++i) EXPECT_EQ(tracking[i], k_OneAd[i % k_OneAd.size()]) << i;
}

}  // namespace
