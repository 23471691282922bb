#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <variant>

#include "platform/prefs/sqlite_uri.h"

namespace engine::prefs {

namespace {

namespace fs = std::filesystem;

// Marks a file this store created, so that someone else's SQLite database is never taken for a blank store.
constexpr int k_ApplicationId = 0x50524653;  // "PRFS"
constexpr int k_SchemaVersion = 1;
// `value` has no declared type, so SQLite keeps each value in the storage class it was bound with; a NaN float is
// stored as NULL.
constexpr const char* k_CreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1, 2)), value) "
    "WITHOUT ROWID";
// Files SQLite keeps beside a database; they belong with it wherever it goes.
constexpr const char* k_Companions[] = {"-wal", "-shm", "-journal"};
// Start-up is no frame: opening may wait this long for another process's lock.
constexpr int k_OpenWaitMs = 2000;
// The second and third ways of reading an unusable file have already waited once.
constexpr int k_FallbackWaitMs = 100;
// A save runs inside a frame; past this its change waits in memory for the next save.
constexpr int k_SaveWaitMs = 20;
// Closing is the last chance for changes that waited.
constexpr int k_CloseWaitMs = 2000;
// SQLite's lock bytes (its PENDING_BYTE, then the reserved byte and the shared range): a connection of another
// process to a WAL-mode file holds a read lock there for as long as it is open.
constexpr off_t k_LockBytesStart = 0x40000000;
constexpr off_t k_LockBytesLength = 512;

// Index order matches ValueType.
using Value = std::variant<int, float, std::string>;
using Mirror = std::map<std::string, Value, std::less<>>;
// A value to write, or nothing for a deletion.
using Change = std::optional<Value>;

// Changes bound for the file together, in one transaction.
struct Batch {
  bool clearFirst = false;
  std::map<std::string, Change, std::less<>> changes;

  bool empty() const { return !clearFirst && changes.empty(); }
  void set(std::string_view key, Change change) {
    if (auto it = changes.find(key); it != changes.end()) {
      it->second = std::move(change);
    } else {
      changes.emplace(std::string(key), std::move(change));
    }
  }
  void clear() {
    clearFirst = true;
    changes.clear();
  }
  void append(const Batch& later) {
    if (later.clearFirst) clear();
    for (const auto& [key, change] : later.changes) set(key, change);
  }
};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Corrupt: the file itself is broken and goes aside. Unusable: anything else (the machine, a lock, a layout or a
// file that is not ours); the file is left exactly as it is.
struct Status {
  enum Kind { Ok, Corrupt, Unusable } kind = Ok;
  std::string reason;
  // Another connection holds a lock; trying again may work.
  bool busy = false;
  bool ok() const { return kind == Ok; }
};

Status corrupt(std::string reason) {
  return {Status::Corrupt, std::move(reason)};
}
Status unusable(std::string reason) {
  return {Status::Unusable, std::move(reason)};
}

bool isCorruption(int rc) {
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

bool busy(int rc) {
  return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

Status fromSqlite(sqlite3* db, int rc) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  Status s = isCorruption(rc) ? corrupt(std::move(message)) : unusable(std::move(message));
  s.busy = busy(rc);
  return s;
}

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// Keys come from the file and may hold any bytes; a message shows them as printable ASCII.
std::string quotedKey(std::string_view key) {
  std::string out = "\"";
  for (unsigned char c : key) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Exactly one line per event, even when a quick-check report or a path carries line breaks.
void say(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fputs(("prefs: " + text + "\n").c_str(), stderr);
}

std::string rowCount(size_t n) {
  return std::to_string(n) + (n == 1 ? " row" : " rows");
}

// A row of the file that holds no usable value.
struct Skipped {
  std::string key;
  std::string why;
};

// For the end of a line: "; skipped 2 unreadable rows (...): "a" (why), "b" (why)".
std::string skippedNote(const std::vector<Skipped>& skipped) {
  if (skipped.empty()) return {};
  std::string note = "; skipped " + std::to_string(skipped.size()) + " unreadable " +
                     (skipped.size() == 1 ? "row" : "rows") + " (left in the file, their keys read defaults): ";
  for (size_t i = 0; i < skipped.size() && i < 10; ++i) {
    note += (i ? ", " : "") + quotedKey(skipped[i].key) + " (" + skipped[i].why + ")";
  }
  if (skipped.size() > 10) note += ", ...";
  return note;
}

Stmt prepare(sqlite3* db, const char* sql, int& rc, unsigned flags = 0) {
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v3(db, sql, -1, flags, &stmt, nullptr);
  return Stmt(stmt);
}

Status queryInt(sqlite3* db, const char* sql, int64_t& out) {
  int rc;
  Stmt stmt = prepare(db, sql, rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return fromSqlite(db, rc);
  out = sqlite3_column_int64(stmt.get(), 0);
  return {};
}

Status exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status{} : fromSqlite(db, rc);
}

std::string columnString(sqlite3_stmt* stmt, int column) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than as "".
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC);
}

Status quickCheck(sqlite3* db) {
  int rc;
  // The first statement is where "file is not a database" and unreadable pages surface.
  Stmt check = prepare(db, "PRAGMA quick_check", rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  std::string problem;
  while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
    // A report can run to 100 lines; the first one or two say enough. A row breaking a CHECK or NOT NULL
    // constraint is a bad row, which loading skips, not a broken file.
    std::string line = columnString(check.get(), 0);
    const bool badRow = line.rfind("CHECK constraint failed", 0) == 0 || line.rfind("NULL value in", 0) == 0;
    if (line != "ok" && !badRow && problem.empty()) problem = line.substr(0, 200);
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);
  if (!problem.empty()) return corrupt("quick check: " + problem);
  return {};
}

Status tableExists(sqlite3* db, bool& exists) {
  int64_t count = 0;
  Status s = queryInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", count);
  exists = count > 0;
  return s;
}

// Adds the table to a blank file or to one of ours that lacks it. Inside the write lock, because another process
// may be creating the same file at this moment: a table that appeared meanwhile is simply used.
Status ensureTable(sqlite3* db) {
  bool exists = false;
  if (Status s = tableExists(db, exists); !s.ok() || exists) return s;
  if (Status s = exec(db, "BEGIN IMMEDIATE"); !s.ok()) return s;
  int64_t objects = 0, applicationId = 0;
  Status s = tableExists(db, exists);
  if (s.ok() && !exists) s = queryInt(db, "SELECT count(*) FROM sqlite_master", objects);
  if (s.ok() && !exists) s = queryInt(db, "PRAGMA application_id", applicationId);
  if (s.ok() && !exists) {
    if (objects == 0 && applicationId == 0) {
      std::string sql = std::string(k_CreateTable) + "; PRAGMA application_id = " + std::to_string(k_ApplicationId) +
                        "; PRAGMA user_version = " + std::to_string(k_SchemaVersion);
      s = exec(db, sql.c_str());
    } else if (applicationId == k_ApplicationId) {
      s = exec(db, k_CreateTable);
    } else {
      s = unusable("another program's database: it has no prefs table");
    }
  }
  if (s.ok()) s = exec(db, "COMMIT");
  if (!s.ok()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return s;
}

// The store needs the columns key, type and value; it can write only where key alone is the primary key (so a
// write replaces the row) and every other column can be left out.
Status checkLayout(sqlite3* db) {
  int rc;
  Stmt info = prepare(db, "PRAGMA table_info(prefs)", rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  bool key = false, type = false, value = false, writable = true;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    std::string name = columnString(info.get(), 1);
    const bool notNull = sqlite3_column_int(info.get(), 3) != 0;
    const bool hasDefault = sqlite3_column_type(info.get(), 4) != SQLITE_NULL;
    const int pk = sqlite3_column_int(info.get(), 5);
    if (sqlite3_stricmp(name.c_str(), "key") == 0) {
      key = true;
      writable = writable && pk == 1;
    } else {
      type = type || sqlite3_stricmp(name.c_str(), "type") == 0;
      value = value || sqlite3_stricmp(name.c_str(), "value") == 0;
      const bool ownColumn = sqlite3_stricmp(name.c_str(), "type") == 0 || sqlite3_stricmp(name.c_str(), "value") == 0;
      writable = writable && pk == 0 && (ownColumn || !notNull || hasDefault);
    }
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);
  if (!key || !type || !value) return unusable("the prefs table lacks the columns key, type and value");
  if (!writable) return unusable("the prefs table has a layout this version cannot write to");
  return {};
}

// Ours to use: a prefs table this version can read and write, or no table where one may be added.
Status checkOwner(sqlite3* db) {
  bool exists = false;
  if (Status s = tableExists(db, exists); !s.ok()) return s;
  if (exists) return checkLayout(db);
  int64_t objects = 0, applicationId = 0;
  if (Status s = queryInt(db, "SELECT count(*) FROM sqlite_master", objects); !s.ok()) return s;
  if (Status s = queryInt(db, "PRAGMA application_id", applicationId); !s.ok()) return s;
  if ((objects == 0 && applicationId == 0) || applicationId == k_ApplicationId) return {};
  return unusable("another program's database: it has no prefs table");
}

// The value of one row, or nothing with `why` set.
std::optional<Value> decode(sqlite3_stmt* row, std::string& why) {
  const int storage = sqlite3_column_type(row, 2);
  if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
    why = "its type is not a number";
    return std::nullopt;
  }
  switch (sqlite3_column_int64(row, 1)) {
    case int64_t(ValueType::Int): {
      const int64_t number = sqlite3_column_int64(row, 2);
      if (storage != SQLITE_INTEGER) break;
      if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        why = "an int out of range";
        return std::nullopt;
      }
      return Value(int(number));
    }
    case int64_t(ValueType::Float): {
      if (storage == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
      if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) break;
      const double number = sqlite3_column_double(row, 2);
      if (std::isfinite(number) && std::abs(number) > double(std::numeric_limits<float>::max())) {
        why = "a float out of range";
        return std::nullopt;
      }
      return Value(float(number));
    }
    case int64_t(ValueType::String):
      if (storage != SQLITE_TEXT) break;
      return Value(columnString(row, 2));
    default:
      why = "an unknown type " + std::to_string(sqlite3_column_int64(row, 1));
      return std::nullopt;
  }
  static const char* const k_StorageNames[] = {"", "an integer", "a real", "text", "a blob", "null"};
  static const char* const k_TypeNames[] = {"an int", "a float", "a string"};
  why = std::string(k_TypeNames[sqlite3_column_int(row, 1)]) + " stored as " + k_StorageNames[storage];
  return std::nullopt;
}

// Checks that a scan of the table meets its keys in the table's own order (by storage class, then by bytes), as
// SQLite keeps them when nothing else has written the file.
class KeyOrder {
 public:
  bool Next(sqlite3_stmt* row) {
    const int type = sqlite3_column_type(row, 0);
    const int rank = type == SQLITE_NULL ? 0 : type == SQLITE_TEXT ? 2 : type == SQLITE_BLOB ? 3 : 1;
    std::string bytes;
    double number = 0;
    if (rank == 1) {
      number = sqlite3_column_double(row, 0);
    } else if (rank >= 2) {
      const void* data = rank == 2 ? static_cast<const void*>(sqlite3_column_text(row, 0)) : sqlite3_column_blob(row, 0);
      bytes.assign(static_cast<const char*>(data ? data : ""), size_t(sqlite3_column_bytes(row, 0)));
    }
    bool ascending = !m_Any || rank > m_Rank || (rank == m_Rank && (rank == 1 ? number > m_Number : bytes > m_Bytes));
    m_Any = true, m_Rank = rank, m_Number = number, m_Bytes = std::move(bytes);
    return ascending;
  }

 private:
  bool m_Any = false;
  int m_Rank = 0;
  double m_Number = 0;
  std::string m_Bytes;
};

// Reads the rows into `out`, skipping bad ones. With bothWays a scan that stops at a broken page is followed by one
// from the other end, so only the rows of that page are lost.
Status readRows(sqlite3* db, Mirror& out, std::vector<Skipped>& skipped, bool bothWays) {
  Status result;
  std::set<std::string, std::less<>> seen;
  for (const char* sql :
       {"SELECT key, type, value FROM prefs", "SELECT key, type, value FROM prefs ORDER BY key DESC"}) {
    int rc;
    Stmt scan = prepare(db, sql, rc);
    if (rc != SQLITE_OK) return fromSqlite(db, rc);
    KeyOrder order;
    while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
      sqlite3_stmt* row = scan.get();
      // Before the key is read as text, which converts it in place.
      const bool textKey = sqlite3_column_type(row, 0) == SQLITE_TEXT;
      // A file we keep using must be one SQLite can find its keys in: a damaged key out of order would make a
      // later save add a second row for its key instead of replacing the first, and a reopen read the old one.
      if (!bothWays && !order.Next(row)) return corrupt("its keys are out of order");
      std::string key = columnString(row, 0);
      if (!seen.insert(key).second) continue;
      std::string why;
      std::optional<Value> value;
      if (!textKey) {
        why = "its key is not text";
      } else {
        value = decode(row, why);
      }
      if (value) {
        out.emplace(std::move(key), std::move(*value));
      } else {
        skipped.push_back({std::move(key), std::move(why)});
      }
    }
    if (rc == SQLITE_DONE) return {};
    result = fromSqlite(db, rc);
    if (!bothWays) break;
  }
  return result;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path withSuffix(fs::path path, const std::string& suffix) {
  return path += suffix;
}

std::string uriOf(const fs::path& file, const char* parameters) { return SqliteUri(file, parameters); }

// One way of reading a file without writing it. Returns the rows it read even when it stopped early.
enum class ReadWay {
  // A private index of the -wal in memory (no -shm needed: a full disk, a missing index), under an exclusive
  // lock for the moment of reading. Read-write only because SQLite needs that to lock; nothing is written, not even
  // the checkpoint on close.
  Exclusive,
  // An ordinary reader beside any other process, through the shared -shm index.
  Shared,
  // No locks and no companions at all, for a read-only medium; valid only while no -wal holds later commits.
  Immutable,
};

Status readWith(const fs::path& file, ReadWay way, bool salvage, Mirror& out, std::vector<Skipped>& skipped) {
  const std::string uri = uriOf(file, way == ReadWay::Immutable ? "immutable=1"
                                      : way == ReadWay::Shared  ? "mode=ro"
                                                                : "mode=rw");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &raw,
                           (way == ReadWay::Exclusive ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI,
                           nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, k_FallbackWaitMs);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Lets a damaged schema entry of some other object be skipped instead of hiding the prefs table.
  if (salvage) sqlite3_db_config(raw, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
  if (way == ReadWay::Exclusive) {
    if (Status s = exec(raw, "PRAGMA locking_mode = EXCLUSIVE"); !s.ok()) return s;
  }
  Status s = readRows(raw, out, skipped, salvage);
  // Leaves the exclusive lock with the read, before anything else may want the file.
  db.reset();
  return s;
}

// Reads what it can of a file the store cannot use, trying each way in turn until one reads to the end; keeps the
// most rows any way gave.
Status readUnusable(const fs::path& file, bool salvage, Mirror& out, std::vector<Skipped>& skipped) {
  // What went wrong the first way, the most telling; or success by any way.
  std::optional<Status> result;
  for (ReadWay way : {ReadWay::Exclusive, ReadWay::Shared, ReadWay::Immutable}) {
    if (way == ReadWay::Immutable && present(withSuffix(file, "-wal"))) continue;
    Mirror rows;
    std::vector<Skipped> bad;
    Status s = readWith(file, way, salvage, rows, bad);
    if (rows.size() + bad.size() > out.size() + skipped.size()) {
      out = std::move(rows);
      skipped = std::move(bad);
    }
    if (!result || s.ok()) result = s;
    if (s.ok()) break;
  }
  // A -wal that does not belong (or damage the -wal shows) can hide rows the file itself still holds: those come
  // too, where the view through the -wal has nothing under their key.
  if (salvage && present(withSuffix(file, "-wal"))) {
    Mirror rows;
    std::vector<Skipped> bad;
    readWith(file, ReadWay::Immutable, true, rows, bad);
    out.merge(rows);
  }
  return result.value_or(Status{});
}

// renameat2 with RENAME_NOREPLACE never overwrites an earlier damaged file of the same second; the fallback covers
// file systems without it.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (present(to)) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

std::vector<bool> presentCompanions(const fs::path& file) {
  std::vector<bool> found;
  for (const char* companion : k_Companions) found.push_back(present(withSuffix(file, companion)));
  return found;
}

// Held while the file is moved aside: a write lock on SQLite's lock bytes, which any other process's open
// connection blocks. An open file description lock, so that it neither mixes with nor releases this process's own
// SQLite locks.
class ExclusiveUse {
 public:
  explicit ExclusiveUse(const fs::path& file) : m_Fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW)) {
    if (m_Fd < 0) {
      m_Error = std::strerror(errno);
      return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = k_LockBytesStart;
    lock.l_len = k_LockBytesLength;
    if (::fcntl(m_Fd, F_OFD_SETLK, &lock) != 0) {
      m_Error = errno == EAGAIN || errno == EACCES ? "another process has it open" : std::strerror(errno);
    }
  }
  ~ExclusiveUse() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;
  const std::string& error() const { return m_Error; }

 private:
  int m_Fd;
  std::string m_Error;
};

// Moves the file and its companions aside; returns what went wrong, or an empty string.
std::string moveAside(const fs::path& file, fs::path& moved) {
  std::string base = ".damaged-" + utcStamp();
  for (int attempt = 0; moved.empty(); ++attempt) {
    fs::path target = withSuffix(file, attempt == 0 ? base : base + "-" + std::to_string(attempt));
    if (renameNoReplace(file, target) == 0) {
      moved = target;
    } else if (errno != EEXIST || attempt == 99) {
      return std::strerror(errno);
    }
  }
  // A WAL left beside a fresh file would be replayed into it, so a companion that cannot move is a failure too.
  for (const char* companion : k_Companions) {
    fs::path from = withSuffix(file, companion);
    if (!present(from)) continue;
    if (renameNoReplace(from, withSuffix(moved, companion)) != 0) {
      return std::string("could not move its ") + companion + " file: " + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace

struct PrefsStore::Impl {
  fs::path path;
  // Declared before the statements so that they are finalised first.
  Db db;
  Stmt upsert, erase, eraseAll;
  Mirror mirror;
  // Keys whose row in the file could not be read: a deletion must still reach the file.
  std::set<std::string, std::less<>> unreadable;
  // In the mirror but not yet in the file, because another process held its lock.
  Batch unsaved;
  // The open transaction's writes and the mirror from before it.
  bool inTransaction = false;
  Batch pending;
  Mirror mirrorBefore;
  bool writeFailing = false;
  bool waitingSaid = false;
  // Why the last write failed.
  std::string writeError;

  ~Impl();
  Status connect(const fs::path& file, std::vector<Skipped>& skipped);
  enum class Saved { Yes, Busy, No };
  Saved write(const Batch& batch);
  Saved save(Batch batch);
  void change(Batch batch);
  void change(std::string_view key, Change value);
  void apply(const Batch& batch);
  template <class T>
  const T* find(std::string_view key) const {
    auto it = mirror.find(key);
    return it == mirror.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

Status PrefsStore::Impl::connect(const fs::path& file, std::vector<Skipped>& skipped) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db connection(raw);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, k_OpenWaitMs);
  // Until the file is known good, closing must not checkpoint a leftover WAL into it: damage stays as found.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite silently opens a file it may not write read-only; every later Set would then fail.
  if (sqlite3_db_readonly(raw, "main") == 1) return unusable("read-only");

  if (Status s = quickCheck(raw); !s.ok()) return s;
  // A header from a later file format makes SQLite open the file read-only, which shows only once it is read.
  if (sqlite3_db_readonly(raw, "main") == 1) return unusable("read-only: written in a later file format");
  // Whose file it is, before anything is written to it.
  if (Status s = checkOwner(raw); !s.ok()) return s;
  {
    Stmt mode = prepare(raw, "PRAGMA journal_mode = WAL", rc);
    if (rc != SQLITE_OK) return fromSqlite(raw, rc);
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fromSqlite(raw, rc);
    // A file in rollback mode held open by another process cannot switch, and says so only by the mode it returns.
    if (columnString(mode.get(), 0) != "wal") return unusable("cannot switch it to write-ahead logging");
  }
  if (Status s = exec(raw, "PRAGMA synchronous = FULL"); !s.ok()) return s;
  if (Status s = ensureTable(raw); !s.ok()) return s;
  // Again: another process may have made the table meanwhile.
  if (Status s = checkLayout(raw); !s.ok()) return s;
  Mirror loaded;
  std::vector<Skipped> bad;
  if (Status s = readRows(raw, loaded, bad, false); !s.ok()) return s;

  Stmt upsertStmt =
      prepare(raw, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  Stmt eraseStmt = prepare(raw, "DELETE FROM prefs WHERE key = ?1", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  Stmt eraseAllStmt = prepare(raw, "DELETE FROM prefs", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  sqlite3_busy_timeout(raw, k_SaveWaitMs);

  path = file;
  db = std::move(connection);
  upsert = std::move(upsertStmt);
  erase = std::move(eraseStmt);
  eraseAll = std::move(eraseAllStmt);
  mirror = std::move(loaded);
  for (const Skipped& row : bad) unreadable.insert(row.key);
  skipped = std::move(bad);
  return {};
}

PrefsStore::Impl::~Impl() {
  if (!db || unsaved.empty()) return;
  sqlite3_busy_timeout(db.get(), k_CloseWaitMs);
  if (write(unsaved) != Saved::Yes) {
    say("closing " + quoted(path) + " with " + std::to_string(unsaved.changes.size() + unsaved.clearFirst) +
        " changes still unsaved: the file stayed locked by another process");
  }
}

// One transaction; with WAL and synchronous = FULL it is on disk when COMMIT returns.
PrefsStore::Impl::Saved PrefsStore::Impl::write(const Batch& batch) {
  sqlite3* raw = db.get();
  int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return busy(rc) ? Saved::Busy : Saved::No;
  const auto step = [&](sqlite3_stmt* stmt) {
    rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  };
  bool ok = !batch.clearFirst || step(eraseAll.get());
  for (auto it = batch.changes.begin(); ok && it != batch.changes.end(); ++it) {
    const auto& [key, value] = *it;
    if (!value) {
      bindText(erase.get(), 1, key);
      ok = step(erase.get());
      continue;
    }
    sqlite3_stmt* stmt = upsert.get();
    bindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, int(value->index()));
    if (const int* i = std::get_if<int>(&*value)) {
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&*value)) {
      sqlite3_bind_double(stmt, 3, double(*f));
    } else {
      bindText(stmt, 3, std::get<std::string>(*value));
    }
    ok = step(stmt);
  }
  if (ok) ok = (rc = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr)) == SQLITE_OK;
  if (ok) return Saved::Yes;
  std::string message = sqlite3_errmsg(raw);
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  if (busy(rc)) return Saved::Busy;
  writeError = message;
  return Saved::No;
}

// Writes the batch after any that waited; on Busy the whole lot waits for the next save.
PrefsStore::Impl::Saved PrefsStore::Impl::save(Batch batch) {
  if (!db) return Saved::Yes;
  Batch all = unsaved;
  all.append(batch);
  Saved saved = write(all);
  if (saved == Saved::Yes) {
    unsaved = Batch{};
    writeFailing = false;
    if (waitingSaid) say("saved the changes that waited for " + quoted(path));
    waitingSaid = false;
  } else if (saved == Saved::Busy) {
    unsaved = std::move(all);
    if (!waitingSaid) {
      say(quoted(path) + " is locked by another process; changes wait in memory for the next save that gets through");
    }
    waitingSaid = true;
  }
  return saved;
}

void PrefsStore::Impl::apply(const Batch& batch) {
  if (batch.clearFirst) mirror.clear();
  for (const auto& [key, value] : batch.changes) {
    if (!value) {
      if (auto it = mirror.find(key); it != mirror.end()) mirror.erase(it);
    } else if (auto it = mirror.find(key); it != mirror.end()) {
      it->second = *value;
    } else {
      mirror.emplace(key, *value);
    }
  }
}

void PrefsStore::Impl::change(Batch batch) {
  if (inTransaction) {
    pending.append(batch);
  } else if (save(batch) == Saved::No) {
    if (!writeFailing) {
      // Once per run of failures, so a full disk does not flood the log.
      say("cannot save to " + quoted(path) + " (" + writeError +
          "); the change is dropped, and further failures stay quiet until a save succeeds");
    }
    writeFailing = true;
    return;
  }
  apply(batch);
}

void PrefsStore::Impl::change(std::string_view key, Change value) {
  Batch batch;
  batch.set(key, std::move(value));
  change(std::move(batch));
}

PrefsStore::PrefsStore(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
PrefsStore::~PrefsStore() = default;

std::unique_ptr<PrefsStore> PrefsStore::Open(const fs::path& file) {
  auto impl = std::make_unique<Impl>();
  auto store = std::unique_ptr<PrefsStore>(new PrefsStore(std::move(impl)));
  if (file.empty()) return store;
  Impl& self = *store->m_Impl;
  const std::string inMemory = "; using an in-memory store, nothing will be saved";

  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    say("cannot create the folder of " + quoted(file) + " (" + ec.message() + ")" + inMemory);
    return store;
  }
  const bool existed = present(file);
  // SQLite would open a FIFO or a device and block or read nonsense, and a folder is no store to move aside.
  if (existed && !fs::is_regular_file(fs::status(file, ec))) {
    say("cannot use " + quoted(file) + " (not a regular file); left it as it is" + inMemory);
    return store;
  }
  const std::vector<bool> companionsBefore = presentCompanions(file);
  std::vector<Skipped> skipped;
  Status status = self.connect(file, skipped);
  // SQLite answers busy at once, without waiting, where waiting could deadlock (a change of journal mode while
  // another process creates the same file): start-up can afford to try again.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_OpenWaitMs);
       status.busy && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    skipped.clear();
    status = self.connect(file, skipped);
  }
  if (status.ok()) {
    if (!skipped.empty()) say("opened " + quoted(file) + skippedNote(skipped));
    return store;
  }

  // Either way, the rows are what the player must not lose.
  Mirror rows;
  Status read = readUnusable(file, status.kind == Status::Corrupt, rows, skipped);
  const size_t readable = rows.size();
  const std::string kept = rowCount(readable) + (read.ok() ? "" : " (reading stopped: " + read.reason + ")");
  self.mirror = std::move(rows);

  // A file that was not there a moment ago is someone else's in the making, however it looks now.
  if (!existed || status.kind == Status::Unusable) {
    say("cannot use " + quoted(file) + " (" + status.reason + "); left it as it is and kept its " + kept +
        " in memory for this session, where nothing is saved" + skippedNote(skipped));
    return store;
  }

  fs::path moved;
  std::string error;
  {
    ExclusiveUse exclusive(file);
    error = exclusive.error();
    if (error.empty()) {
      // Reading a WAL-mode file makes SQLite create an empty -wal and -shm; those are ours, not part of the damage.
      for (size_t i = 0; i < std::size(k_Companions); ++i) {
        if (!companionsBefore[i]) fs::remove(withSuffix(file, k_Companions[i]), ec);
      }
      error = moveAside(file, moved);
    }
  }
  if (!error.empty()) {
    say(quoted(file) + " is damaged (" + status.reason + ") but cannot be moved aside (" + error +
        "); left it as it is and kept its " + kept + " in memory for this session, where nothing is saved" +
        skippedNote(skipped));
    return store;
  }
  Mirror salvaged = std::move(self.mirror);
  self.mirror.clear();
  std::vector<Skipped> none;
  if (Status fresh = self.connect(file, none); !fresh.ok()) {
    self.mirror = std::move(salvaged);
    say(quoted(file) + " is damaged (" + status.reason + "); moved it to " + quoted(moved) +
        ", but cannot create a fresh file (" + fresh.reason + "); kept its " + kept +
        " in memory for this session, where nothing is saved" + skippedNote(skipped));
    return store;
  }
  Batch copy;
  for (const auto& [key, value] : salvaged) copy.set(key, value);
  // A copy the file refuses stays in memory and goes with the next save that works.
  if (self.save(copy) == Impl::Saved::No) {
    self.unsaved.append(copy);
    say("cannot save the kept rows to " + quoted(file) + " yet (" + self.writeError + ")");
  }
  self.apply(copy);
  say(quoted(file) + " is damaged (" + status.reason + "); moved it to " + quoted(moved) + " and kept its " + kept +
      " in a fresh store" + skippedNote(skipped));
  return store;
}

PrefsStore::Contents PrefsStore::Read(const fs::path& file) {
  Contents contents;
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(file, ec))) {
    contents.error =
        "cannot read " + quoted(file) + " (" + (present(file) ? "not a regular file" : "no such file") + ")";
    return contents;
  }
  Mirror rows;
  std::vector<Skipped> skipped;
  // Without a -wal the file holds every commit and can be read with no lock and no new file; with one, a game may
  // be writing, and only an ordinary reader sees its commits without holding it up.
  const ReadWay way = present(withSuffix(file, "-wal")) ? ReadWay::Shared : ReadWay::Immutable;
  Status s = readWith(file, way, false, rows, skipped);
  if (!s.ok()) {
    contents.error = "cannot read all of " + quoted(file) + " (" + s.reason + ")";
  } else if (!skipped.empty()) {
    contents.error = "read " + quoted(file) + skippedNote(skipped);
  }
  for (auto& [key, value] : rows) {
    Entry& entry = contents.entries.emplace_back(Entry{key, ValueType(value.index()), 0, 0, {}});
    if (const int* i = std::get_if<int>(&value)) entry.intValue = *i;
    if (const float* f = std::get_if<float>(&value)) entry.floatValue = *f;
    if (std::string* text = std::get_if<std::string>(&value)) entry.stringValue = std::move(*text);
  }
  return contents;
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  const int* value = m_Impl->find<int>(key);
  return value ? *value : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  const float* value = m_Impl->find<float>(key);
  return value ? *value : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const std::string* value = m_Impl->find<std::string>(key);
  return value ? *value : std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int value) {
  m_Impl->change(key, Value(value));
}
void PrefsStore::SetFloat(std::string_view key, float value) {
  m_Impl->change(key, Value(value));
}
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  m_Impl->change(key, Value(std::string(value)));
}

bool PrefsStore::HasKey(std::string_view key) const {
  return m_Impl->mirror.contains(key);
}

void PrefsStore::DeleteKey(std::string_view key) {
  if (!m_Impl->mirror.contains(key) && !m_Impl->unreadable.contains(key)) return;
  m_Impl->change(key, std::nullopt);
}

void PrefsStore::DeleteAll() {
  Batch batch;
  batch.clear();
  m_Impl->change(std::move(batch));
}

std::vector<Entry> PrefsStore::Entries() const {
  std::vector<Entry> entries;
  entries.reserve(m_Impl->mirror.size());
  for (const auto& [key, value] : m_Impl->mirror) {
    Entry& entry = entries.emplace_back(Entry{key, ValueType(value.index()), 0, 0, {}});
    if (const int* i = std::get_if<int>(&value)) entry.intValue = *i;
    if (const float* f = std::get_if<float>(&value)) entry.floatValue = *f;
    if (const std::string* s = std::get_if<std::string>(&value)) entry.stringValue = *s;
  }
  return entries;
}

const fs::path& PrefsStore::Path() const {
  return m_Impl->path;
}

PrefsStore::Transaction::Transaction(PrefsStore& store) : m_Store(store) {
  Impl& impl = *m_Store.m_Impl;
  assert(!impl.inTransaction && "PrefsStore::Transaction is not nestable");
  impl.inTransaction = true;
  impl.pending = Batch{};
  impl.mirrorBefore = impl.mirror;
}

PrefsStore::Transaction::~Transaction() {
  if (m_Done) return;
  Impl& impl = *m_Store.m_Impl;
  impl.mirror = std::move(impl.mirrorBefore);
  impl.pending = Batch{};
  impl.inTransaction = false;
}

bool PrefsStore::Transaction::Commit() {
  if (m_Done) return true;
  m_Done = true;
  Impl& impl = *m_Store.m_Impl;
  impl.inTransaction = false;
  Batch pending = std::move(impl.pending);
  impl.pending = Batch{};
  Mirror before = std::move(impl.mirrorBefore);
  impl.mirrorBefore.clear();
  if (pending.empty() || impl.save(std::move(pending)) != Impl::Saved::No) return true;
  impl.mirror = std::move(before);
  say("cannot save to " + quoted(impl.path) + " (" + impl.writeError + "); the grouped changes are undone");
  return false;
}

}  // namespace engine::prefs
