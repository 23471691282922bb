/*
 * Holds events in an SQLite file from the call that makes them until an uploader has sent them.
 * Append puts an event in a queue under queueMutex, and a writer thread takes the queue in groups
 * and commits each group in one transaction under dbMutex. From the table a row is taken with
 * Lease and then goes to Delete, back to waiting through Retry, or to the dead table through
 * DeadLetter. Open checks the file, works around a damaged or unusable one, and loads totals and
 * install id before the writer starts. Read uses a read-only connection of its own.
 */
#include "platform/services/outbox.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/prefs/sqlite_uri.h"
#include "platform/services/internal/ids.h"

namespace engine::services {

namespace {

namespace fs = std::filesystem;

// Marks a file this outbox created, so someone else's database is never taken for it.
constexpr int k_ApplicationId = 0x4f425831;  // "OBX1"
// Written to the file's user_version; connect refuses a file that carries a higher number.
constexpr int k_SchemaVersion = 1;
// AUTOINCREMENT keeps the id of a deleted row from being given to a new one, so an id the uploader
// still holds cannot come to mean another event. A dead row takes over the id it had in outbox,
// hence the plain key there. A waiting row is due once next_attempt_ms and lease_until_ms have
// both passed.
constexpr const char* k_Schema =
    "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE, "
    "service TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, payload TEXT NOT NULL, "
    "created_at TEXT NOT NULL, session TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
    "next_attempt_ms INTEGER NOT NULL DEFAULT 0, lease_until_ms INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS outbox_by_service ON outbox(service, id);"
    "CREATE TABLE IF NOT EXISTS dead(id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, service TEXT NOT NULL, "
    "name TEXT NOT NULL, params TEXT NOT NULL, payload TEXT NOT NULL, created_at TEXT NOT NULL, "
    "session TEXT NOT NULL, attempts INTEGER NOT NULL, status INTEGER NOT NULL, reason TEXT NOT NULL, "
    "dead_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS counters(service TEXT PRIMARY KEY NOT NULL, sent INTEGER NOT NULL DEFAULT 0, "
    "dropped INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;";
// What a damaged file's copy takes over, table by table.
constexpr const char* k_Tables[][2] = {
    {"outbox", "id, uuid, service, name, params, payload, created_at, session, attempts, next_attempt_ms"},
    {"dead", "id, uuid, service, name, params, payload, created_at, session, attempts, status, reason, dead_at"},
    {"counters", "service, sent, dropped"},
    {"meta", "key, value"},
};
// Open records which of these exist by position in this array, so its two loops depend on the same
// order.
constexpr const char* k_Companions[] = {"-wal", "-shm", "-journal"};
// How long a call waits for a lock held by another connection before it fails as busy.
constexpr int k_BusyWaitMs = 2000;
// The writer gathers appends this long after the first of a group (well inside the promised 200 ms) ...
constexpr auto k_GroupWait = std::chrono::milliseconds(50);
// ... or until this many wait.
constexpr size_t k_GroupRows = 2000;
// After a failed commit the rows stay queued and the writer tries again this much later.
constexpr auto k_RetryWait = std::chrono::milliseconds(500);

// The v2 close puts off the real close until statements still open on the connection are
// finalised.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Exactly one line per event.
void say(std::string text) {
  // Paths and SQLite's messages can hold line breaks, which would split the report.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Built whole and written in one call, so reports from the writer thread and the main thread do
  // not mix within a line.
  std::fputs(("outbox: " + text + "\n").c_str(), stderr);
}

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// The low byte of an extended result code is the primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
// 11, SQLITE_CORRUPT. Other failures, such as a lock or a missing permission, say nothing about
// the contents and must not get a file moved aside.
bool isCorruption(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// A statement that finalises itself; errors surface through ok() and the connection's message.
class Stmt {
 public:
  // On failure m_Stmt stays null and m_Rc keeps the error: bind then does nothing, step gives no
  // row and run returns false, so callers may chain without checking first. SQLite keeps its own
  // copy of the SQL, which lets callers pass the c_str() of a temporary.
  Stmt(sqlite3* db, const char* sql) { m_Rc = sqlite3_prepare_v2(db, sql, -1, &m_Stmt, nullptr); }
  ~Stmt() { sqlite3_finalize(m_Stmt); }
  // A copy would finalise the same statement twice.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  // Parameters count from 1, while the column readers below count from 0.
  Stmt& bind(int i, int64_t v) {
    if (m_Stmt) sqlite3_bind_int64(m_Stmt, i, v);
    return *this;
  }
  Stmt& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string may go away before the
    // statement runs.
    if (m_Stmt) sqlite3_bind_text(m_Stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there.
  bool step() {
    if (!m_Stmt) return false;
    m_Rc = sqlite3_step(m_Stmt);
    return m_Rc == SQLITE_ROW;
  }
  // Runs to the end; false on an error.
  bool run() {
    while (step()) {
    }
    // The loop also ends on an error; SQLITE_DONE is what tells a finished statement from a failed
    // one.
    return m_Rc == SQLITE_DONE;
  }
  void reset() {
    // A statement that has been stepped takes no new bindings until it is reset. m_Rc is left
    // alone, so rc() still tells how the last step ended.
    sqlite3_reset(m_Stmt);
    sqlite3_clear_bindings(m_Stmt);
  }
  int64_t integer(int i) const { return sqlite3_column_int64(m_Stmt, i); }
  std::string text(int i) const {
    // The text is asked for before its size, so that the size is that of the UTF-8 form. A NULL
    // column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_Stmt, i));
    return p ? std::string(p, size_t(sqlite3_column_bytes(m_Stmt, i))) : std::string();
  }
  // Needed where an aggregate over no rows still returns one row, as the min() in NextDueMs does.
  bool null(int i) const { return sqlite3_column_type(m_Stmt, i) == SQLITE_NULL; }
  sqlite3_stmt* get() const { return m_Stmt; }
  bool ok() const { return m_Rc == SQLITE_OK || m_Rc == SQLITE_ROW || m_Rc == SQLITE_DONE; }
  int rc() const { return m_Rc; }

 private:
  sqlite3_stmt* m_Stmt = nullptr;
  int m_Rc;
};

// The columns the outbox and the dead letters share, first in every query that reads rows whole.
OutboxRow commonColumns(const Stmt& row) {
  // Positions, not names: a query passed here must select these nine columns in this order and put
  // its own from index 9 on.
  OutboxRow r;
  r.id = row.integer(0);
  r.uuid = row.text(1);
  r.service = row.text(2);
  r.name = row.text(3);
  r.params = row.text(4);
  r.payload = row.text(5);
  r.createdAt = row.text(6);
  r.session = row.text(7);
  r.attempts = int(row.integer(8));
  return r;
}

// Runs one or more statements separated by semicolons and stops at the first that fails.
bool exec(sqlite3* db, const char* sql, std::string* error = nullptr, int* rc = nullptr) {
  char* message = nullptr;
  int result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc) *rc = result;
  // SQLite may fail without a message of its own; the general text for the code stands in then.
  if (result != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(result);
  sqlite3_free(message);
  return result == SQLITE_OK;
}

// The first column of the first row. A failed query gives 0 as well, so a caller that has to tell
// the two apart must look at the connection's error code, as Read does.
int64_t pragmaInt(sqlite3* db, const char* sql) {
  Stmt s(db, sql);
  return s.step() ? s.integer(0) : 0;
}

// Why a file cannot be used as it is; Corrupt files go aside, Foreign ones are left alone.
struct Status {
  enum Kind { Ok, Corrupt, Foreign } kind = Ok;
  std::string reason;
  bool ok() const { return kind == Ok; }
};

// Opens (creating if needed) and checks the layout; the connection is in WAL mode with the schema in place.
Status connect(const fs::path& file, Db& out) {
  sqlite3* raw = nullptr;
  // NOMUTEX leaves out SQLite's own locking of the connection; Outbox's methods and the writer
  // take dbMutex around its use instead.
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // Owned before the result is looked at, because a failed open can still leave a handle to close.
  Db db(raw);
  if (rc != SQLITE_OK) {
    return {isCorruption(rc) ? Status::Corrupt : Status::Foreign, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
  }
  sqlite3_busy_timeout(raw, k_BusyWaitMs);
  sqlite3_extended_result_codes(raw, 1);
  {
    // Reads through the file before anything is written to it. The block finalises the query at
    // its end, since a read still open would keep the switch to WAL below from happening.
    Stmt check(raw, "PRAGMA quick_check");
    if (!check.step()) {
      return {isCorruption(check.rc()) ? Status::Corrupt : Status::Foreign, sqlite3_errmsg(raw)};
    }
    if (check.text(0) != "ok") return {Status::Corrupt, "quick check: " + check.text(0)};
  }
  const int64_t app = pragmaInt(raw, "PRAGMA application_id");
  const int64_t tables = pragmaInt(raw, "SELECT count(*) FROM sqlite_master");
  // A new, empty file has id 0 and no tables and passes. A database with id 0 and three tables is
  // someone else's and is refused, as is one with another id.
  if (app != k_ApplicationId && (app != 0 || tables != 0)) return {Status::Foreign, "not an outbox file"};
  if (pragmaInt(raw, "PRAGMA user_version") > k_SchemaVersion) return {Status::Foreign, "made by a newer version"};
  std::string error;
  int execRc = SQLITE_OK;
  // The schema's IF NOT EXISTS lets this run on each opening. The synchronous setting belongs to
  // the connection, not the file, so it has to be set again every time.
  if (!exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", &error, &execRc) ||
      !exec(raw, k_Schema, &error, &execRc) ||
      !exec(raw, ("PRAGMA application_id=" + std::to_string(k_ApplicationId) +
                  "; PRAGMA user_version=" + std::to_string(k_SchemaVersion))
                     .c_str(),
            &error, &execRc)) {
    return {isCorruption(execRc) ? Status::Corrupt : Status::Foreign, error};
  }
  // Handed over only after every check passed; on the earlier returns out is untouched and db
  // closes the connection.
  out = std::move(db);
  return {};
}

// Used when the file cannot be, and as the place salvaged rows stay while the damaged file is
// moved. Null when the schema cannot be made, which Open treats as a failure.
Db memoryDb() {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (raw && !exec(raw, k_Schema)) db.reset();
  return db;
}

// Copies our tables' rows from one connection to another, stopping in a table at its first unreadable row (the
// reason goes to stopped). Returns how many outbox and dead rows it copied.
size_t copyRows(sqlite3* from, sqlite3* into, std::string& stopped) {
  size_t kept = 0;
  // One transaction for all the tables, so the target commits once and not for each row.
  exec(into, "BEGIN");
  for (const auto& [table, columns] : k_Tables) {
    Stmt read(from, (std::string("SELECT ") + columns + " FROM " + table).c_str());
    // A table that cannot be read at all is passed over; the ones after it may still be readable.
    if (!read.ok()) {
      if (stopped.empty()) stopped = sqlite3_errmsg(from);
      continue;
    }
    const int n = sqlite3_column_count(read.get());
    std::string marks;
    // One mark per column: three columns give "?,?,?".
    for (int i = 0; i < n; ++i) marks += i ? ",?" : "?";
    // OR IGNORE passes over a row whose key is already there, where a plain insert would fail. The
    // lease column is not among those copied, so rows arrive with its default 0, free to be
    // leased.
    Stmt write(into, (std::string("INSERT OR IGNORE INTO ") + table + "(" + columns + ") VALUES(" + marks + ")").c_str());
    const bool events = table == std::string("outbox") || table == std::string("dead");
    while (read.step()) {
      // Copies the value with its SQLite type. Parameters count from 1, columns from 0.
      for (int i = 0; i < n; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
      if (write.run() && events) ++kept;
      write.reset();
    }
    // Stepping ends on an error as it does on the last row. The first reason met is the one kept.
    if (read.rc() != SQLITE_DONE && stopped.empty()) stopped = sqlite3_errmsg(from);
  }
  exec(into, "COMMIT");
  return kept;
}

// Whatever rows of a broken file SQLite can still read.
size_t salvage(const fs::path& file, sqlite3* into, std::string& stopped) {
  // Opened for reading and without connect's checks, which this file has already failed.
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    stopped = raw ? sqlite3_errmsg(raw) : "cannot open";
    sqlite3_close_v2(raw);
    return 0;
  }
  Db from(raw);
  return copyRows(raw, into, stopped);
}

// Returns 0, or -1 with errno set; EEXIST means the name is taken, which moveAside answers with
// another name. RENAME_NOREPLACE lets the kernel refuse to overwrite in one step.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS mean the file system or the kernel lacks that flag, so a look at the target
  // and a plain rename take its place. Any other error is a real one.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  std::error_code ec;
  // symlink_status does not follow links, so a link that points nowhere also counts as a taken
  // name.
  if (fs::exists(fs::symlink_status(to, ec))) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

// Adds to the full name and keeps the extension: "outbox.db" with "-wal" gives "outbox.db-wal",
// the name SQLite uses.
fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  return fs::path(file.string() + suffix);
}

// Moves the file and its companions aside; what went wrong, or an empty string.
std::string moveAside(const fs::path& file, fs::path& moved) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = std::string(".damaged-") + stamp;
  // The first try uses the time stamp alone, the next ones add "-1" up to "-99". Only a taken name
  // leads to another try.
  for (int attempt = 0; moved.empty(); ++attempt) {
    fs::path target = withSuffix(file, attempt == 0 ? base : base + "-" + std::to_string(attempt));
    if (renameNoReplace(file, target) == 0) {
      moved = target;
    } else if (errno != EEXIST || attempt == 99) {
      return std::strerror(errno);
    }
  }
  std::error_code ec;
  // Each companion keeps its suffix after the new name, so the moved database and its WAL still
  // belong together for whoever opens them later.
  for (const char* companion : k_Companions) {
    fs::path from = withSuffix(file, companion);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    // A WAL left beside a fresh file would be replayed into it.
    if (renameNoReplace(from, withSuffix(moved, companion)) != 0) {
      return std::string("cannot move its ") + companion + " file: " + std::strerror(errno);
    }
  }
  return {};
}

std::string uriOf(const fs::path& file, const char* parameters) { return prefs::SqliteUri(file, parameters); }

// An event between Append and its commit. Id, time and session are fixed when it is appended, so a
// late or repeated commit does not change them.
struct Pending {
  std::string uuid, service, name, params, payload, createdAt, session;
};

std::string rowsText(size_t n) {
  return std::to_string(n) + (n == 1 ? " row" : " rows");
}

}  // namespace

// State shared by the callers, the writer thread and the uploader. Each half has its own mutex and
// no method holds both: the writer lets go of queueMutex before commit takes dbMutex, so a slow
// disk does not hold up Append.
struct Outbox::Impl {
  // Set in Open before the writer starts and not changed afterwards.
  OutboxLimits limits;

  // The main thread's side: the queue, the session and the id generator.
  std::mutex queueMutex;
  // Serves both directions: Append, Flush and the destructor wake the writer, and the writer wakes
  // a waiting Flush. That is why notify_all is used.
  std::condition_variable queueChanged;
  std::vector<Pending> queue;
  std::string session;
  std::mt19937_64 random = internal::SeededGenerator();
  uint64_t appended = 0;   // sequence numbers of appends: the last handed over ...
  uint64_t written = 0;    // ... and the last the writer dealt with (committed, or failed and re-queued)
  uint64_t failures = 0;   // failed commits so far, so a Flush does not wait on a file that refuses
  // Cuts the writer's gathering wait short; cleared after each commit attempt.
  bool flushWanted = false;
  bool stopping = false;
  std::thread writer;

  // The file's side, shared by the writer and the uploader.
  std::mutex dbMutex;
  Db db;
  // Kept in step with the table so the caps can be checked without a scan. Code that adds or
  // removes outbox rows has to adjust both.
  int64_t rows = 0, bytes = 0;  // what waits in the outbox table, for the caps
  std::string installId;

  // Called once, before the writer thread exists, which is why it takes no lock and may use
  // random.
  void load() {
    // The cast makes length count bytes, as payload.size() does in commit; on text it would count
    // characters, 1 for a two-byte "é". coalesce turns the NULL sum of an empty table into 0.
    Stmt totals(db.get(), "SELECT count(*), coalesce(sum(length(CAST(payload AS BLOB))), 0) FROM outbox");
    if (totals.step()) {
      rows = totals.integer(0);
      bytes = totals.integer(1);
    }
    // Leases left from an earlier run have no uploader behind them; without this their rows would
    // sit until the lease ran out.
    exec(db.get(), "UPDATE outbox SET lease_until_ms = 0 WHERE lease_until_ms <> 0");
    Stmt get(db.get(), "SELECT value FROM meta WHERE key = 'install_id'");
    if (get.step()) {
      installId = get.text(0);
    } else {
      // No id yet: a new file, or one whose meta row could not be salvaged. With the in-memory
      // fallback the new id lasts as long as this outbox.
      installId = internal::NewUuid(random);
      Stmt put(db.get(), "INSERT INTO meta(key, value) VALUES('install_id', ?)");
      put.bind(1, installId).run();
    }
  }

  // Adds to a service's running totals inside the caller's transaction: a stored 5 and an n of 3
  // give 8, a service not there yet starts at 3. column goes into the SQL text as it is, so it
  // must be a literal column name.
  void count(const std::map<std::string, int64_t>& byService, const char* column) {
    Stmt add(db.get(), (std::string("INSERT INTO counters(service, ") + column + ") VALUES(?, ?) ON CONFLICT(service) "
                        "DO UPDATE SET " + column + " = " + column + " + excluded." + column).c_str());
    for (const auto& [service, n] : byService) {
      add.bind(1, service).bind(2, n).run();
      add.reset();
    }
  }

  // Oldest first until both caps hold again.
  void enforceCaps() {
    // Expects dbMutex held and a transaction open, so the removals and their count are saved
    // together. Leases are not looked at: a row in flight can be dropped too, and a later Delete
    // of its id then finds nothing.
    std::map<std::string, int64_t> dropped;
    while (rows > int64_t(limits.maxRows) || bytes > int64_t(limits.maxBytes)) {
      // Takes the oldest rows in batches of 512 and asks again while a cap is still exceeded. With
      // a cap of 10000 rows and 10003 present, the three lowest ids go. A single payload larger
      // than maxBytes is itself removed in the end.
      Stmt oldest(db.get(), "SELECT id, service, length(CAST(payload AS BLOB)) FROM outbox ORDER BY id LIMIT 512");
      Stmt erase(db.get(), "DELETE FROM outbox WHERE id = ?");
      bool any = false;
      while ((rows > int64_t(limits.maxRows) || bytes > int64_t(limits.maxBytes)) && oldest.step()) {
        any = true;
        erase.bind(1, oldest.integer(0)).run();
        erase.reset();
        --rows;
        bytes -= oldest.integer(2);
        ++dropped[oldest.text(1)];
      }
      // Nothing was read although the totals are over a cap; without this exit the loop would
      // never end.
      if (!any) break;
    }
    // The dead letters are kept for people to read, within the same row cap.
    Stmt deadOver(db.get(), "SELECT id, service FROM dead ORDER BY id LIMIT max(0, (SELECT count(*) FROM dead) - ?)");
    // Ten dead rows under a cap of eight give a limit of two, the two oldest. The max(0, ...)
    // matters because SQLite takes a negative LIMIT as no limit.
    deadOver.bind(1, int64_t(limits.maxRows));
    Stmt eraseDead(db.get(), "DELETE FROM dead WHERE id = ?");
    while (deadOver.step()) {
      eraseDead.bind(1, deadOver.integer(0)).run();
      eraseDead.reset();
      ++dropped[deadOver.text(1)];
    }
    if (!dropped.empty()) count(dropped, "dropped");
  }

  // Saves the whole group or none of it, so the writer can put a failed group back without making
  // duplicates.
  bool commit(const std::vector<Pending>& group, std::string& error) {
    std::lock_guard lock(dbMutex);
    // IMMEDIATE asks for the write lock now, so waiting for another connection happens before the
    // first insert.
    if (!exec(db.get(), "BEGIN IMMEDIATE", &error)) return false;
    Stmt insert(db.get(),
                "INSERT INTO outbox(uuid, service, name, params, payload, created_at, session) VALUES(?,?,?,?,?,?,?)");
    // A rollback undoes the table but not these counters, so the old values are kept for the
    // failure paths.
    const int64_t rowsBefore = rows, bytesBefore = bytes;
    for (const Pending& p : group) {
      insert.bind(1, p.uuid).bind(2, p.service).bind(3, p.name).bind(4, p.params).bind(5, p.payload);
      insert.bind(6, p.createdAt).bind(7, p.session);
      if (!insert.run()) {
        error = sqlite3_errmsg(db.get());
        exec(db.get(), "ROLLBACK");
        rows = rowsBefore;
        bytes = bytesBefore;
        return false;
      }
      insert.reset();
      ++rows;
      bytes += int64_t(p.payload.size());
    }
    // Before COMMIT, so readers of the file do not see it above the caps between the two.
    enforceCaps();
    if (!exec(db.get(), "COMMIT", &error)) {
      exec(db.get(), "ROLLBACK");
      rows = rowsBefore;
      bytes = bytesBefore;
      return false;
    }
    return true;
  }

  void writeLoop() {
    // One report for a run of failures; a commit that works makes the next failure worth reporting
    // again.
    bool complained = false;
    std::unique_lock lock(queueMutex);
    for (;;) {
      queueChanged.wait(lock, [this] { return !queue.empty() || stopping; });
      // Leaves only when nothing is queued: stopping with events left still goes on to a commit.
      if (queue.empty()) break;
      if (!stopping && !flushWanted) {
        // The wait gives up the lock, so more appends can join the group, which then shares one
        // commit.
        queueChanged.wait_for(lock, k_GroupWait, [this] { return stopping || flushWanted || queue.size() >= k_GroupRows; });
      }
      std::vector<Pending> group;
      group.swap(queue);
      // Read under the same lock as the swap, so it numbers exactly the last event in this group.
      const uint64_t upTo = appended;
      lock.unlock();
      std::string error;
      const bool ok = commit(group, error);
      if (!ok && !complained) say("cannot save events (" + error + "); they wait in memory");
      complained = !ok;
      lock.lock();
      if (!ok) {
        // Back in front of what was appended during the commit: A and B failed and C arrived
        // meanwhile, so the queue is A, B, C and ids still follow the order of the calls.
        queue.insert(queue.begin(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
        ++failures;
      }
      // Moves on after a failure as well; it is failures, and the queue no longer being empty,
      // that show Flush the events were not saved.
      written = upTo;
      flushWanted = false;
      queueChanged.notify_all();
      if (!ok) {
        if (stopping) break;  // a file that refuses now will not take them in the next instant either
        // Waits for stopping alone, so neither Append nor Flush makes a refusing file be tried
        // more often.
        queueChanged.wait_for(lock, k_RetryWait, [this] { return stopping; });
      }
    }
  }

  // For queries that select next_attempt_ms as their tenth column.
  OutboxRow readRow(const Stmt& s) const {
    OutboxRow r = commonColumns(s);
    r.nextAttemptMs = s.integer(9);
    return r;
  }
};

Outbox::Outbox(std::unique_ptr<Impl> i_Impl) : m_Impl(std::move(i_Impl)) {}

Outbox::~Outbox() {
  {
    std::lock_guard lock(m_Impl->queueMutex);
    // Set under the lock, or the writer could check its condition, miss the change and then sleep
    // through the notification.
    m_Impl->stopping = true;
  }
  m_Impl->queueChanged.notify_all();
  // The writer tries to commit what is queued before it ends. After the join no other thread uses
  // the queue, so the line below reads it without the lock.
  if (m_Impl->writer.joinable()) m_Impl->writer.join();
  if (!m_Impl->queue.empty()) say("lost " + rowsText(m_Impl->queue.size()) + " that could not be saved");
}

// Returns null, with error set, only when neither the file nor a database in memory can be used.
// In the other cases the caller gets a working outbox, and a problem with the file is told on
// stderr, not through error.
std::unique_ptr<Outbox> Outbox::Open(const fs::path& i_File, OutboxLimits i_Limits, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->limits = i_Limits;
  const std::string inMemory = "; events are kept in memory for this session only";
  std::error_code ec;
  if (i_File.has_parent_path()) fs::create_directories(i_File.parent_path(), ec);
  // symlink_status also sees a link whose target is gone; the next check then rejects it as not a
  // regular file.
  const bool existed = fs::exists(fs::symlink_status(i_File, ec));
  std::vector<bool> companionsBefore;
  for (const char* companion : k_Companions) {
    companionsBefore.push_back(fs::exists(fs::symlink_status(withSuffix(i_File, companion), ec)));
  }
  Status status;
  if (existed && !fs::is_regular_file(fs::status(i_File, ec))) {
    status = {Status::Foreign, "not a regular file"};
  } else {
    status = connect(i_File, impl->db);
  }
  if (!status.ok()) {
    Db fallback = memoryDb();
    if (!fallback) {
      error = "cannot open " + quoted(i_File) + " (" + status.reason + ") nor an outbox in memory";
      return nullptr;
    }
    // A file that was not there before has no rows to save, so it takes this way even if it was
    // reported as corrupt.
    if (status.kind == Status::Foreign || !existed) {
      say("cannot use " + quoted(i_File) + " (" + status.reason + "); left it as it is" + inMemory);
      impl->db = std::move(fallback);
    } else {
      std::string stopped;
      // The rows go to memory first, because the damaged file has to leave its name before a fresh
      // one can be made there.
      const size_t kept = salvage(i_File, fallback.get(), stopped);
      const std::string keptText =
          rowsText(kept) + (stopped.empty() ? "" : " (reading stopped: " + stopped + ")");
      // Reading a WAL-mode file makes SQLite create an empty -wal and -shm: ours, not part of the damage.
      for (size_t i = 0; i < std::size(k_Companions); ++i) {
        if (!companionsBefore[i]) fs::remove(withSuffix(i_File, k_Companions[i]), ec);
      }
      fs::path moved;
      std::string why = moveAside(i_File, moved);
      Db fresh;
      // A fresh file is tried only after the move worked. When it did not, again holds the default
      // Ok, so the test below has to look at why as well.
      Status again = why.empty() ? connect(i_File, fresh) : Status{};
      if (!why.empty() || !again.ok()) {
        say(quoted(i_File) + " is damaged (" + status.reason + ") and " +
            (why.empty() ? "a fresh file cannot be made (" + again.reason + ")" : "cannot be moved aside (" + why + ")") +
            "; kept its " + keptText + inMemory);
        // The fallback already holds the salvaged rows, so they can still be sent during this
        // session.
        impl->db = std::move(fallback);
      } else {
        std::string copyStopped;
        copyRows(fallback.get(), fresh.get(), copyStopped);
        say(quoted(i_File) + " is damaged (" + status.reason + "); moved it to " + quoted(moved) + " and kept its " +
            keptText + " in a fresh outbox");
        impl->db = std::move(fresh);
      }
    }
  }
  impl->load();
  // The thread may keep this plain pointer: Impl stays at its place on the heap when its
  // unique_ptr moves, and the destructor joins the thread before Impl goes.
  Impl* self = impl.get();
  impl->writer = std::thread([self] { self->writeLoop(); });
  return std::unique_ptr<Outbox>(new Outbox(std::move(impl)));
}

// Queues the event and returns without touching the file. The time is taken here, not at the
// commit; id and session are filled in under the lock because both come from shared state.
void Outbox::Append(OutboxEvent i_Event) {
  Pending p{{}, std::move(i_Event.service), std::move(i_Event.name), std::move(i_Event.params),
            std::move(i_Event.payload), internal::UtcIsoMs(std::chrono::system_clock::now()), {}};
  bool wake;
  {
    std::lock_guard lock(m_Impl->queueMutex);
    p.uuid = internal::NewUuid(m_Impl->random);
    p.session = m_Impl->session;
    wake = m_Impl->queue.empty();
    m_Impl->queue.push_back(std::move(p));
    ++m_Impl->appended;
  }
  // Only the first of a group wakes the writer; the rest join it for free.
  if (wake) m_Impl->queueChanged.notify_all();
}

// Applies to events appended from now on; those already queued keep the session they were given.
void Outbox::SetSession(const std::string& i_SessionId) {
  std::lock_guard lock(m_Impl->queueMutex);
  m_Impl->session = i_SessionId;
}

void Outbox::Flush() {
  std::unique_lock lock(m_Impl->queueMutex);
  // Waits for what was appended up to this point: with 7 appended and 4 written it waits for 7,
  // and later appends do not extend it.
  const uint64_t target = m_Impl->appended;
  const uint64_t failuresBefore = m_Impl->failures;
  // Both tests are needed: after a failed commit written has caught up, but the events are back in
  // the queue.
  if (m_Impl->written >= target && m_Impl->queue.empty()) return;
  m_Impl->flushWanted = true;
  m_Impl->queueChanged.notify_all();
  // Ends on success, on a new failed commit or on stopping, and does not tell the caller which.
  m_Impl->queueChanged.wait(lock, [&] {
    return (m_Impl->written >= target && m_Impl->failures == failuresBefore) || m_Impl->failures != failuresBefore ||
           m_Impl->stopping;
  });
}

std::string Outbox::InstallId() {
  std::lock_guard lock(m_Impl->dbMutex);
  return m_Impl->installId;
}

// Hands out a service's due rows, oldest first, and marks them so the next call passes them over.
// If no Delete, Retry or DeadLetter follows, the rows come due again once i_LeaseMs has passed.
std::vector<OutboxRow> Outbox::Lease(const std::string& i_Service, std::size_t i_MaxEvents, std::size_t i_MaxBytes,
                                     int64_t i_NowMs, int64_t i_LeaseMs) {
  std::vector<OutboxRow> out;
  if (i_MaxEvents == 0) return out;
  std::lock_guard lock(m_Impl->dbMutex);
  sqlite3* db = m_Impl->db.get();
  if (!exec(db, "BEGIN IMMEDIATE")) return out;
  {
    Stmt due(db,
             "SELECT id, uuid, service, name, params, payload, created_at, session, attempts, next_attempt_ms "
             "FROM outbox WHERE service = ? AND next_attempt_ms <= ? AND lease_until_ms <= ? ORDER BY id LIMIT ?");
    due.bind(1, i_Service).bind(2, i_NowMs).bind(3, i_NowMs).bind(4, int64_t(i_MaxEvents));
    // With a limit of 1000 bytes and payloads of 600, 300 and 200, the first two go (900) and the
    // third would make 1100, so it waits for the next call.
    size_t bytes = 0;
    while (due.step()) {
      OutboxRow row = m_Impl->readRow(due);
      // The first row goes even when it alone is over: it would otherwise block the rest for ever.
      if (!out.empty() && bytes + row.payload.size() > i_MaxBytes) break;
      bytes += row.payload.size();
      row.state = OutboxState::InFlight;
      out.push_back(std::move(row));
    }
    Stmt lease(db, "UPDATE outbox SET lease_until_ms = ? WHERE id = ?");
    for (const OutboxRow& row : out) {
      lease.bind(1, i_NowMs + i_LeaseMs).bind(2, row.id).run();
      lease.reset();
    }
  }
  if (!exec(db, "COMMIT")) {
    exec(db, "ROLLBACK");
    // Without a commit the rows are not marked, and a later call would hand them out again; so
    // this one gives out none.
    out.clear();
  }
  return out;
}

// For events that were sent: removes them and adds them to their service's sent count in the same
// transaction.
void Outbox::Delete(const std::vector<int64_t>& i_Ids) {
  std::lock_guard lock(m_Impl->dbMutex);
  sqlite3* db = m_Impl->db.get();
  exec(db, "BEGIN IMMEDIATE");
  std::map<std::string, int64_t> sent;
  {
    // RETURNING reports what was really removed. An id that is already gone gives no row, so
    // neither the totals nor the sent count change for it.
    Stmt erase(db, "DELETE FROM outbox WHERE id = ? RETURNING service, length(CAST(payload AS BLOB))");
    for (int64_t id : i_Ids) {
      erase.bind(1, id);
      while (erase.step()) {
        ++sent[erase.text(0)];
        --m_Impl->rows;
        m_Impl->bytes -= erase.integer(1);
      }
      erase.reset();
    }
  }
  m_Impl->count(sent, "sent");
  if (!exec(db, "COMMIT")) exec(db, "ROLLBACK");
}

// Puts rows back to waiting after a failed try. Clearing the lease leaves i_NextAttemptMs alone to
// decide when they are due; the totals stay as they are, since no row leaves the table.
void Outbox::Retry(const std::vector<int64_t>& i_Ids, int64_t i_NextAttemptMs) {
  std::lock_guard lock(m_Impl->dbMutex);
  sqlite3* db = m_Impl->db.get();
  exec(db, "BEGIN IMMEDIATE");
  {
    Stmt retry(db, "UPDATE outbox SET attempts = attempts + 1, next_attempt_ms = ?, lease_until_ms = 0 WHERE id = ?");
    for (int64_t id : i_Ids) {
      retry.bind(1, i_NextAttemptMs).bind(2, id).run();
      retry.reset();
    }
  }
  if (!exec(db, "COMMIT")) exec(db, "ROLLBACK");
}

// Moves rows that will not be tried again to the dead table, with the status and reason given.
void Outbox::DeadLetter(const std::vector<int64_t>& i_Ids, int i_Status, const std::string& i_Reason) {
  std::lock_guard lock(m_Impl->dbMutex);
  sqlite3* db = m_Impl->db.get();
  exec(db, "BEGIN IMMEDIATE");
  {
    // Copies straight from the outbox row, so it has to run before the erase. The added 1 counts
    // the attempt that ended here, which Retry never saw.
    Stmt move(db,
              "INSERT INTO dead(id, uuid, service, name, params, payload, created_at, session, attempts, status, reason, "
              "dead_at) SELECT id, uuid, service, name, params, payload, created_at, session, attempts + 1, ?, ?, ? "
              "FROM outbox WHERE id = ?");
    Stmt erase(db, "DELETE FROM outbox WHERE id = ? RETURNING length(CAST(payload AS BLOB))");
    const std::string now = internal::UtcIsoMs(std::chrono::system_clock::now());
    for (int64_t id : i_Ids) {
      move.bind(1, int64_t(i_Status)).bind(2, i_Reason).bind(3, now).bind(4, id).run();
      move.reset();
      erase.bind(1, id);
      while (erase.step()) {
        --m_Impl->rows;
        m_Impl->bytes -= erase.integer(0);
      }
      erase.reset();
    }
    // The dead table has just grown and is held to the row cap too.
    m_Impl->enforceCaps();
  }
  if (!exec(db, "COMMIT")) exec(db, "ROLLBACK");
}

int64_t Outbox::NextDueMs(const std::string& i_Service) {
  std::lock_guard lock(m_Impl->dbMutex);
  // A row is due when the later of its two times has passed, and the earliest such row counts:
  // (500, 900) and (700, 0) give 900 and 700, so the result is 700.
  Stmt next(m_Impl->db.get(), "SELECT min(max(next_attempt_ms, lease_until_ms)) FROM outbox WHERE service = ?");
  next.bind(1, i_Service);
  // min() over no rows still returns one row, holding NULL; -1 stands for nothing waiting.
  if (!next.step() || next.null(0)) return -1;
  return next.integer(0);
}

bool Outbox::Read(const fs::path& i_File, std::vector<OutboxRow>& o_Rows, std::vector<OutboxCounts>& o_Counts,
                  std::string& error) {
  o_Rows.clear();
  o_Counts.clear();
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(i_File, ec))) {
    error = "cannot read " + quoted(i_File) + " (" + (fs::exists(i_File, ec) ? "not a regular file" : "no such file") +
            ")";
    return false;
  }
  // With no WAL beside it (no game running, none crashed) the file alone is the whole truth, and an immutable open
  // leaves no -wal and -shm behind; otherwise SQLite must read the WAL too.
  const bool walBeside = fs::exists(withSuffix(i_File, "-wal"), ec);
  sqlite3* raw = nullptr;
  int rc = walBeside ? sqlite3_open_v2(i_File.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr)
                     : sqlite3_open_v2(uriOf(i_File, "immutable=1").c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Db db(raw);
  // Empties both outputs, so a failure halfway leaves no partial list with the caller.
  auto fail = [&](const std::string& why) {
    error = "cannot read " + quoted(i_File) + " (" + why + ")";
    o_Rows.clear();
    o_Counts.clear();
    return false;
  };
  if (rc != SQLITE_OK) return fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3_busy_timeout(raw, k_BusyWaitMs);
  if (pragmaInt(raw, "PRAGMA application_id") != k_ApplicationId) {
    return fail(sqlite3_errcode(raw) != SQLITE_OK && sqlite3_errcode(raw) != SQLITE_DONE ? sqlite3_errmsg(raw)
                                                                                          : "not an outbox file");
  }
  if (!exec(raw, "BEGIN")) return fail(sqlite3_errmsg(raw));  // one snapshot for rows and counts
  const int64_t now = internal::UnixMs();
  std::map<std::string, OutboxCounts> counts;
  // Makes the entry at the first mention, so a service that has counters but no rows left is
  // listed too.
  auto countsOf = [&](const std::string& service) -> OutboxCounts& {
    OutboxCounts& c = counts[service];
    c.service = service;
    return c;
  };
  {
    Stmt rows(raw,
              "SELECT id, uuid, service, name, params, payload, created_at, session, attempts, next_attempt_ms, "
              "lease_until_ms FROM outbox ORDER BY id");
    while (rows.step()) {
      OutboxRow r = commonColumns(rows);
      r.nextAttemptMs = rows.integer(9);
      // A lease that has run out counts as waiting, since Lease would hand the row out again.
      r.state = rows.integer(10) > now ? OutboxState::InFlight : OutboxState::Waiting;
      auto& c = countsOf(r.service);
      ++(r.state == OutboxState::InFlight ? c.inFlight : c.waiting);
      o_Rows.push_back(std::move(r));
    }
    // The loop also ends on a read error, and a list cut short must not pass for the whole.
    if (rows.rc() != SQLITE_DONE) return fail(sqlite3_errmsg(raw));
  }
  {
    Stmt dead(raw,
              "SELECT id, uuid, service, name, params, payload, created_at, session, attempts, status FROM dead "
              "ORDER BY id");
    while (dead.step()) {
      OutboxRow r = commonColumns(dead);
      r.deadStatus = int(dead.integer(9));
      r.state = OutboxState::Dead;
      ++countsOf(r.service).dead;
      o_Rows.push_back(std::move(r));
    }
    if (dead.rc() != SQLITE_DONE) return fail(sqlite3_errmsg(raw));
  }
  {
    Stmt counters(raw, "SELECT service, sent, dropped FROM counters");
    while (counters.step()) {
      auto& c = countsOf(counters.text(0));
      c.sent = counters.integer(1);
      c.dropped = counters.integer(2);
    }
    if (counters.rc() != SQLITE_DONE) return fail(sqlite3_errmsg(raw));
  }
  exec(raw, "COMMIT");
  // Counts come out in order of service name, as the map keeps them; the rows are the outbox by
  // id, then the dead by id.
  for (auto& [service, c] : counts) o_Counts.push_back(std::move(c));
  return true;
}

}  // namespace engine::services
