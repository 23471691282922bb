// What opening a store file does with every kind of damage, addition or foreign layout: each case is checked for
// the rows that were still readable (by a lookup of its own, on a copy taken before the open), the one line said,
// what happened to the file, and the same result after a reopen.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::DamagedFiles;
using testing_support::GameRows;
using testing_support::Garbage;
using testing_support::ReadBytes;
using testing_support::Sql;
using testing_support::TempDirTest;
using testing_support::WriteBytes;
using testing_support::WriteRows;

// The game's rows and 400 more of 200 bytes each, so that the file spans many pages.
std::vector<Entry> WriteBigStore(const fs::path& file) {
  // The game's few rows alone might fit on the first pages. With 400 × 200 = 80,000 bytes of
  // values added, damage in the middle of the file or near its end has something to hit.
  std::vector<Entry> rows = GameRows();
  for (int i = 0; i < 400; ++i) {
    rows.push_back({"key-" + std::to_string(i), ValueType::String, 0, 0, std::string(200, char('a' + i % 26))});
  }
  WriteRows(file, rows);
  return rows;
}

// Returns what was written, so that a case can hand it on as the full list of rows the store may
// hold.
std::vector<Entry> WriteGameStore(const fs::path& file) {
  WriteRows(file, GameRows());
  return GameRows();
}

// Replaces bytes 4096 to 12287, which are pages two and three at a page size of 4096. Page one,
// with the header and the schema, stays intact, so the file still looks like a database.
void OverwritePages(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  bytes.replace(4096, 8192, Garbage(8192, 3));
  WriteBytes(file, bytes);
}

// A negative `at` counts from the end: -100 is the hundredth byte from the last. The sum wraps in
// unsigned arithmetic but comes out right while the file is that long; on a shorter file it
// becomes huge and the assertion stops it. The assertion leaves only this helper, so the caller
// goes on with an undamaged file. XOR with a nonzero value always changes the byte.
void FlipByte(const fs::path& file, long at) {
  std::string bytes = ReadBytes(file);
  const size_t where = at < 0 ? bytes.size() + at : size_t(at);
  ASSERT_LT(where, bytes.size());
  bytes[where] = char(bytes[where] ^ 0xA5);
  WriteBytes(file, bytes);
}

// Rows found by looking each written key up on its own, with the value it was written with, on a copy of the file
// and its -wal: what a careful reader could still get back.
std::vector<Entry> Readable(const fs::path& file, const std::vector<Entry>& written, const fs::path& scratch) {
  // copy_file fails on an existing target, so the scratch folder must not hold a copy from an
  // earlier call; the test deletes it right after use.
  fs::create_directories(scratch);
  const fs::path copy = scratch / "copy.sqlite3";
  std::error_code ec;
  // A directory, or a path where nothing exists, has no rows to look up.
  if (!fs::is_regular_file(file, ec)) return {};
  fs::copy_file(file, copy);
  // Commits that were not checkpointed live only in the -wal, so without it the copy would miss
  // them. Working on a copy also keeps SQLite from touching the original or creating files beside
  // it.
  if (fs::exists(fs::path(file) += "-wal")) fs::copy_file(fs::path(file) += "-wal", fs::path(copy) += "-wal");
  std::vector<Entry> found;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + copy.string() + "?mode=ro";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    // With this setting SQLite goes on past some errors in a damaged schema that would otherwise
    // make the prepare fail.
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // When the key is indexed, each lookup takes its own path down the tree, so a bad page costs
    // only the keys behind it. A full scan could stop at the first error and miss the rows after
    // it.
    if (sqlite3_prepare_v2(db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
      for (const Entry& e : written) {
        // SQLITE_STATIC makes SQLite use the key's bytes in place; that holds because `written`
        // outlives each step.
        sqlite3_bind_text(stmt, 1, e.key.data(), int(e.key.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_INTEGER &&
            sqlite3_column_int64(stmt, 0) == int(e.type)) {
          // The storage class must be read before sqlite3_column_text, which may convert the value
          // and leave its type undefined. The text pointer can be null for a NULL value, but it is
          // used only when the storage is TEXT.
          const int storage = sqlite3_column_type(stmt, 1);
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
          const bool same =
              (e.type == ValueType::Int && storage == SQLITE_INTEGER && sqlite3_column_int64(stmt, 1) == e.intValue) ||
              (e.type == ValueType::Float && storage == SQLITE_FLOAT &&
               float(sqlite3_column_double(stmt, 1)) == e.floatValue) ||
              (e.type == ValueType::String && storage == SQLITE_TEXT &&
               std::string(text, size_t(sqlite3_column_bytes(stmt, 1))) == e.stringValue);
          // A row that reads back with another value is not counted, so the store is not required
          // to keep it.
          if (same) found.push_back(e);
        }
        // Needed before the next bind, also when the step ended in an error: one failed lookup
        // must not spoil those that follow.
        sqlite3_reset(stmt);
      }
    }
    // Both this and the close accept null, so a failed open or prepare ends here as well, with no
    // rows found.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return found;
}

// Compares the fields that the type does not use too, so entries must leave those at zero or empty
// to match. Floats are compared exactly, which means a NaN would never equal itself.
bool Same(const Entry& a, const Entry& b) {
  return a.key == b.key && a.type == b.type && a.intValue == b.intValue && a.floatValue == b.floatValue &&
         a.stringValue == b.stringValue;
}

std::set<std::string> Keys(const std::vector<Entry>& entries) {
  std::set<std::string> keys;
  for (const Entry& e : entries) keys.insert(e.key);
  return keys;
}

// What an open did, as its one line tells.
enum class Outcome { Quiet, SkipsRows, MovesAside, LeftAlone, Any };

// The names stand in the order of the enum, because the value is used as the index. Each outcome
// has one distinct array element, so the tests can compare the returned pointers and still get
// words in a failure message.
const char* NameOf(Outcome o) {
  static const char* const k_Names[] = {"quiet", "skips rows", "moves aside", "left alone", "any"};
  return k_Names[int(o)];
}

// The first match wins, and a damage line needs both of its fragments. Any is the answer for a
// line that fits no pattern; the test treats that as a failure in every case, including those that
// expect Any.
Outcome Classify(const std::string& err) {
  if (err.empty()) return Outcome::Quiet;
  if (err.find("is damaged") != std::string::npos && err.find("moved it to") != std::string::npos) {
    return Outcome::MovesAside;
  }
  if (err.find("left it as it is") != std::string::npos) return Outcome::LeftAlone;
  if (err.find("opened") != std::string::npos && err.find("skipped") != std::string::npos) return Outcome::SkipsRows;
  return Outcome::Any;
}

// One row of the table below: how to make the file, and what the open must then do and say.
struct StoreCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  // Makes the file and returns every row written to it.
  std::function<std::vector<Entry>(const fs::path& file)> make;
  // Any means that the case does not fix which outcome comes, only that it is one of the other
  // four. The checks that belong to the outcome seen still apply.
  Outcome outcome;
  // A fragment the line must carry (a skipped key, a reason).
  const char* mentions = nullptr;
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.name;
}

// Closes a game store, then edits it behind the store's back.
std::function<std::vector<Entry>(const fs::path&)> Edited(const char* sql) {
  // Only the pointer is captured, so `sql` must outlive the table; the string literals passed here
  // do.
  return [sql](const fs::path& file) {
    std::vector<Entry> rows = WriteGameStore(file);
    Sql(file, sql);
    return rows;
  };
}

// Takes offsets as FlipByte does, negative ones from the end. The big store is used so that
// offsets such as 3 * 4096 + 2000 lie inside the file.
std::function<std::vector<Entry>(const fs::path&)> Flipped(long at) {
  return [at](const fs::path& file) {
    std::vector<Entry> rows = WriteBigStore(file);
    FlipByte(file, at);
    return rows;
  };
}

// `length` maps the old size to the new one, so a case can cut to a fixed size, to a share of the
// file or by one byte.
std::function<std::vector<Entry>(const fs::path&)> Truncated(std::function<uintmax_t(uintmax_t)> length) {
  return [length](const fs::path& file) {
    std::vector<Entry> rows = WriteBigStore(file);
    fs::resize_file(file, length(fs::file_size(file)));
    return rows;
  };
}

// The cases run one by one through the test below. A case whose result depends on where the damage
// lands in the page layout is marked Any.
const StoreCase k_StoreCases[] = {
    // Structural damage: the file goes aside, whatever rows can be read come along.
    {"Garbage",
     [](const fs::path& file) {
       WriteBytes(file, Garbage(8192, 1));
       // The -wal is garbage as well, and the test demands that it turns up byte for byte beside
       // the moved file.
       WriteBytes(fs::path(file) += "-wal", Garbage(1000, 2));
       return std::vector<Entry>{};
     },
     Outcome::MovesAside, "kept its 0 rows"},
    {"ShorterThanAHeader",
     [](const fs::path& file) {
       // Five bytes, less than SQLite's 100-byte header. Unlike the zero-length case further down,
       // this counts as damage and not as a blank file.
       WriteBytes(file, "hello");
       return std::vector<Entry>{};
     },
     Outcome::MovesAside},
    {"TruncatedToAHeader", Truncated([](uintmax_t) { return 50; }), Outcome::Any},
    {"TruncatedToOnePage", Truncated([](uintmax_t) { return 4096; }), Outcome::MovesAside},
    {"TruncatedToTwoPages", Truncated([](uintmax_t) { return 8192; }), Outcome::MovesAside},
    {"TruncatedToHalf", Truncated([](uintmax_t size) { return size / 2; }), Outcome::MovesAside},
    {"TruncatedByOneByte", Truncated([](uintmax_t size) { return size - 1; }), Outcome::Any},
    {"FlippedMagic", Flipped(0), Outcome::MovesAside},
    {"FlippedFormatBytes", Flipped(18), Outcome::Any},
    {"FlippedPageCount", Flipped(28), Outcome::Any},
    {"FlippedSchemaPageHeader", Flipped(100), Outcome::Any},
    {"FlippedSecondPageHeader", Flipped(4096), Outcome::Any},
    {"FlippedInsideALeaf", Flipped(3 * 4096 + 2000), Outcome::Any},
    {"FlippedNearTheEnd", Flipped(-100), Outcome::Any},
    {"OverwrittenPages",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteBigStore(file);
       OverwritePages(file);
       return rows;
     },
     Outcome::MovesAside},
    {"OverwrittenLeafPage",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteBigStore(file);
       std::string bytes = ReadBytes(file);
       // Rounds the middle of the file down to a page boundary, so that exactly one page is lost.
       // For a size of 100000: 50000 / 4096 = 12, and 12 * 4096 = 49152.
       bytes.replace(bytes.size() / 2 / 4096 * 4096, 4096, Garbage(4096, 5));
       WriteBytes(file, bytes);
       return rows;
     },
     Outcome::MovesAside},
    // Closing must not checkpoint the pending commit into the damaged file; the commit's row is kept too.
    {"OverwrittenPagesUnderPendingWal",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteBigStore(file);
       Sql(file, "INSERT INTO prefs VALUES ('zzz', 0, 1)", true);
       // Checks that the commit is still pending; with an empty -wal the case would not test what
       // it is for.
       EXPECT_GT(fs::file_size(fs::path(file) += "-wal"), 0u);
       OverwritePages(file);
       // The new row is in the -wal and not in the overwritten pages. Listing it here makes the
       // lookup search for it, and the store must keep it if the lookup finds it.
       rows.push_back({"zzz", ValueType::Int, 1, 0, {}});
       return rows;
     },
     Outcome::MovesAside},
    // Reading every row never touches the free list, but the next write would allocate from it.
    {"BrokenFreeList",
     [](const fs::path& file) {
       WriteBigStore(file);
       // Removing the 400 filler rows empties many pages, which SQLite puts on the free list. Only
       // the game's rows are left, hence the return value below.
       Sql(file, "DELETE FROM prefs WHERE key LIKE 'key-%'");
       std::string bytes = ReadBytes(file);
       // Reads an n-byte big-endian number, as SQLite's header stores them: bytes 0x10 0x00 give
       // 4096. The cast to uint8_t keeps a byte above 0x7F from being sign-extended where char is
       // signed.
       const auto be = [&](size_t at, int n) {
         size_t v = 0;
         for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(bytes[at + i]);
         return v;
       };
       // The header holds the page size at offset 16 and the number of the first free-list trunk
       // page at offset 32, zero when the list is empty.
       const size_t pageSize = be(16, 2), trunk = be(32, 4);
       EXPECT_GT(trunk, 0u);
       // Page numbers start at one: trunk 5 with 4096-byte pages begins at byte 16384. For zero
       // the subtraction would wrap, so the guard is needed even after the expectation, which does
       // not stop the function.
       if (trunk > 0) bytes.replace((trunk - 1) * pageSize, pageSize, Garbage(pageSize, 4));
       WriteBytes(file, bytes);
       return GameRows();
     },
     Outcome::MovesAside, "kept its 7 rows"},

    // One bad row: skipped, the others load, the file stays as it is.
    {"IntStoredAsText", Edited("UPDATE prefs SET value = 'three' WHERE key = 'CoinsAmount'"), Outcome::SkipsRows,
     "\"CoinsAmount\" (an int stored as text)"},
    {"IntOutOfRange", Edited("UPDATE prefs SET value = 1 << 40 WHERE key = 'CoinsAmount'"), Outcome::SkipsRows,
     "\"CoinsAmount\" (an int out of range)"},
    {"IntStoredAsBlob", Edited("UPDATE prefs SET value = x'0102' WHERE key = 'CoinsAmount'"), Outcome::SkipsRows,
     "\"CoinsAmount\" (an int stored as a blob)"},
    {"IntStoredAsReal", Edited("UPDATE prefs SET value = 2.5 WHERE key = 'CoinsAmount'"), Outcome::SkipsRows,
     "\"CoinsAmount\""},
    {"StringStoredAsNumber", Edited("UPDATE prefs SET type = 2 WHERE key = 'CoinsAmount'"), Outcome::SkipsRows,
     "\"CoinsAmount\" (a string stored as an integer)"},
    {"FloatStoredAsText", Edited("UPDATE prefs SET value = 'loud' WHERE key = 'MusicVolume'"), Outcome::SkipsRows,
     "\"MusicVolume\""},
    {"FloatOutOfRange", Edited("UPDATE prefs SET value = 1e300 WHERE key = 'MusicVolume'"), Outcome::SkipsRows,
     "\"MusicVolume\" (a float out of range)"},
    {"UnknownType", Edited("PRAGMA ignore_check_constraints = 1; UPDATE prefs SET type = 7 WHERE key = 'CoinsAmount'"),
     Outcome::SkipsRows, "\"CoinsAmount\" (an unknown type 7)"},
    {"TypeStoredAsText",
     Edited("PRAGMA ignore_check_constraints = 1; UPDATE prefs SET type = 'int' WHERE key = 'CoinsAmount'"),
     Outcome::SkipsRows, "\"CoinsAmount\""},
    {"KeyStoredAsBlob", Edited("INSERT INTO prefs VALUES (x'ff41', 0, 1)"), Outcome::SkipsRows,
     "\"\\xFFA\" (its key is not text)"},
    {"TwoBadRows",
     Edited("UPDATE prefs SET value = 'x' WHERE key = 'CoinsAmount'; "
            "UPDATE prefs SET value = x'00' WHERE key = 'HighScoreLevel'"),
     Outcome::SkipsRows, "skipped 2 unreadable rows"},

    // Additions by a later version or another tool: tolerated, nothing said.
    {"ExtraIndex", Edited("CREATE INDEX prefs_by_type ON prefs(type)"), Outcome::Quiet},
    {"ExtraTable", Edited("CREATE TABLE notes(x); INSERT INTO notes VALUES ('mine')"), Outcome::Quiet},
    {"ExtraViewAndTrigger",
     Edited("CREATE VIEW keys AS SELECT key FROM prefs; CREATE TABLE log(k); "
            "CREATE TRIGGER logged AFTER INSERT ON prefs BEGIN INSERT INTO log VALUES (NEW.key); END"),
     Outcome::Quiet},
    {"ExtraColumnWithDefault", Edited("ALTER TABLE prefs ADD COLUMN changed INTEGER DEFAULT 0"), Outcome::Quiet},
    {"NewerUserVersion", Edited("PRAGMA user_version = 7"), Outcome::Quiet},
    {"OtherApplicationId", Edited("PRAGMA application_id = 12345"), Outcome::Quiet},
    {"NoApplicationIdOrVersion", Edited("PRAGMA application_id = 0; PRAGMA user_version = 0"), Outcome::Quiet},
    {"RollbackJournalMode", Edited("PRAGMA journal_mode = DELETE"), Outcome::Quiet},
    // Only a blank file is blank: a zero-length file is one another process has just created.
    {"ZeroLength",
     [](const fs::path& file) {
       WriteBytes(file, "");
       return std::vector<Entry>{};
     },
     Outcome::Quiet},
    {"StrayGarbageWal",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteGameStore(file);
       // SQLite ignores a -wal whose header does not check out, so the game's rows must load as if
       // it were not there.
       WriteBytes(fs::path(file) += "-wal", Garbage(5000, 7));
       return rows;
     },
     Outcome::Quiet},
    {"StrayGarbageShm",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteGameStore(file);
       // The -shm is only an index over the -wal, which SQLite rebuilds when the first connection
       // opens, so its old content must not matter.
       WriteBytes(fs::path(file) += "-shm", Garbage(32768, 8));
       return rows;
     },
     Outcome::Quiet},
    {"StrayEmptyWal",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteGameStore(file);
       WriteBytes(fs::path(file) += "-wal", "");
       return rows;
     },
     Outcome::Quiet},
    // A -wal of another store: SQLite replays it, and what that gives is what there is to keep.
    {"StrayWalOfAnotherStore",
     [](const fs::path& file) {
       std::vector<Entry> rows = WriteBigStore(file);
       const fs::path other = file.parent_path() / "other" / "prefs.sqlite3";
       WriteRows(other, {{"elsewhere", ValueType::Int, 1, 0, {}}});
       // Leaves a commit pending in the other store's -wal, which is then copied under this
       // store's name.
       Sql(other, "UPDATE prefs SET value = 2", true);
       fs::copy_file(fs::path(other) += "-wal", fs::path(file) += "-wal");
       // Leaves just the store and the borrowed -wal in the folder.
       fs::remove_all(other.parent_path());
       return rows;
     },
     Outcome::Any},

    // Not ours, or not writable by this version: read what can be read, leave the file alone.
    {"ForeignDatabase",
     [](const fs::path& file) {
       Sql(file, "CREATE TABLE scores(x); INSERT INTO scores VALUES (1)");
       return std::vector<Entry>{};
     },
     Outcome::LeftAlone, "another program's database"},
    {"OwnIdWrongColumns",
     [](const fs::path& file) {
       Sql(file,
           "PRAGMA application_id = 1347569235; PRAGMA user_version = 1; "
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES ('CoinsAmount', 3)");
       // The table does hold a row, but without a type column it cannot be read as an entry. The
       // empty list makes the test demand that the store holds nothing.
       return std::vector<Entry>{};
     },
     Outcome::LeftAlone, "lacks the columns"},
    {"ExtraRequiredColumn",
     Edited("CREATE TABLE next(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, owner TEXT NOT NULL); "
            "INSERT INTO next SELECT key, type, value, 'me' FROM prefs; DROP TABLE prefs; "
            "ALTER TABLE next RENAME TO prefs"),
     Outcome::LeftAlone, "cannot write to"},
    {"KeyNotUnique",
     Edited("CREATE TABLE next(key TEXT, type INTEGER, value); INSERT INTO next SELECT * FROM prefs; "
            "DROP TABLE prefs; ALTER TABLE next RENAME TO prefs"),
     Outcome::LeftAlone, "cannot write to"},
    {"Directory",
     [](const fs::path& file) {
       // The directory is not empty, so the snapshots taken before and after have content to
       // compare.
       fs::create_directories(file / "inner");
       WriteBytes(file / "inner" / "note", "keep me");
       return std::vector<Entry>{};
     },
     Outcome::LeftAlone, "not a regular file"},
};

// Every regular file under `path` (or `path` itself) with its bytes, keyed by relative name.
std::map<std::string, std::string> Snapshot(const fs::path& path) {
  // A missing path gives an empty map, while an empty file gives one entry with the key "". So the
  // comparisons also notice a -wal that appears or disappears. Empty directories leave no trace.
  std::map<std::string, std::string> files;
  if (fs::is_directory(path)) {
    for (const auto& item : fs::recursive_directory_iterator(path)) {
      if (item.is_regular_file()) files[fs::relative(item.path(), path).string()] = ReadBytes(item.path());
    }
  } else if (fs::exists(path)) {
    files[""] = ReadBytes(path);
  }
  return files;
}

class PrefsDamageTest : public TempDirTest, public ::testing::WithParamInterface<StoreCase> {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Far from UTC, so a name stamped in local time would be caught.
    const char* tz = std::getenv("TZ");
    // Copied into a string, since setenv may invalidate the pointer. The optional keeps an unset
    // TZ apart from an empty one, so TearDown can restore either.
    m_SavedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    // POSIX counts the offset west of UTC, so this zone is 5:45 ahead. A local stamp would be
    // 20,700 seconds off, far beyond the 60 the test allows.
    setenv("TZ", "XYZ-5:45", 1);
    // Makes the C library read the changed TZ; TearDown does the same after restoring it.
    tzset();
  }
  void TearDown() override {
    if (m_SavedTz) {
      setenv("TZ", m_SavedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    TempDirTest::TearDown();
  }
  std::optional<std::string> m_SavedTz;
};

// The readable rows and the file's bytes must be recorded before the open, which may move the file
// away. After it come the line, the rows, the files on disk, and then a write, a close and a
// second open.
TEST_P(PrefsDamageTest, KeepsEveryReadableRowAndSaysOneLine) {
  const StoreCase& c = GetParam();
  const std::vector<Entry> written = c.make(m_File);
  const std::vector<Entry> readable = Readable(m_File, written, m_Dir / "oracle");
  // Removed before the open, so that the copy cannot mix with the files checked later.
  fs::remove_all(m_Dir / "oracle");
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const char* suffix : {"", "-wal"}) before[suffix] = Snapshot(fs::path(m_File) += suffix);
  const std::time_t openedAt = std::time(nullptr);

  auto [store, err] = OpenCapturing(m_File);

  const Outcome seen = Classify(err);
  SCOPED_TRACE(std::string("outcome: ") + NameOf(seen) + "; said: " + err);
  if (c.outcome != Outcome::Any) {
    EXPECT_EQ(NameOf(seen), NameOf(c.outcome));
  }
  EXPECT_NE(seen, Outcome::Any) << "an unexpected line";
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), seen == Outcome::Quiet ? 0 : 1);
  if (c.mentions) {
    EXPECT_NE(err.find(c.mentions), std::string::npos) << "the line should mention " << c.mentions;
  }

  const std::vector<Entry> entries = store->Entries();
  for (const Entry& want : readable) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == want.key; });
    EXPECT_TRUE(it != entries.end() && Same(*it, want)) << "readable row \"" << want.key << "\" lost or changed";
  }
  // Nothing invented or half-read: every row held was written so. (A scan may reach a row that a lookup cannot.)
  if (c.outcome != Outcome::Any) {
    // The Any cases are exempt: a flipped byte inside a value can read back as a valid but
    // different value, and a foreign -wal can bring rows of its own.
    for (const Entry& e : entries) {
      EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const Entry& w) { return Same(w, e); }))
          << "\"" << e.key << "\" holds what was never written";
    }
  }

  const std::vector<fs::path> damaged = DamagedFiles(m_Dir);
  if (seen == Outcome::MovesAside) {
    // Must be an assertion that stops the test, because the next line takes the first element.
    ASSERT_EQ(damaged.size(), 1u);
    const fs::path& moved = damaged[0];
    EXPECT_NE(err.find(m_File.string()), std::string::npos);
    EXPECT_NE(err.find(moved.string()), std::string::npos);
    EXPECT_NE(err.find("kept its " + std::to_string(entries.size()) + " row"), std::string::npos);
    // Zeroed first, as strptime sets only the fields named in its format.
    std::tm stamp{};
    // The name must begin with this pattern; anything after the seconds is accepted. timegm then
    // reads the fields as UTC, whatever TZ says.
    ASSERT_NE(strptime(moved.filename().string().c_str(), "prefs.sqlite3.damaged-%Y%m%d-%H%M%S", &stamp), nullptr);
    EXPECT_LE(std::abs(double(timegm(&stamp) - openedAt)), 60.0) << moved << " is not stamped in UTC";
    for (const char* suffix : {"", "-wal"}) {
      EXPECT_TRUE(Snapshot(fs::path(moved) += suffix) == before[suffix]) << "the damaged file" << suffix << " changed";
    }
    EXPECT_EQ(store->Path(), m_File);
  } else {
    // The message is built only on failure, when there is a first element to show.
    EXPECT_TRUE(damaged.empty()) << damaged[0];
  }
  // Checked while the store is open, and before anything is written to it. Skipping a row must not
  // rewrite the file.
  if (seen == Outcome::LeftAlone || seen == Outcome::SkipsRows) {
    EXPECT_TRUE(Snapshot(m_File) == before[""]) << "the file changed";
  }
  EXPECT_EQ(store->Path().empty(), seen == Outcome::LeftAlone);

  // A store on a file keeps saving; one left alone keeps its rows in memory only.
  store->SetInt("written.after", 1);
  EXPECT_EQ(store->GetInt("written.after"), 1);
  // Closes the first store, so that the next open gets its rows from the disk and not beside a
  // live connection.
  store.reset();
  auto [again, errAgain] = OpenCapturing(m_File);
  const Outcome seenAgain = Classify(errAgain);
  // After a move a sound file is in place, so nothing is said. A bad row or a foreign file is
  // still there and must give the same outcome again.
  EXPECT_EQ(NameOf(seenAgain), NameOf(seen == Outcome::MovesAside ? Outcome::Quiet : seen)) << errAgain;
  std::set<std::string> expectedKeys = Keys(entries);
  // A store left alone has no file behind it, so the row written above ends with it.
  if (seen != Outcome::LeftAlone) expectedKeys.insert("written.after");
  EXPECT_EQ(Keys(again->Entries()), expectedKeys);
  for (const Entry& e : entries) {
    auto after = again->Entries();
    auto it = std::find_if(after.begin(), after.end(), [&](const Entry& a) { return a.key == e.key; });
    EXPECT_TRUE(it != after.end() && Same(*it, e)) << "\"" << e.key << "\" after the reopen";
  }
  // The second open must not move anything aside again.
  EXPECT_EQ(DamagedFiles(m_Dir), damaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamageTest, ::testing::ValuesIn(k_StoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PrefsOpenTest : public TempDirTest {};

TEST_F(PrefsOpenTest, RepeatedDamageKeepsEveryDamagedFile) {
  // Three different contents, compared as a set, since the order in which the damaged files are
  // listed does not matter.
  const std::set<std::string> garbage = {Garbage(3000, 10), Garbage(3000, 11), Garbage(3000, 12)};
  for (const std::string& bytes : garbage) {
    WriteBytes(m_File, bytes);
    // The temporary store closes at the end of this statement, before the next round overwrites
    // its file. The rounds can fall within the same second, so a name made of the time stamp alone
    // would not keep all three files.
    EXPECT_TRUE(OpenCapturing(m_File).first->Entries().empty());
  }
  std::set<std::string> kept;
  for (const fs::path& file : DamagedFiles(m_Dir)) kept.insert(ReadBytes(file));
  EXPECT_EQ(kept, garbage);
}

TEST_F(PrefsOpenTest, UncreatableFileFallsBackToMemory) {
  // A regular file stands where the parent folder should be, so neither the folder nor the store
  // can be created.
  const fs::path blocker = m_Dir / "blocker";
  WriteBytes(blocker, "a file where a folder should be");

  auto [store, err] = OpenCapturing(blocker / "prefs.sqlite3");

  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("in-memory"), std::string::npos) << err;
  EXPECT_TRUE(store->Path().empty());
  store->SetString("k", "v");
  EXPECT_EQ(store->GetString("k"), "v");
  EXPECT_EQ(ReadBytes(blocker), "a file where a folder should be");
}

// A bad row stays unreadable in the file until it is written or deleted, which must reach the file.
TEST_F(PrefsOpenTest, ABadRowCanBeOverwrittenOrDeleted) {
  WriteRows(m_File, GameRows());
  Sql(m_File,
      "UPDATE prefs SET value = 'x' WHERE key = 'CoinsAmount'; "
      "UPDATE prefs SET value = x'00' WHERE key = 'HighScoreLevel'");
  {
    auto [store, err] = OpenCapturing(m_File);
    // A skipped row behaves like a missing key: the given default comes back, and HasKey says no.
    EXPECT_EQ(store->GetInt("CoinsAmount", -1), -1);
    EXPECT_FALSE(store->HasKey("HighScoreLevel"));
    store->SetInt("CoinsAmount", 40);
    // The store does not hold this key, yet the delete must still reach the file; otherwise the
    // bad row would be reported again by the open below.
    store->DeleteKey("HighScoreLevel");
  }
  auto store = OpenQuietly(m_File);
  EXPECT_EQ(store->GetInt("CoinsAmount"), 40);
  // One row fewer than written: CoinsAmount is back with its new value, HighScoreLevel is gone.
  EXPECT_EQ(store->Entries().size(), GameRows().size() - 1);
}

}  // namespace
}  // namespace engine::prefs
