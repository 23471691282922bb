/*
 * Runs the uploader from an outbox file to a collector on this machine and checks both ends: what
 * arrived there, and what the file says about each row. Events are appended, the uploader leases
 * them in batches and sends them, and the answer decides whether rows are deleted, retried or
 * marked dead. The collector can be scripted to fail, switched off or held at a gate. Tests wait
 * on the collector or poll the file instead of sleeping for a fixed time, and stop the uploader
 * before final counts where it could still be writing. The last test kills a whole process in the
 * middle of a batch.
 */
#include "platform/services/uploader.h"

#include <signal.h>
#include <sys/wait.h>

#include <set>

#include "collector.h"
#include "platform/services/internal/ids.h"
#include "platform/services/outbox.h"

namespace engine::services {
namespace {

namespace fs = std::filesystem;
using testing_support::Collector;
using testing_support::Gate;
using testing_support::RefusingPort;
using testing_support::Reply;
using testing_support::TempDirTest;
using Json = nlohmann::ordered_json;

// Fixed, so that payloads are the same on every run and the uploader's time shift can be found by
// subtraction.
constexpr int64_t k_ClientTs = 1766726203;

// A GameAnalytics event as the client builds it.
OutboxEvent GaEvent(int i) {
  // i goes into both event_id and client_ts, which makes every event distinct. The ordered JSON
  // type keeps the keys as written here, and the tests compare that order.
  Json payload = {{"category", "design"}, {"event_id", "Level:Start:" + std::to_string(i)}, {"v", 2},
                  {"user_id", "install-1"}, {"client_ts", k_ClientTs + i}, {"sdk_version", "rest api v2"},
                  {"os_version", "linux 6.1"}, {"platform", "linux"}, {"session_num", 1}};
  return {"GameAnalytics", payload["event_id"], "[]", payload.dump()};
}

OutboxEvent BatchEvent(const std::string& service, int i, size_t pad = 0) {
  // Levels repeat after ten events, so score is what tells events apart. The params column below
  // stays fixed on purpose apart from the payload: what is sent comes from the payload.
  Json payload = {{"name", "level_start"}, {"params", {{"level", "0" + std::to_string(i % 10)}, {"score", i}}}};
  if (pad) payload["params"]["pad"] = std::string(pad, 'x');
  return {service, "level_start", R"([["level","01"]])", payload.dump()};
}

struct Dump {
  std::vector<OutboxRow> rows;
  std::vector<OutboxCounts> counts;
  OutboxCounts of(const std::string& service) const {
    for (const auto& c : counts) {
      if (c.service == service) return c;
    }
    return {};
  }
  // The pointers lead into rows, so the Dump has to outlive them.
  std::vector<const OutboxRow*> rowsOf(const std::string& service) const {
    std::vector<const OutboxRow*> out;
    for (const auto& r : rows) {
      if (r.service == service) out.push_back(&r);
    }
    return out;
  }
};

class UploaderTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    m_Outbox = openOutbox();
  }
  void TearDown() override {
    // The outbox closes before its folder is removed. Uploaders are locals of the tests and are
    // gone by now, so none still refers to it.
    m_Outbox.reset();
    TempDirTest::TearDown();
  }
  fs::path file() const { return dir() / "analytics.sqlite3"; }
  std::unique_ptr<Outbox> openOutbox() {
    std::string error;
    auto box = Outbox::Open(file(), {}, error);
    EXPECT_TRUE(box) << error;
    return box;
  }
  Dump dump() {
    Dump d;
    std::string error;
    EXPECT_TRUE(Outbox::Read(file(), d.rows, d.counts, error)) << error;
    return d;
  }
  // Polls the file until the condition holds; the guard only turns a hang into a failure.
  bool waitFor(const std::function<bool(const Dump&)>& done) {
    // The condition gets a fresh read of the file each round, so it sees only what has been
    // committed.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < until;) {
      if (done(dump())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Flushing here means that an uploader started afterwards finds the rows at once, and that
  // dump() already shows them.
  void append(int n, const std::function<OutboxEvent(int)>& make) {
    for (int i = 0; i < n; ++i) m_Outbox->Append(make(i));
    m_Outbox->Flush();
  }

  static UploaderOptions quick() {
    UploaderOptions o;
    // Waits of 10 to 50 ms keep the retry tests short; tests about waiting set their own values.
    o.firstBackoffSeconds = 0.01;
    o.maxBackoffSeconds = 0.05;
    o.requestTimeoutSeconds = 5;
    return o;
  }
  static UploaderEndpoint gameAnalytics(const Collector& c, std::string secret = Collector::k_Secret) {
    return {"GameAnalytics", c.base(), UploaderEndpoint::Form::GameAnalytics, Collector::k_GameKey, secret};
  }
  // This form has no key or secret. An empty address stands for a service that is not set up,
  // whose rows just wait.
  static UploaderEndpoint batch(const std::string& service, std::string address) {
    return {service, std::move(address), UploaderEndpoint::Form::Batch, "", ""};
  }

  std::unique_ptr<Outbox> m_Outbox;
};

TEST_F(UploaderTest, GameAnalyticsFormIsSignedCompressedAndOnServerTime) {
  Collector collector;
  append(3, GaEvent);
  Uploader uploader(*m_Outbox, {gameAnalytics(collector)}, quick());
  uploader.Start();
  ASSERT_TRUE(collector.WaitForEvents(3));
  // The collector has the events before the outbox has heard the answer. Stopping first lets the
  // uploader settle its rows, so the counts below are final.
  uploader.Stop(1);

  EXPECT_EQ(collector.unauthorized(), 0);
  // One init for the whole run, however many events follow, with the same platform and version
  // values the events carry.
  ASSERT_EQ(collector.inits().size(), 1u);
  EXPECT_EQ(collector.inits()[0].dump(), R"({"platform":"linux","os_version":"linux 6.1","sdk_version":"rest api v2"})");
  auto events = collector.events();
  ASSERT_EQ(events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Json expected = Json::parse(GaEvent(i).payload);
    // The collector's clock is 5000 s ahead of ours; a second may tick between its answer and our reading.
    const int64_t shift = events[i]["client_ts"].get<int64_t>() - (k_ClientTs + i);
    EXPECT_TRUE(shift == 5000 || shift == 4999) << shift;
    // The shifted time was checked above; taking it over lets one text comparison cover the
    // remaining keys and their order.
    expected["client_ts"] = events[i]["client_ts"];
    EXPECT_EQ(events[i].dump(), expected.dump());  // every key, in the client's order
  }
  Dump d = dump();
  // Delivered rows leave the file, and the sent counter is what remains of them.
  EXPECT_TRUE(d.rows.empty());
  EXPECT_EQ(d.of("GameAnalytics").sent, 3);
}

TEST_F(UploaderTest, BatchFormIsTheRowsInOrderWithIdTimeAndSession) {
  Collector collector;
  m_Outbox->SetSession("5d1c4f1e-0b7a-4c55-9a0e-3f1d2c3b4a59");
  append(2, [](int i) { return BatchEvent("AppsFlyer", i); });
  // Ids and creation times are made by the outbox and vanish with the rows on delivery, so they
  // are read before the uploader starts.
  const Dump before = dump();
  ASSERT_EQ(before.rows.size(), 2u);
  Uploader uploader(*m_Outbox, {batch("AppsFlyer", collector.batchUrl())}, quick());
  uploader.Start();
  ASSERT_TRUE(collector.WaitForEvents(2));
  uploader.Stop(1);

  // Built as text rather than JSON, so the order of keys and the lack of spaces are checked too.
  // For i = 1 the params read {"level":"01","score":1}, after the uuid and before the time and
  // session of that row.
  std::string expected = R"({"service":"AppsFlyer","events":[)";
  for (int i = 0; i < 2; ++i) {
    const OutboxRow& r = before.rows[i];
    expected += std::string(i ? "," : "") + R"({"id":")" + r.uuid + R"(","name":"level_start","params":{"level":"0)" +
                std::to_string(i) + R"(","score":)" + std::to_string(i) + R"(},"ts":")" + r.createdAt +
                R"(","session":"5d1c4f1e-0b7a-4c55-9a0e-3f1d2c3b4a59"})";
  }
  expected += "]}";
  ASSERT_EQ(collector.requests().size(), 1u);
  EXPECT_EQ(collector.requests()[0].decoded, expected);
  EXPECT_TRUE(dump().rows.empty());
}

TEST_F(UploaderTest, PassingFaultsAreRetriedUntilDelivered) {
  // Each script lists the answers given before the collector returns to 200. These statuses say
  // "not now" rather than "never", so no event may end up dead.
  struct Case {
    const char* what;
    std::vector<Reply> script;
  } cases[] = {
      {"500 then 200", {{500}}},
      {"503 twice", {{503}, {503}}},
      {"408", {{408}}},
      {"429 with Retry-After 0", {{429, "0"}}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A service per case keeps the counters apart in one outbox.
    const std::string service = "Service" + std::to_string(++round);
    Collector collector;
    collector.Script(c.script);
    append(4, [&](int i) { return BatchEvent(service, i); });
    {
      Uploader uploader(*m_Outbox, {batch(service, collector.batchUrl())}, quick());
      uploader.Start();
      ASSERT_TRUE(collector.WaitForEvents(4));
      uploader.Stop(1);
    }
    // The full run of answers has to match: for "503 twice" it is 503, 503, 200, so there is
    // neither a missing try nor an extra one.
    std::vector<int> statuses;
    for (const auto& r : collector.requests()) statuses.push_back(r.status);
    std::vector<int> expected;
    for (const auto& r : c.script) expected.push_back(r.status);
    expected.push_back(200);
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(collector.events().size(), 4u);  // delivered once, not once per try
    Dump d = dump();
    EXPECT_TRUE(d.rowsOf(service).empty());
    // Counts events, not requests: the failed tries add nothing.
    EXPECT_EQ(d.of(service).sent, 4);
    EXPECT_EQ(d.of(service).dead, 0);
  }
}

TEST_F(UploaderTest, RetryAfterSetsTheNextAttempt) {
  Collector collector;
  collector.Script({{429, "120"}});
  append(3, [](int i) { return BatchEvent("Facebook", i); });
  // The answer arrives somewhere between start and seen, so the due time must lie between start +
  // 120000 and seen + 120000 ms. Reading the clock on both sides avoids guessing how long the
  // exchange took.
  const int64_t start = internal::UnixMs();
  Uploader uploader(*m_Outbox, {batch("Facebook", collector.batchUrl())}, quick());
  uploader.Start();
  ASSERT_TRUE(waitFor([](const Dump& d) {
    return d.rows.size() == 3 && std::all_of(d.rows.begin(), d.rows.end(), [](auto& r) { return r.attempts == 1; });
  }));
  const int64_t seen = internal::UnixMs();
  for (const auto& r : dump().rows) {
    EXPECT_EQ(r.state, OutboxState::Waiting);
    // quick() caps its own back-off at 0.05 s, so two minutes can only come from the Retry-After
    // header.
    EXPECT_GE(r.nextAttemptMs, start + 120000);
    EXPECT_LE(r.nextAttemptMs, seen + 120000);
  }
}

TEST_F(UploaderTest, RefusedEventsGoToTheDeadLetters) {
  // These answers would be the same next time, so the whole batch is given up after one request,
  // with the status kept on each row.
  for (int status : {400, 404, 413}) {
    SCOPED_TRACE(status);
    const std::string service = "Refused" + std::to_string(status);
    Collector collector;
    collector.Script({{status}});
    append(3, [&](int i) { return BatchEvent(service, i); });
    {
      Uploader uploader(*m_Outbox, {batch(service, collector.batchUrl())}, quick());
      uploader.Start();
      // Waits on the file because the collector's list shows the request before the outbox has
      // recorded the verdict.
      ASSERT_TRUE(waitFor([&](const Dump& d) { return d.of(service).dead == 3; }));
      uploader.Stop(1);
    }
    EXPECT_EQ(collector.requests().size(), 1u);  // never tried again
    Dump d = dump();
    for (const OutboxRow* r : d.rowsOf(service)) {
      EXPECT_EQ(r->state, OutboxState::Dead);
      EXPECT_EQ(r->deadStatus, status);
    }
    EXPECT_EQ(d.of(service).sent, 0);
    EXPECT_EQ(d.of(service).waiting, 0);
  }
}

TEST_F(UploaderTest, OneServiceDownHoldsNoOther) {
  Collector collector;
  RefusingPort refusing;
  append(3, [](int i) { return BatchEvent("AppMetrica", i); });  // its collector refuses connections
  append(3, [](int i) { return BatchEvent("Firebase", i); });    // no address: waits
  append(3, [](int i) { return BatchEvent("Facebook", i); });
  // A back-off of up to an hour: were it the uploader's rather than the endpoint's, nothing would arrive.
  UploaderOptions slow = quick();
  slow.firstBackoffSeconds = slow.maxBackoffSeconds = 3600;
  Uploader uploader(*m_Outbox,
                    {batch("AppMetrica", refusing.url("/batch")), batch("Firebase", ""),
                     batch("Facebook", collector.batchUrl())},
                    slow);
  uploader.Start();
  ASSERT_TRUE(collector.WaitForEvents(3));
  // Facebook's delivery does not say whether AppMetrica was tried yet. Waiting for an attempt
  // makes sure that the counts below describe a failed try and not an unused endpoint.
  ASSERT_TRUE(waitFor([](const Dump& d) {
    auto rows = d.rowsOf("AppMetrica");
    return std::all_of(rows.begin(), rows.end(), [](auto* r) { return r->attempts >= 1; });
  }));
  uploader.Stop(0);
  Dump d = dump();
  EXPECT_EQ(d.of("AppMetrica").waiting, 3);
  EXPECT_EQ(d.of("AppMetrica").dead, 0);
  EXPECT_EQ(d.of("Firebase").waiting, 3);
  // With no address nothing is tried, so no attempts pile up while the service is not set up.
  for (const OutboxRow* r : d.rowsOf("Firebase")) EXPECT_EQ(r->attempts, 0);
  EXPECT_EQ(d.of("Facebook").sent, 3);
}

TEST_F(UploaderTest, StalledCollectorTimesOutAndKeepsTheRows) {
  Collector collector;
  Gate gate;
  collector.HoldAt(&gate);
  append(3, [](int i) { return BatchEvent("Facebook", i); });
  UploaderOptions options = quick();
  options.requestTimeoutSeconds = 0.3;
  {
    Uploader uploader(*m_Outbox, {batch("Facebook", collector.batchUrl())}, options);
    uploader.Start();
    // Proves that the request reached the collector, so the failed attempt comes from the stall
    // and not from a missed connection.
    gate.WaitForVisitor();
    ASSERT_TRUE(waitFor([](const Dump& d) {
      return d.rows.size() == 3 && std::all_of(d.rows.begin(), d.rows.end(), [](auto& r) { return r.attempts >= 1; });
    }));
  }
  // Opened only after the uploader is gone, so a late answer cannot turn into a delivery; the held
  // handler needs it to finish before the collector stops.
  gate.Open();
  Dump d = dump();
  // A timeout leaves it unknown whether the events arrived, so the rows are kept, neither dead nor
  // sent.
  EXPECT_EQ(d.rows.size(), 3u);
  EXPECT_EQ(d.of("Facebook").dead, 0);
  EXPECT_EQ(d.of("Facebook").sent, 0);
}

TEST_F(UploaderTest, AnInitThatSaysNoKeepsTheEvents) {
  // Two ways for an init to fail: the collector accepts the signature but has collection switched
  // off, or it rejects the signature. Neither is the events' fault, so they must stay waiting.
  struct Case {
    const char* what;
    bool enabled;
    std::string secret;
  } cases[] = {{"collection disabled", false, Collector::k_Secret}, {"wrong secret", true, "not-the-secret"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Collector collector;
    collector.SetEnabled(c.enabled);
    append(3, GaEvent);
    testing::internal::CaptureStderr();
    {
      Uploader uploader(*m_Outbox, {gameAnalytics(collector, c.secret)}, quick());
      uploader.Start();
      // A disabled collector records an init and a wrong secret raises the unauthorized count, so
      // the sum covers both cases. The file does not change here and is no use as a signal.
      ASSERT_TRUE(waitFor([&](const Dump&) { return collector.inits().size() + collector.unauthorized() >= 1; }));
      uploader.Stop(1);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find(c.secret), std::string::npos);  // the secret never reaches a log
    // No event may be sent before an init has been accepted.
    EXPECT_TRUE(collector.requests().empty());
    EXPECT_EQ(collector.unauthorized(), c.enabled ? 1 : 0);
    Dump d = dump();
    EXPECT_EQ(d.of("GameAnalytics").waiting, 3);
    EXPECT_EQ(d.of("GameAnalytics").dead, 0);
    // The next launch sends them once the collector takes them.
    collector.SetEnabled(true);
    Uploader next(*m_Outbox, {gameAnalytics(collector)}, quick());
    next.Start();
    ASSERT_TRUE(collector.WaitForEvents(3));
    next.Stop(1);
    // Unchanged from the first run: the second uploader's signature was accepted every time.
    EXPECT_EQ(collector.unauthorized(), c.enabled ? 1 : 0);
    EXPECT_TRUE(dump().rows.empty());
  }
}

TEST_F(UploaderTest, RequestsStayUnderTheEventAndByteLimits) {
  struct Case {
    const char* what;
    std::function<UploaderEndpoint(const Collector&)> endpoint;
    std::function<OutboxEvent(int)> make;
    int count;
    // The fewest requests that can respect the limits. 300 events of 5000 bytes are 1.5 million,
    // over one 1 MiB request, so at least 2; 1200 events at 500 a request need 3.
    size_t minRequests;
  } cases[] = {
      {"batch, 1.5 MB", [](const Collector& c) { return batch("Facebook", c.batchUrl()); },
       [](int i) { return BatchEvent("Facebook", i, 5000); }, 300, 2},
      {"batch, 1200 small", [](const Collector& c) { return batch("Facebook", c.batchUrl()); },
       [](int i) { return BatchEvent("Facebook", i); }, 1200, 3},
      {"GameAnalytics, 1200 small", [](const Collector& c) { return gameAnalytics(c); }, GaEvent, 1200, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Collector collector;
    append(c.count, c.make);
    {
      Uploader uploader(*m_Outbox, {c.endpoint(collector)}, quick());
      uploader.Start();
      ASSERT_TRUE(collector.WaitForEvents(size_t(c.count)));
      uploader.Stop(1);
    }
    auto requests = collector.requests();
    EXPECT_GE(requests.size(), c.minRequests);
    for (const auto& r : requests) {
      EXPECT_LE(r.rawBytes, size_t(1) << 20);
      EXPECT_LE(r.events, 500u);
      EXPECT_EQ(r.status, 200);
    }
    // Distinct events are counted because a repeated one could otherwise hide a missing one.
    std::set<std::string> distinct;
    for (const auto& e : collector.events()) distinct.insert(e.dump());
    EXPECT_EQ(distinct.size(), size_t(c.count));
    EXPECT_TRUE(dump().rows.empty());
  }
}

TEST_F(UploaderTest, StopSendsWhatWasJustAppended) {
  Collector collector;
  Uploader uploader(*m_Outbox, {batch("Facebook", collector.batchUrl())}, quick());
  uploader.Start();
  // There is no Flush here, unlike in append(): Stop has to bring these rows into the file and
  // send them before it returns.
  for (int i = 0; i < 5; ++i) m_Outbox->Append(BatchEvent("Facebook", i));  // still in the writer's queue
  uploader.Stop(5);
  EXPECT_EQ(collector.events().size(), 5u);
  EXPECT_EQ(dump().of("Facebook").sent, 5);
}

// The process dies with a batch in flight (leased, sent, not yet acknowledged): the next launch sends it again.
TEST_F(UploaderTest, KillNineBetweenLeaseAndDeleteLosesNothing) {
  constexpr int k_Events = 40;
  Collector collector;
  Gate gate;
  collector.HoldAt(&gate);
  // It also has to be closed before fork, since an open SQLite connection must not be carried into
  // a child process.
  m_Outbox.reset();  // the child owns the file while it lives
  const std::string batchUrl = collector.batchUrl();
  const fs::path path = file();
  // Only the calling thread goes on in the child, so the collector serves in the parent alone and
  // the child reaches it over the socket like any other client.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto box = Outbox::Open(path, {}, error);
    // _exit skips the destructors and test framework code copied from the parent. The child
    // reports no checks of its own; an early exit shows up in the parent instead.
    if (!box) _exit(2);
    for (int i = 0; i < k_Events; ++i) box->Append(BatchEvent("Facebook", i));
    box->Flush();
    UploaderOptions options;
    // 40 events split into 15, 15 and 10, so 25 still wait while the first batch hangs.
    options.maxBatchEvents = 15;  // several batches, so some are still waiting when the first hangs
    options.requestTimeoutSeconds = 600;  // a lease far longer than the test: only the reopening frees it
    Uploader uploader(*box, {batch("Facebook", batchUrl)}, options);
    uploader.Start();
    // The child must not fall back into the test body, so it sleeps here until it is killed.
    for (;;) pause();
  }
  gate.WaitForVisitor();  // a batch is at the collector, leased in the child's outbox
  // SIGKILL cannot be caught: no destructor, flush or lease release runs, which is as close to a
  // crash as a test gets.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // Reaping the child makes sure it is gone before the parent opens its file.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that failed to open its outbox would have exited normally with 2, and the test would
  // prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  gate.Open();  // the held batch arrives too: the collector counts it, the outbox never heard

  std::set<std::string> appended;
  // Read before the outbox is opened again, because opening releases the leases that the next
  // checks look for.
  Dump before = dump();
  for (const auto& r : before.rows) appended.insert(r.uuid);
  ASSERT_EQ(appended.size(), size_t(k_Events));
  EXPECT_GT(before.of("Facebook").inFlight, 0);

  m_Outbox = openOutbox();
  // Lifts the hold, so the second run gets its answers without waiting at the gate.
  collector.HoldAt(nullptr);
  {
    Uploader uploader(*m_Outbox, {batch("Facebook", batchUrl)}, quick());
    uploader.Start();
    ASSERT_TRUE(waitFor([](const Dump& d) { return d.rows.empty(); }));
    uploader.Stop(1);
  }
  // Compared as sets of ids because the held batch may arrive twice. Delivery is at least once,
  // and a receiver can drop repeats because a resent row keeps its uuid.
  std::set<std::string> received;
  for (const auto& e : collector.events()) received.insert(e["id"].get<std::string>());
  EXPECT_EQ(received, appended);
  // The outbox counts a row once, when its delivery is acknowledged, even if the collector saw it
  // twice.
  EXPECT_EQ(dump().of("Facebook").sent, k_Events);
}

}  // namespace
}  // namespace engine::services
