// The measurement events of a real launch: what the outbox holds after three levels headless, and, with collectors
// on loopback set in a copy of the game settings, that every one of them is uploaded and the outbox empties.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Json = nlohmann::ordered_json;

constexpr const char* k_GameKey = "5c6bcb5402204249437fb5a7a80a4959";
constexpr const char* k_SecretKey = "16813a12f718bc5c620f56944e1abc3ea13ccbac";

std::vector<Json> jsonLines(const std::string& i_Text) {
  std::vector<Json> lines;
  std::istringstream in(i_Text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

std::string label(int i_Level) { return (i_Level < 10 ? "0" : "") + std::to_string(i_Level); }

std::string signature(const std::string& i_Body) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha256(), k_SecretKey, int(std::strlen(k_SecretKey)), reinterpret_cast<const unsigned char*>(i_Body.data()),
       i_Body.size(), mac, &length);
  std::string text(4 * ((length + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), mac, int(length));
  return text;
}

// Empty when the bytes are not one whole gzip stream.
std::optional<std::string> gunzip(const std::string& i_Bytes) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(i_Bytes.data()));
  z.avail_in = uInt(i_Bytes.size());
  std::string out;
  int rc = Z_OK;
  while (rc == Z_OK) {
    char buf[16384];
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
  return out;
}

// The game-analytics collector as the real one checks a request: the game key in the path, the signature over the
// body's bytes as they came, then the gzip body. On a plain socket: cpp-httplib's server inflates a gzip body
// before a handler sees it, and the signature is over the compressed bytes.
class AnalyticsCollector {
 public:
  AnalyticsCollector() {
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(m_Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_Listener, 16) != 0 ||
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    m_Port = ntohs(a.sin_port);
    m_Thread = std::thread([this] { serve(); });
  }
  ~AnalyticsCollector() {
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
    ::close(m_Listener);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
  std::vector<Json> Events() {
    std::lock_guard lock(m_Mutex);
    return m_Events;
  }
  std::vector<std::string> Problems() {
    std::lock_guard lock(m_Mutex);
    return m_Problems;
  }
  int Inits() {
    std::lock_guard lock(m_Mutex);
    return m_Inits;
  }

 private:
  void serve() {
    while (!m_Stop) {
      pollfd p{m_Listener, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      answer(c);
      ::close(c);
    }
  }
  // One request a connection: the answer says Connection: close.
  void answer(int i_Socket) {
    std::string in;
    auto readMore = [&] {
      pollfd p{i_Socket, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      char buf[65536];
      ssize_t n = ::read(i_Socket, buf, sizeof buf);
      if (n <= 0) return false;
      in.append(buf, size_t(n));
      return true;
    };
    std::size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos)
      if (!readMore()) return;
    std::istringstream head(in.substr(0, end));
    std::string method, path, line;
    head >> method >> path;
    std::getline(head, line);
    std::map<std::string, std::string> headers;
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    std::size_t size = headers.contains("content-length") ? std::stoul(headers["content-length"]) : 0;
    while (in.size() < end + 4 + size)
      if (!readMore()) return;
    const std::string body = in.substr(end + 4, size);
    auto [status, text] = handle(method, path, headers, body);
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    (void)!::write(i_Socket, out.data(), out.size());
  }
  std::pair<int, std::string> handle(const std::string& i_Method, const std::string& i_Path,
                                     std::map<std::string, std::string>& i_Headers, const std::string& i_Body) {
    std::lock_guard lock(m_Mutex);
    const std::string prefix = std::string("/v2/") + k_GameKey + "/";
    if (i_Method != "POST" || !i_Path.starts_with(prefix)) {
      m_Problems.push_back(i_Method + " " + i_Path);
      return {404, "{}"};
    }
    if (i_Headers["authorization"] != signature(i_Body)) {
      m_Problems.push_back("a bad signature on " + i_Path);
      return {401, "{}"};
    }
    std::string json = i_Body;
    if (i_Headers["content-encoding"] == "gzip") {
      auto inflated = gunzip(i_Body);
      if (!inflated) {
        m_Problems.push_back("a body that is not gzip on " + i_Path);
        return {400, "{}"};
      }
      json = *inflated;
    }
    Json parsed = Json::parse(json, nullptr, false);
    const std::string call = i_Path.substr(prefix.size());
    if (call == "init" && parsed.is_object()) {
      ++m_Inits;
      return {200, Json{{"enabled", true}, {"server_ts", int64_t(std::time(nullptr))}, {"flags", Json::array()}}.dump()};
    }
    if (call == "events" && parsed.is_array()) {
      if (i_Headers["content-encoding"] != "gzip") m_Problems.push_back("events sent uncompressed");
      for (Json& e : parsed) m_Events.push_back(std::move(e));
      return {200, "{}"};
    }
    m_Problems.push_back("a request the collector does not take: " + i_Path + " " + json.substr(0, 200));
    return {400, "{}"};
  }

  int m_Listener = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
  std::mutex m_Mutex;
  std::vector<Json> m_Events;
  std::vector<std::string> m_Problems;
  int m_Inits = 0;
};

// The four services of the plain batch form, one path each, on cpp-httplib.
class BatchCollector {
 public:
  BatchCollector() {
    m_Server.Post(R"(/batch/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_Mutex);
      Json batch = Json::parse(req.body, nullptr, false);
      const std::string service = req.matches[1];
      if (!batch.is_object() || batch.value("service", "") != service || !batch["events"].is_array()) {
        m_Problems.push_back("a batch that is not of " + service + ": " + req.body.substr(0, 200));
        res.status = 400;
        return;
      }
      for (Json& e : batch["events"]) m_Events[service].push_back(std::move(e));
      res.set_content("{}", "application/json");
    });
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
  }
  ~BatchCollector() {
    m_Server.stop();
    m_Thread.join();
  }
  std::string Url(const std::string& i_Service) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + "/batch/" + i_Service;
  }
  std::map<std::string, std::vector<Json>> Events() {
    std::lock_guard lock(m_Mutex);
    return m_Events;
  }
  std::vector<std::string> Problems() {
    std::lock_guard lock(m_Mutex);
    return m_Problems;
  }

 private:
  httplib::Server m_Server;
  std::thread m_Thread;
  int m_Port = 0;
  std::mutex m_Mutex;
  std::map<std::string, std::vector<Json>> m_Events;
  std::vector<std::string> m_Problems;
};

const char* const k_Services[] = {"GameAnalytics", "Facebook", "AppMetrica", "AppsFlyer", "Firebase"};

// Each service's event names, in the order the outbox holds them.
std::map<std::string, std::vector<std::string>> namesByService(const std::vector<Json>& i_Dump) {
  std::map<std::string, std::vector<std::string>> names;
  for (const Json& e : i_Dump) names[e["service"].get<std::string>()].push_back(e["name"].get<std::string>());
  return names;
}

// Where i_Wanted appear in i_Names one after another (others may come between), or the first that does not.
std::string missingInOrder(const std::vector<std::string>& i_Names, const std::vector<std::string>& i_Wanted) {
  std::size_t at = 0;
  for (const std::string& w : i_Wanted) {
    while (at < i_Names.size() && i_Names[at] != w) ++at;
    if (at == i_Names.size()) return w;
    ++at;
  }
  return "";
}

class ServicesTest : public BinaryTest {
 protected:
  // Plays three levels; the levels as the runner reported them.
  std::vector<Json> Play(const fs::path& i_Data, const std::string& i_Extra = "") {
    Result r = run("--headless --levels 3 --bot smart --json --data-dir " + i_Data.string() + i_Extra);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return jsonLines(r.out);
  }
  std::vector<Json> Dump(const fs::path& i_Data, const char* i_Form = "") {
    Result r = run("events dump --data-dir " + i_Data.string() + i_Form);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return jsonLines(r.out);
  }
};

// After three levels every event of the launch waits in the outbox: the collection API's session start first, the
// launch, each level's events in the catalogue's order with its label, and the remote values' announcement.
TEST_F(ServicesTest, TheOutboxHoldsTheLaunchEachLevelsEventsAndTheAnnouncement) {
  fs::path data = dir / "data";
  std::vector<Json> levels = Play(data);
  ASSERT_EQ(levels.size(), 3u);
  std::vector<Json> events = Dump(data);
  ASSERT_FALSE(events.empty());
  for (const Json& e : events) {
    EXPECT_EQ(e["state"], "waiting") << e;
    EXPECT_TRUE(e["params"].is_object()) << e;
  }
  auto names = namesByService(events);
  ASSERT_FALSE(names["GameAnalytics"].empty());
  EXPECT_EQ(names["GameAnalytics"].front(), "user");
  EXPECT_EQ(names["GameAnalytics"].back(), "session_end");

  EXPECT_EQ(missingInOrder(names["GameAnalytics"], {"ConfigVersion_0.1"}), "");
  EXPECT_EQ(missingInOrder(names["Facebook"], {"ConfigVersion"}), "");
  EXPECT_EQ(missingInOrder(names["GameAnalytics"], {"LogAppLaunchEvent:GameLaunchCount:1"}), "");
  EXPECT_EQ(missingInOrder(names["Facebook"], {"LogAppLaunchEvent"}), "");
  std::vector<std::string> gaLevels, facebookLevels, appMetricaLevels;
  for (const Json& level : levels) {
    const int n = level["level"];
    const std::string l = label(n);
    const bool won = level["result"] == "won";
    const std::string end = won ? "LevelCompleted" : "LevelFailed";
    for (const std::string& name :
         {"LevelStarted:LevelId:" + l, "Start:" + l, end + ":LevelId:" + l, (won ? "Complete:" : "Fail:") + l})
      gaLevels.push_back(name);
    facebookLevels.insert(facebookLevels.end(), {"LevelStarted", end});
    appMetricaLevels.insert(appMetricaLevels.end(), {"level_start", "level_finish"});
  }
  EXPECT_EQ(missingInOrder(names["GameAnalytics"], gaLevels), "");
  EXPECT_EQ(missingInOrder(names["Facebook"], facebookLevels), "");
  EXPECT_EQ(missingInOrder(names["AppMetrica"], appMetricaLevels), "");

  // The parameters of each level event, in the catalogue's order and with the level's label and number.
  std::vector<Json> started, appStarts;
  for (const Json& e : events) {
    if (e["service"] == "Facebook" && e["name"] == "LevelStarted") started.push_back(e["params"]);
    if (e["service"] == "AppMetrica" && e["name"] == "level_start") appStarts.push_back(e["params"]);
  }
  ASSERT_EQ(started.size(), levels.size());
  ASSERT_EQ(appStarts.size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int n = levels[i]["level"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : started[i].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"LevelId", "CurrentScore", "HighScore", "CurrentLevel",
                                              "HighScoreLevel", "CurrentLevelAttempts"}));
    EXPECT_EQ(started[i]["LevelId"], label(n));
    EXPECT_EQ(started[i]["CurrentLevel"], n);
    EXPECT_EQ(appStarts[i], (Json{{"level", n}}));
  }
}

// With collectors on loopback in the game settings, the same launch uploads all it appended: the outbox is empty
// after the run, nothing is dead, the collection API got its init and a signed gzip body, and each service received
// the events a launch without collectors kept, in the same order.
TEST_F(ServicesTest, WithCollectorsSetTheOutboxEmptiesIntoThem) {
  fs::path kept = dir / "kept";
  Play(kept);
  auto expected = namesByService(Dump(kept));

  AnalyticsCollector analytics;
  BatchCollector batches;
  fs::path assets = copyAssets();
  fs::path settingsFile = assets / "config" / "GameSettings.json";
  Json settings = Json::parse(std::ifstream(settingsFile));
  settings["Analytics"]["GameAnalyticsBaseAddress"] = analytics.Url();
  for (const char* service : {"Facebook", "AppMetrica", "AppsFlyer", "Firebase"})
    settings["Analytics"][std::string(service) + "Address"] = batches.Url(service);
  std::ofstream(settingsFile) << settings.dump(2);

  fs::path data = dir / "data";
  Play(data, " --assets " + assets.string());
  EXPECT_TRUE(Dump(data).empty()) << "the outbox did not empty";
  for (const Json& line : Dump(data, " --stats")) {
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line["waiting"], 0);
    EXPECT_EQ(line["in_flight"], 0);
    EXPECT_EQ(line["dead"], 0);
    EXPECT_EQ(line["dropped"], 0);
    EXPECT_EQ(line["sent"], expected[line["service"].get<std::string>()].size());
  }
  EXPECT_EQ(analytics.Problems(), std::vector<std::string>{});
  EXPECT_EQ(batches.Problems(), std::vector<std::string>{});
  EXPECT_GE(analytics.Inits(), 1);

  // The collection API's events: named by their event id, else their category.
  std::vector<std::string> received;
  std::string session;
  for (const Json& e : analytics.Events()) {
    received.push_back(e.value("event_id", e.value("category", "")));
    if (session.empty()) session = e.value("session_id", "");
    EXPECT_EQ(e.value("session_id", ""), session) << "one launch, one session";
  }
  EXPECT_EQ(received, expected["GameAnalytics"]);
  for (const Json& e : analytics.Events()) {
    EXPECT_EQ(e.value("session_num", 0), 1) << "the first launch of the folder";
    EXPECT_EQ(e.value("build", ""), "0.1.0");
  }
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), "user");
  for (const char* id : {"Start:01", "Complete:01", "LevelStarted:LevelId:01", "LevelCompleted:LevelId:01",
                                "LogAppLaunchEvent:GameLaunchCount:1", "ConfigVersion_0.1"})
    EXPECT_NE(std::find(received.begin(), received.end(), id), received.end()) << id;

  auto byService = batches.Events();
  for (const char* service : k_Services) {
    if (std::string(service) == "GameAnalytics") continue;
    SCOPED_TRACE(service);
    std::vector<std::string> names;
    std::set<std::string> ids;
    for (const Json& e : byService[service]) {
      // At least once: a batch sent again after a lost answer is the same events under the same ids.
      if (!ids.insert(e.value("id", "")).second) continue;
      names.push_back(e.value("name", ""));
      EXPECT_TRUE(e.contains("ts") && e.contains("session") && e["params"].is_object()) << e;
    }
    EXPECT_EQ(names, expected[service]);
  }

  // The next launch of the folder is the second session of the same install.
  const std::size_t firstLaunch = analytics.Events().size();
  Result again = run("--headless --frames 10 --data-dir " + data.string() + " --assets " + assets.string());
  ASSERT_EQ(again.status, 0) << again.err;
  std::vector<Json> all = analytics.Events();
  ASSERT_GT(all.size(), firstLaunch);
  for (std::size_t i = firstLaunch; i < all.size(); ++i) {
    EXPECT_EQ(all[i].value("session_num", 0), 2) << all[i];
    EXPECT_EQ(all[i]["user_id"], all.front()["user_id"]) << all[i];
    EXPECT_NE(all[i]["session_id"], all.front()["session_id"]) << all[i];
  }
  EXPECT_EQ(all[firstLaunch].value("category", ""), "user");
}

// A collector address that is not http:// or https:// stops the launch with the file, the field and the value,
// before anything is played or stored; an empty one is the default and lets events wait.
TEST_F(ServicesTest, ACollectorAddressOfAnotherSchemeStopsTheLaunchNamingItsField) {
  fs::path assets = copyAssets();
  fs::path settingsFile = assets / "config" / "GameSettings.json";
  const Json original = Json::parse(std::ifstream(settingsFile));
  for (const char* field : {"GameAnalyticsBaseAddress", "FacebookAddress", "FirebaseAddress"}) {
    SCOPED_TRACE(field);
    Json settings = original;
    settings["Analytics"][field] = "ftp://127.0.0.1/events";
    std::ofstream(settingsFile) << settings.dump(2);
    fs::path data = dir / (std::string("data-") + field);
    Result r = run("--headless --levels 1 --data-dir " + data.string() + " --assets " + assets.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("config/GameSettings.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(field), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ftp://127.0.0.1/events"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data / "analytics.sqlite3"));
  }
}

}  // namespace
