// The connected fetch: a loopback server and local files answer, the values apply through the store and the
// announcement tells whether any changed; failures change nothing; the cache age decides whether to ask at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "remote_test_support.h"

namespace remote_test {
namespace {

using Base = TovrinSDKSlim::FirebaseRemoteConfigBase;

// Whole seconds since the epoch on the system clock, the unit in which these tests read and write
// the stored fetch time.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A loopback port that was free a moment ago and that nobody listens on.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  // The zeroed sin_port lets the system pick any free port; getsockname then writes the chosen one
  // back into the same struct.
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size), 0);
  // The socket was bound but never put into listening, so once it is closed a connection to this
  // port is refused. The port is still in network byte order, hence ntohs.
  close(fd);
  return ntohs(at.sin_port);
}

// Test mode unless said otherwise: every launch asks.
nlohmann::json manager(int i_Hours = 0, float i_Timeout = 3) {
  return {{"FirebaseRemoteConfigTimeout", i_Timeout}, {"FirebaseRemoteConfig", {{"FetchTimeSpanHours", i_Hours}}}};
}

TEST_F(RemoteTest, AnAnswerAppliesThroughTheStoreAndIsAnnouncedBeforeTheTimeout) {
  Server server;
  server.Answer(Json(R"({"IsRateUsEnabled": false, "MaxContinueAmount": 3, "SomeoneElsesKey": "x"})"));
  SetFetchAddress(server.Url());
  {
    // The block ends this launch before the next one starts, so the second can know the applied
    // values only from the store.
    Launch launch(*this, manager());
    launch.Ready();
    launch.Answer();
    // ASSERT rather than EXPECT, because the next line indexes announcedAt[0].
    ASSERT_EQ(launch.announced, std::vector<bool>{true});
    // The timeout is 3 s, so an announcement within half a second of game time must come from the
    // answer and not from the timer.
    EXPECT_LT(launch.announcedAt[0] - launch.readyAt, 0.5);
    EXPECT_EQ(PlayerPrefs::GetInt("IsRateUsEnabled", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("MaxContinueAmount", -1), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("SomeoneElsesKey"));
    const int64_t fetchedAt = std::stoll(PlayerPrefs::GetString(Base::k_LastFetchTimeKey, "0"));
    EXPECT_LE(std::abs(fetchedAt - now()), 5);
    // 400 frames of 1/60 s are about 6.7 s, well past the 3 s timeout.
    launch.Frames(400);
    EXPECT_EQ(launch.announced, std::vector<bool>{true}) << "the timer's call came after and was ignored";
    launch.Ready();
    launch.Answer();
    EXPECT_EQ(launch.Requests(), 1) << "settled for this run: no second request";
  }
  {
    Launch again(*this, manager());  // the same values once more: nothing changes
    again.Ready();
    again.Answer();
    EXPECT_EQ(again.announced, std::vector<bool>{false});
    // The server outlives both launches, so its count is their sum: one request from each.
    EXPECT_EQ(server.hits, 2);
  }
}

TEST_F(RemoteTest, AFailedOrMalformedAnswerChangesNothingAndSaysSoOnce) {
  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;
    std::vector<std::string> said;  // a word of each stderr line, in order
    bool counts;                    // the answer was read: its time is stored
    std::string address = {};       // empty: the server's
  };
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/values";
  // 70 * 1024 is 71680 letters, more than the 65536 bytes allowed. The text is valid JSON with a
  // known key, so its size alone must get it refused.
  const std::string big = R"({"ABTestVersion": ")" + std::string(70 * 1024, 'a') + R"("})";
  const Case cases[] = {
      {"500", Json(R"({"IsRateUsEnabled": false})", 500), {"500"}, false},
      {"404", Json("", 404), {"404"}, false},
      {"not JSON", Json("IsRateUsEnabled=false"), {"not JSON"}, false},
      {"an array", Json(R"([{"IsRateUsEnabled": false}])"), {"object"}, false},
      {"too big", Json(big), {"65536"}, false},
      {"wrong types",
       Json(R"({"IsRateUsEnabled": "false", "MaxContinueAmount": 3.5})"),
       {"\"IsRateUsEnabled\"", "\"MaxContinueAmount\""},
       true},
      {"refused", Json("{}"), {"refused"}, false, closed},
  };
  Server server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string address = c.address.empty() ? server.Url() : c.address;
    SetFetchAddress(address);
    server.Answer(c.answer);
    Launch launch(*this, manager());
    // The store outlives each launch and the wrong-types case leaves a fetch time in it. Clearing
    // it here lets the HasKey check below speak for this case alone.
    PlayerPrefs::DeleteKey(Base::k_LastFetchTimeKey);
    launch.Ready();
    testing::internal::CaptureStderr();
    launch.Answer();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(launch.announced, std::vector<bool>{false}) << "announced as soon as the answer is known";
    EXPECT_FALSE(PlayerPrefs::HasKey("IsRateUsEnabled"));
    EXPECT_FALSE(PlayerPrefs::HasKey("MaxContinueAmount"));
    EXPECT_EQ(PlayerPrefs::HasKey(Base::k_LastFetchTimeKey), c.counts);
    // One newline per report: two for the wrong types, which are named key by key, and one for
    // each other case.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), long(c.said.size())) << said;
    std::size_t at = 0;
    for (const std::string& word : c.said) {
      // Each search starts at the previous hit, so the words must appear in the listed order.
      // After a miss, at is npos and the later searches miss too.
      at = said.find(word, at);
      EXPECT_NE(at, std::string::npos) << word << " in: " << said;
    }
    EXPECT_NE(said.find(address), std::string::npos) << "names where it asked: " << said;
  }
}

TEST_F(RemoteTest, AnAnswerPastTheTimeoutIsIgnoredAndOnlyOneRequestRunsAtATime) {
  Server server;
  server.Answer(Json(R"({"IsRateUsEnabled": false})"));
  // Holds the handler before it answers. The request still reaches the server and is counted, but
  // stays in flight until Release().
  server.Stall();
  SetFetchAddress(server.Url());
  Launch launch(*this, manager(0, 1));
  launch.Ready();
  // 61 frames are about 1.02 s, just past the timeout of 1 s given above.
  launch.Frames(61);
  ASSERT_EQ(launch.announced, std::vector<bool>{false});
  launch.Ready();  // asks again while the first request still waits: no second request
  EXPECT_EQ(launch.Requests(), 1);
  // Must come before Answer(), which waits for the very exchange that the stalled server is
  // holding back.
  server.Release();
  launch.Answer();
  launch.Frames(120);
  EXPECT_EQ(launch.announced, std::vector<bool>{false});
  // The default is true and the server sent false, so true here shows that the late value was
  // dropped.
  EXPECT_TRUE(launch.Values().IsRateUsEnabled.Value()) << "the late answer applied nothing";
  EXPECT_FALSE(PlayerPrefs::HasKey(Base::k_LastFetchTimeKey));
  EXPECT_EQ(server.hits, 1);
}

TEST_F(RemoteTest, ValuesYoungerThanTheCacheAgeAreAnnouncedWithoutARequest) {
  struct Case {
    const char* name;
    int hours;
    std::optional<std::string> fetchedAt;
    bool asks;
  };
  const int64_t t = now();
  // With 6 hours the limit is 21600 s. The third case is 21540 s old, which leaves a minute of
  // slack for a slow run. A time ahead of the clock or one with trailing letters does not count as
  // fresh, so both ask.
  const Case cases[] = {
      {"never fetched", 6, std::nullopt, true},
      {"a minute ago", 6, std::to_string(t - 60), false},
      {"5 h 59 min ago", 6, std::to_string(t - 6 * 3600 + 60), false},
      {"7 hours ago", 6, std::to_string(t - 7 * 3600), true},
      {"an hour ahead: the clock was set back", 6, std::to_string(t + 3600), true},
      {"a minute ago, test mode", 0, std::to_string(t - 60), true},
      {"a damaged time", 6, std::string("12abc"), true},
  };
  Server server;
  server.Answer(Json(R"({"ConfigVersion": "0.2"})"));
  SetFetchAddress(server.Url());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch(*this, manager(c.hours));
    // Also removes the "0.2" that an earlier case stored. Otherwise the same answer would change
    // nothing and be announced with false.
    PlayerPrefs::DeleteAll();
    if (c.fetchedAt) PlayerPrefs::SetString(Base::k_LastFetchTimeKey, *c.fetchedAt);
    const int before = server.hits;
    launch.Ready();
    // No frame has run since Ready(), so a fresh cache has to announce inside the event itself.
    if (!c.asks) {
      EXPECT_EQ(launch.announced, std::vector<bool>{false}) << "at once";
      EXPECT_EQ(launch.Requests(), 0);
    }
    launch.Answer();
    // 200 frames are about 3.3 s, enough for the 3 s timer to add a second announcement if it were
    // still running.
    launch.Frames(200);
    EXPECT_EQ(server.hits - before, c.asks ? 1 : 0);
    // One flag serves both checks: whoever asks receives "0.2" in place of the default "0.1",
    // which is a change and is announced with true.
    EXPECT_EQ(launch.announced, std::vector<bool>{c.asks});
    EXPECT_EQ(launch.Values().ConfigVersion.Value(), c.asks ? "0.2" : "0.1");
  }
}

TEST_F(RemoteTest, ADisabledManagerDoesNotHearTheReadyEvent) {
  Server server;
  SetFetchAddress(server.Url());
  Launch launch(*this, manager());
  launch.root->SetActive(false);
  launch.Ready();
  // Past the 3 s timeout, so this also shows that no timer was started while the object was
  // inactive.
  launch.Frames(400);
  EXPECT_EQ(launch.Requests(), 0);
  EXPECT_TRUE(launch.announced.empty());
  launch.root->SetActive(true);
  launch.Ready();
  launch.Answer();
  // The server was given no answer of its own and sends "{}", which changes nothing, hence false.
  EXPECT_EQ(launch.announced, std::vector<bool>{false});
  EXPECT_EQ(server.hits, 1);
}

TEST_F(RemoteTest, AValuesFileAppliesIsAnnouncedAndStaysForTheNextLaunch) {
  const fs::path file = WriteFile("values.json", R"({"IsRateUsEnabled": false})");
  SetFetchAddress("file://" + file.string());
  {
    Launch launch(*this, manager(6));
    launch.Ready();
    launch.Answer();
    EXPECT_EQ(launch.announced, std::vector<bool>{true});
    EXPECT_FALSE(launch.Values().IsRateUsEnabled.Value());
  }
  fs::remove(file);  // the next launch must not need it
  {
    Launch next(*this, manager(6));
    // Checked before Ready(), so the value can only have come from the store.
    EXPECT_FALSE(next.Values().IsRateUsEnabled.Value());
    next.Ready();
    EXPECT_EQ(next.announced, std::vector<bool>{false}) << "the cache is fresh: announced without asking";
    EXPECT_EQ(next.Requests(), 0);
  }
}

}  // namespace
}  // namespace remote_test
