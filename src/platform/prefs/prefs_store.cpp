#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <system_error>
#include <variant>

namespace engine::prefs {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours in its header, so someone else's SQLite database is never taken for a blank store.
constexpr int k_ApplicationId = 0x50524653;  // "PRFS"
constexpr int k_SchemaVersion = 1;
// Compared verbatim with what sqlite_master holds, so any other layout counts as damage. `value` has no declared
// type, so SQLite keeps each value in the storage class it was bound with; a NaN float is stored as NULL.
constexpr const char* k_CreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1, 2)), value) "
    "WITHOUT ROWID";
// Files SQLite keeps beside a database; they belong with it wherever it goes.
constexpr const char* k_Companions[] = {"-wal", "-shm", "-journal"};
// Milliseconds to wait for a second process (a tool, another instance) holding the write lock.
constexpr int k_BusyTimeoutMs = 2000;

// Index order matches ValueType.
using Value = std::variant<int, float, std::string>;
using Mirror = std::map<std::string, Value, std::less<>>;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Damaged: the file itself is at fault and goes aside. Unavailable: the machine is (locks, memory, disk space), so
// the file is left alone.
struct Status {
  enum Kind { Ok, Damaged, Unavailable } kind = Ok;
  std::string reason;
  bool ok() const { return kind == Ok; }
};

Status damaged(std::string reason) {
  return {Status::Damaged, std::move(reason)};
}

Status fromSqlite(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
      return {Status::Unavailable, sqlite3_errmsg(db)};
    default:
      return {Status::Damaged, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
  }
}

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// Exactly one line per event, even when a quick-check report or a path carries line breaks.
void say(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fputs(("prefs: " + text + "\n").c_str(), stderr);
}

// SQLite would open a FIFO or a device and block or read nonsense; a folder it would refuse with a vaguer message.
Status inspect(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(file, ec))) return damaged("not a regular file");
  return {};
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

std::string columnString(sqlite3_stmt* stmt, int column) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than as "".
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC);
}

Status checkIntegrity(sqlite3* db, bool& isBlank) {
  int rc;
  // The first statement is where "file is not a database" and unreadable pages surface.
  Stmt check = prepare(db, "PRAGMA quick_check", rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  std::string problem;
  while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
    // A report can run to 100 lines; the first one or two say enough.
    std::string line = columnString(check.get(), 0);
    if (line != "ok" && problem.empty()) problem = line.substr(0, 200);
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);
  if (!problem.empty()) return damaged("quick check: " + problem);

  int64_t applicationId = 0, version = 0;
  if (Status s = queryInt(db, "PRAGMA application_id", applicationId); !s.ok()) return s;
  if (Status s = queryInt(db, "PRAGMA user_version", version); !s.ok()) return s;
  Stmt schema = prepare(db, "SELECT type, name, sql FROM sqlite_master", rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  int objects = 0;
  bool ours = false;
  while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
    ++objects;
    ours = ours || (columnString(schema.get(), 0) == "table" && columnString(schema.get(), 1) == "prefs" &&
                    columnString(schema.get(), 2) == k_CreateTable);
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);

  isBlank = objects == 0 && applicationId == 0 && version == 0;
  if (isBlank) return {};
  if (applicationId != k_ApplicationId) return damaged("not a preference store");
  if (version != k_SchemaVersion) return damaged("unknown schema version " + std::to_string(version));
  if (objects != 1 || !ours) return damaged("unexpected schema");
  return {};
}

Status createSchema(sqlite3* db) {
  std::string sql = std::string("BEGIN IMMEDIATE; ") + k_CreateTable +
                    "; PRAGMA application_id = " + std::to_string(k_ApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(k_SchemaVersion) + "; COMMIT;";
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return {};
  Status s = fromSqlite(db, rc);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return s;
}

Status load(sqlite3* db, Mirror& mirror) {
  int rc;
  Stmt rows = prepare(db, "SELECT key, type, value FROM prefs", rc);
  if (rc != SQLITE_OK) return fromSqlite(db, rc);
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.get();
    std::string key = columnString(row, 0);
    int storage = sqlite3_column_type(row, 2);
    int64_t number = sqlite3_column_int64(row, 2);
    switch (sqlite3_column_int(row, 1)) {
      case int(ValueType::Int):
        if (storage != SQLITE_INTEGER || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max()) {
          return damaged("bad int under key \"" + key + "\"");
        }
        mirror.emplace(std::move(key), int(number));
        break;
      case int(ValueType::Float):
        if (storage == SQLITE_NULL) {
          mirror.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (storage == SQLITE_FLOAT) {
          mirror.emplace(std::move(key), float(sqlite3_column_double(row, 2)));
        } else {
          return damaged("bad float under key \"" + key + "\"");
        }
        break;
      case int(ValueType::String):
        if (storage != SQLITE_TEXT) return damaged("bad string under key \"" + key + "\"");
        mirror.emplace(std::move(key), columnString(row, 2));
        break;
      default:
        return damaged("bad type under key \"" + key + "\"");
    }
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);
  return {};
}

// renameat2 with RENAME_NOREPLACE never overwrites an earlier damaged file of the same second; the fallback covers
// file systems without it.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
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

fs::path withSuffix(fs::path path, const std::string& suffix) {
  return path += suffix;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::vector<bool> presentCompanions(const fs::path& file) {
  std::vector<bool> found;
  for (const char* companion : k_Companions) found.push_back(present(withSuffix(file, companion)));
  return found;
}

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
  bool writeFailing = false;

  Status connect(const fs::path& file);
  bool run(sqlite3_stmt* stmt);
  void put(std::string_view key, Value value);
  template <class T>
  const T* find(std::string_view key) const {
    auto it = mirror.find(key);
    return it == mirror.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

Status PrefsStore::Impl::connect(const fs::path& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db connection(raw);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, k_BusyTimeoutMs);
  // Until the file is known good, closing must not checkpoint a leftover WAL into it: damage stays as found.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite silently opens a file it may not write read-only; every later Set would then fail.
  if (sqlite3_db_readonly(raw, "main") == 1) return damaged("read-only");

  bool isBlank = false;
  Mirror loaded;
  if (Status s = checkIntegrity(raw, isBlank); !s.ok()) return s;
  rc = sqlite3_exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  if (isBlank) {
    if (Status s = createSchema(raw); !s.ok()) return s;
  } else if (Status s = load(raw, loaded); !s.ok()) {
    return s;
  }

  Stmt upsertStmt =
      prepare(raw, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  Stmt eraseStmt = prepare(raw, "DELETE FROM prefs WHERE key = ?1", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  Stmt eraseAllStmt = prepare(raw, "DELETE FROM prefs", rc, SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return fromSqlite(raw, rc);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  path = file;
  db = std::move(connection);
  upsert = std::move(upsertStmt);
  erase = std::move(eraseStmt);
  eraseAll = std::move(eraseAllStmt);
  mirror = std::move(loaded);
  return {};
}

// Each statement is its own transaction; with WAL and synchronous = FULL it is on disk when step returns.
bool PrefsStore::Impl::run(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && !writeFailing) {
    // Once per run of failures, so a full disk does not flood the log.
    say("cannot save to " + quoted(path) + " (" + sqlite3_errmsg(db.get()) +
        "); the change is dropped, and further failures stay quiet until a save succeeds");
  }
  sqlite3_reset(stmt);
  writeFailing = rc != SQLITE_DONE;
  return !writeFailing;
}

void PrefsStore::Impl::put(std::string_view key, Value value) {
  if (db) {
    sqlite3_stmt* stmt = upsert.get();
    bindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, int(value.index()));
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_double(stmt, 3, double(*f));
    } else {
      bindText(stmt, 3, std::get<std::string>(value));
    }
    if (!run(stmt)) return;
  }
  if (auto it = mirror.find(key); it != mirror.end()) {
    it->second = std::move(value);
  } else {
    mirror.emplace(std::string(key), std::move(value));
  }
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
  const std::vector<bool> companionsBefore = presentCompanions(file);
  Status status = existed ? inspect(file) : Status{};
  if (status.ok()) status = self.connect(file);
  if (status.ok()) return store;
  if (!existed || status.kind == Status::Unavailable) {
    say("cannot open " + quoted(file) + " (" + status.reason + ")" + inMemory);
    return store;
  }

  // Reading a WAL-mode file makes SQLite create an empty -wal and -shm; those are ours, not part of the damage.
  for (size_t i = 0; i < std::size(k_Companions); ++i) {
    if (!companionsBefore[i]) fs::remove(withSuffix(file, k_Companions[i]), ec);
  }
  fs::path moved;
  if (std::string error = moveAside(file, moved); !error.empty()) {
    say(quoted(file) + " is damaged (" + status.reason + ") and could not be moved aside (" + error + ")" + inMemory);
    return store;
  }
  say(quoted(file) + " is damaged (" + status.reason + "); moved it to " + quoted(moved) +
      " and started an empty store");
  if (Status fresh = self.connect(file); !fresh.ok()) {
    say("cannot create " + quoted(file) + " (" + fresh.reason + ")" + inMemory);
  }
  return store;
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
  m_Impl->put(key, value);
}
void PrefsStore::SetFloat(std::string_view key, float value) {
  m_Impl->put(key, value);
}
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  m_Impl->put(key, std::string(value));
}

bool PrefsStore::HasKey(std::string_view key) const {
  return m_Impl->mirror.contains(key);
}

void PrefsStore::DeleteKey(std::string_view key) {
  auto it = m_Impl->mirror.find(key);
  if (it == m_Impl->mirror.end()) return;
  if (m_Impl->db) {
    bindText(m_Impl->erase.get(), 1, key);
    if (!m_Impl->run(m_Impl->erase.get())) return;
  }
  m_Impl->mirror.erase(it);
}

void PrefsStore::DeleteAll() {
  if (m_Impl->db && !m_Impl->run(m_Impl->eraseAll.get())) return;
  m_Impl->mirror.clear();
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

}  // namespace engine::prefs
