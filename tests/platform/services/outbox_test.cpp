/*
 * Checks the outbox, a queue of analytics events kept in a SQLite file. Events are appended to a
 * writer's queue, Flush commits them, Lease hands out the oldest rows of one service, and Delete,
 * Retry or DeadLetter settles them. The tests look at the result from outside, through
 * Outbox::Read on the same file, so they flush or close the box before reading. Later tests reopen
 * the file, overfill it, damage it or put something else in its place, and expect the box to go on
 * working.
 */
#include "platform/services/outbox.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>

#include "loopback.h"
#include "platform/services/internal/ids.h"
#include "tests/support/text_shape.h"

namespace engine::services {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirTest;

// With payloadBytes set, the payload comes out at exactly that length. The pad field costs 9 bytes
// besides its filler: {"name":"e0"} has 13, so for 100 the filler is 100 - 13 - 9 = 78. Callers
// pass 0 or a size at least 9 above the bare payload.
OutboxEvent Event(const std::string& service, const std::string& name, size_t payloadBytes = 0) {
  std::string payload = R"({"name":")" + name + R"("})";
  if (payloadBytes > payload.size()) payload.insert(1, R"("pad":")" + std::string(payloadBytes - payload.size() - 9, 'p') + R"(",)");
  return {service, name, R"([["level","01"]])", payload};
}

struct Dump {
  std::vector<OutboxRow> rows;
  std::vector<OutboxCounts> counts;
  // The reference points into counts, so it is good only while this Dump lives and is not assigned
  // anew. A service without counters gives all defaults instead of a failure.
  const OutboxCounts& of(const std::string& service) const {
    static const OutboxCounts none;
    for (const auto& c : counts) {
      if (c.service == service) return c;
    }
    return none;
  }
  // Keeps the order of the rows as read, which lets tests compare age order and state in one step.
  std::vector<std::string> names(OutboxState state) const {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      if (r.state == state) out.push_back(r.name);
    }
    return out;
  }
};

// A failed read is reported but the test goes on with whatever was filled in, as a function
// returning a value cannot use ASSERT.
Dump ReadDump(const fs::path& file) {
  Dump d;
  std::string error;
  EXPECT_TRUE(Outbox::Read(file, d.rows, d.counts, error)) << error;
  return d;
}

class OutboxTest : public TempDirTest {
 protected:
  fs::path file() const { return dir() / "analytics.sqlite3"; }
  std::unique_ptr<Outbox> open(OutboxLimits limits = {}) {
    std::string error;
    auto box = Outbox::Open(file(), limits, error);
    EXPECT_TRUE(box) << error;
    return box;
  }
};

TEST_F(OutboxTest, RowsGoThroughLeaseDeleteRetryAndDead) {
  auto box = open();
  // The session is stamped on events appended after this call; rows already appended keep the
  // earlier one, as rows 0 and 3 show below.
  box->SetSession("session-1");
  for (const char* name : {"a1", "a2", "a3"}) box->Append(Event("A", name));
  box->SetSession("session-2");
  box->Append(Event("B", "b1"));
  box->Flush();

  Dump d = ReadDump(file());
  ASSERT_EQ(d.rows.size(), 4u);
  std::set<std::string> uuids;
  for (const auto& r : d.rows) {
    EXPECT_TRUE(test_support::IsUuidV4(r.uuid)) << r.uuid;
    EXPECT_TRUE(test_support::HasShape(r.createdAt, "9999-99-99T99:99:99.999Z")) << r.createdAt;
    EXPECT_EQ(r.state, OutboxState::Waiting);
    EXPECT_EQ(r.params, R"([["level","01"]])");
    uuids.insert(r.uuid);
  }
  EXPECT_EQ(uuids.size(), 4u);
  EXPECT_EQ(d.rows[0].session, "session-1");
  EXPECT_EQ(d.rows[3].session, "session-2");

  // One fixed reading of the clock serves the calls below, so lease ends and retry times can be
  // checked to the millisecond.
  const int64_t now = internal::UnixMs();
  // At most 2 rows and 1 MiB, held for 60000 ms counted from now.
  auto leased = box->Lease("A", 2, 1 << 20, now, 60000);
  ASSERT_EQ(leased.size(), 2u);
  EXPECT_EQ(leased[0].name, "a1");  // oldest first
  EXPECT_EQ(leased[1].name, "a2");
  auto more = box->Lease("A", 10, 1 << 20, now, 60000);
  ASSERT_EQ(more.size(), 1u);  // the in-flight rows are not leased twice
  EXPECT_EQ(more[0].name, "a3");
  EXPECT_TRUE(box->Lease("A", 10, 1 << 20, now, 60000).empty());
  EXPECT_EQ(ReadDump(file()).names(OutboxState::InFlight), (std::vector<std::string>{"a1", "a2", "a3"}));

  // The three ways out of a lease: a1 was delivered, a2 is to be tried again in 100 s, a3 was
  // refused for good.
  box->Delete({leased[0].id});
  box->Retry({leased[1].id}, now + 100000);
  box->DeadLetter({more[0].id}, 400, "HTTP 400: bad event");

  d = ReadDump(file());
  EXPECT_EQ(d.names(OutboxState::Waiting), (std::vector<std::string>{"a2", "b1"}));
  EXPECT_EQ(d.names(OutboxState::Dead), (std::vector<std::string>{"a3"}));
  for (const auto& r : d.rows) {
    if (r.name == "a2") {
      EXPECT_EQ(r.attempts, 1);
      EXPECT_EQ(r.nextAttemptMs, now + 100000);
    }
    if (r.name == "a3") {
      EXPECT_EQ(r.deadStatus, 400);
    }
  }
  const OutboxCounts& a = d.of("A");
  // a2 waits, a1 left the table but stays counted as sent, and a3 is dead. Nothing was dropped,
  // since no cap was reached.
  EXPECT_EQ(std::make_tuple(a.waiting, a.inFlight, a.sent, a.dead, a.dropped), std::make_tuple(1, 0, 1, 1, 0));
  EXPECT_EQ(d.of("B").waiting, 1);

  // The retried row is due only at its time; the dead one never again.
  EXPECT_EQ(box->NextDueMs("A"), now + 100000);
  // The due time is inclusive: one millisecond earlier yields nothing, the exact time yields the
  // row.
  EXPECT_TRUE(box->Lease("A", 10, 1 << 20, now + 99999, 60000).empty());
  auto again = box->Lease("A", 10, 1 << 20, now + 100000, 60000);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].name, "a2");
  // -1 stands for nothing to wait for, here a service that never had a row.
  EXPECT_EQ(box->NextDueMs("C"), -1);
}

TEST_F(OutboxTest, LeaseKeepsToEventAndByteLimits) {
  auto box = open();
  for (int i = 0; i < 5; ++i) box->Append(Event("A", "e" + std::to_string(i), 100));
  box->Flush();
  // Five rows of 100 bytes make 500. A limit of 500 takes them all and 499 only four, since rows
  // are not split. A limit of 50 still yields one: an oversized row would otherwise block its
  // service forever.
  struct Case {
    size_t maxEvents, maxBytes, expected;
  } cases[] = {{10, 1000, 5}, {3, 1000, 3}, {10, 500, 5}, {10, 499, 4}, {10, 250, 2}, {10, 50, 1}};
  int64_t now = internal::UnixMs();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxEvents) + " events, " + std::to_string(c.maxBytes) + " bytes");
    auto rows = box->Lease("A", c.maxEvents, c.maxBytes, now, 1000);
    EXPECT_EQ(rows.size(), c.expected);
    EXPECT_EQ(rows.front().payload.size(), 100u);
    now += 1000;  // past the lease: the next case sees every row again
  }
}

TEST_F(OutboxTest, OverTheCapTheOldestGoAndAreCounted) {
  // The limits are rows, then bytes. Both cases leave room for five 100-byte events, one by count
  // and the other by size, so the same expectations serve both.
  struct Case {
    const char* what;
    OutboxLimits limits;
  } cases[] = {{"rows", {5, 1 << 20}}, {"bytes", {100, 500}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases use the fixture's one folder, and a file left by the first would carry its rows
    // and counters into the second.
    fs::remove_all(dir());
    fs::create_directories(dir());
    {
      auto box = open(c.limits);
      // Even numbers go to A and odd ones to B, yet the cap is shared: of eight events the three
      // oldest go, whichever service they belong to.
      for (int i = 0; i < 8; ++i) box->Append(Event(i % 2 ? "B" : "A", "e" + std::to_string(i), 100));
      box->Flush();
    }
    Dump d = ReadDump(file());
    EXPECT_EQ(d.names(OutboxState::Waiting), (std::vector<std::string>{"e3", "e4", "e5", "e6", "e7"}));
    EXPECT_EQ(d.of("A").dropped, 2);  // e0, e2
    EXPECT_EQ(d.of("B").dropped, 1);  // e1
    // The cap holds across launches: the totals are the file's, not this process's.
    {
      auto box = open(c.limits);
      box->Append(Event("A", "e8", 100));
      box->Flush();
    }
    d = ReadDump(file());
    EXPECT_EQ(d.names(OutboxState::Waiting), (std::vector<std::string>{"e4", "e5", "e6", "e7", "e8"}));
    // e8 belongs to A but pushes out e3, the oldest row, so the loss is counted for B.
    EXPECT_EQ(d.of("B").dropped, 2);
  }
}

TEST_F(OutboxTest, ReopeningReleasesLeasesAndKeepsTheInstallId) {
  std::string installId;
  {
    auto box = open();
    box->Append(Event("A", "a1"));
    box->Append(Event("A", "a2"));
    box->Flush();
    // The lease lasts an hour, so when the rows come back below it is due to the reopening and not
    // to the lease running out.
    ASSERT_EQ(box->Lease("A", 10, 1 << 20, internal::UnixMs(), 3600000).size(), 2u);
    installId = box->InstallId();
    box->Append(Event("A", "a3"));  // queued only: closing commits it
  }
  // Closing leaves the leases in the file, just as a crash would; it is the next Open that frees
  // them.
  EXPECT_EQ(ReadDump(file()).names(OutboxState::InFlight), (std::vector<std::string>{"a1", "a2"}));
  auto box = open();
  EXPECT_EQ(box->InstallId(), installId);
  EXPECT_TRUE(test_support::IsUuidV4(installId)) << installId;
  auto rows = box->Lease("A", 10, 1 << 20, internal::UnixMs(), 60000);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "a1");
  EXPECT_EQ(rows[2].name, "a3");
}

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Aside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
  }
  return out;
}

TEST_F(OutboxTest, DamagedFileGoesAsideAndReadableRowsStay) {
  std::map<std::string, std::string> original;  // uuid -> payload
  {
    auto box = open();
    // 300 payloads of 300 bytes are 90000 bytes, more than 21 pages of 4096, so the table spreads
    // over many leaves and some survive.
    for (int i = 0; i < 300; ++i) box->Append(Event("A", "e" + std::to_string(i), 300));
    box->Flush();
  }
  for (const auto& r : ReadDump(file()).rows) original[r.uuid] = r.payload;
  // Garbage over the last third of the pages: the table's later leaves and whatever follows them.
  std::string bytes = ReadBytes(file());
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Rounds down to a page boundary: a file of 30 pages is kept up to page 20, byte 81920. The
  // first pages stay whole, so the file still looks like an outbox.
  const size_t from = bytes.size() / 4096 * 2 / 3 * 4096;
  // A fixed formula rather than random bytes, so a failure can be repeated.
  for (size_t i = from; i < bytes.size(); ++i) bytes[i] = char(i * 7919 % 251);
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;

  testing::internal::CaptureStderr();
  auto box = open();
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(box);
  EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
  // One line in the log for the whole recovery, not one per lost row.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  ASSERT_EQ(Aside(dir()).size(), 1u);
  EXPECT_EQ(ReadBytes(Aside(dir())[0]), bytes);  // the damaged file itself is kept for a person to look at

  box->Append(Event("A", "fresh"));
  box->Flush();
  Dump d = ReadDump(file());
  size_t kept = 0;
  for (const auto& r : d.rows) {
    // Salvage may lose rows but must not invent or alter any: what is left has to match an
    // original by uuid and payload. How many survive depends on the page layout, so only "more
    // than none" is required.
    if (r.name == "fresh") continue;
    ++kept;
    ASSERT_TRUE(original.count(r.uuid)) << r.uuid;
    EXPECT_EQ(r.payload, original[r.uuid]);
  }
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(d.names(OutboxState::Waiting).back(), "fresh");
}

// Garbage is moved aside, but a healthy database with other tables and a folder are not the
// outbox's to move. In each case the caller gets a box that takes and leases events, and one line
// on stderr.
TEST_F(OutboxTest, UnusableFilesAreLeftAsTheyAreAndTheGameGoesOn) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool movedAside;
  } cases[] = {
      {"garbage", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(5000, '\x5a'); }, true},
      {"someone else's database",
       [](const fs::path& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('keep me')", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       false},
      {"a folder", [](const fs::path& f) { fs::create_directories(f); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir());
    fs::create_directories(dir());
    c.make(file());
    // Taken before the box opens. A folder has no bytes to compare and is checked only for not
    // being moved.
    const std::string before = fs::is_regular_file(file()) ? ReadBytes(file()) : "";
    testing::internal::CaptureStderr();
    {
      auto box = open();
      ASSERT_TRUE(box);
      box->Append(Event("A", "a1"));
      box->Flush();
      EXPECT_EQ(box->Lease("A", 10, 1 << 20, internal::UnixMs(), 1000).size(), 1u);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Aside(dir()).size(), c.movedAside ? 1u : 0u);
    if (!c.movedAside && fs::is_regular_file(file())) {
      EXPECT_EQ(ReadBytes(file()), before);
    }
  }
}

TEST_F(OutboxTest, ReadRefusesWhatIsNoOutbox) {
  std::vector<OutboxRow> rows;
  std::vector<OutboxCounts> counts;
  std::string error;
  EXPECT_FALSE(Outbox::Read(file(), rows, counts, error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
  std::ofstream(file(), std::ios::binary) << std::string(5000, '\x5a');
  // Cleared so that the first message cannot satisfy the second check.
  error.clear();
  EXPECT_FALSE(Outbox::Read(file(), rows, counts, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // Reading must not repair, move or rewrite the file it refuses.
  EXPECT_EQ(ReadBytes(file()), std::string(5000, '\x5a'));
}

}  // namespace
}  // namespace engine::services
