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
using testing_support::ReadBytes;
using testing_support::TempDirTest;
using testing_support::WriteBytes;

std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

// With keepWal the commit stays in the -wal file, as after a crash, instead of being checkpointed on close.
void Sql(const fs::path& file, const char* sql, bool keepWal = false) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, int(keepWal), nullptr);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A genuine store big enough to span many pages, closed cleanly.
void WriteRealStore(const fs::path& file) {
  auto store = PrefsStore::Open(file);
  for (int i = 0; i < 400; ++i) store->SetString("key-" + std::to_string(i), std::string(200, char('a' + i % 26)));
}

// A one-key store whose row is then edited behind the store's back.
void Tamper(const fs::path& file, const char* sql) {
  PrefsStore::Open(file)->SetInt("coins", 3);
  Sql(file, sql);
}

void OverwritePages(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  bytes.replace(4096, 8192, Garbage(8192, 3));
  WriteBytes(file, bytes);
}

// Every regular file under `path` (or `path` itself) with its bytes, keyed by relative name.
std::map<std::string, std::string> Snapshot(const fs::path& path) {
  std::map<std::string, std::string> files;
  if (fs::is_directory(path)) {
    for (const auto& item : fs::recursive_directory_iterator(path)) {
      if (item.is_regular_file()) files[fs::relative(item.path(), path).string()] = ReadBytes(item.path());
    }
  } else {
    files[""] = ReadBytes(path);
  }
  return files;
}

// <name>.damaged-YYYYMMDD-HHMMSS, or with -N after it when that second was taken; companions do not match.
bool IsDamagedName(const std::string& name) {
  const std::string prefix = "prefs.sqlite3.damaged-", shape = "########-######";
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + shape.size()) return false;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    if (shape[i] == '#' ? !digit(c) : c != shape[i]) return false;
  }
  const std::string rest = name.substr(prefix.size() + shape.size());
  return rest.empty() || (rest.size() > 1 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), digit));
}

std::vector<fs::path> DamagedFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (IsDamagedName(item.path().filename().string())) found.push_back(item.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
  bool needsPermissions = false;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

const DamageCase k_DamageCases[] = {
    {"Garbage",
     [](const fs::path& file) {
       WriteBytes(file, Garbage(8192, 1));
       WriteBytes(fs::path(file) += "-wal", Garbage(1000, 2));
     }},
    {"ShorterThanAHeader", [](const fs::path& file) { WriteBytes(file, "hello"); }},
    {"TruncatedDatabase",
     [](const fs::path& file) {
       WriteRealStore(file);
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"OverwrittenPages",
     [](const fs::path& file) {
       WriteRealStore(file);
       OverwritePages(file);
     }},
    // Closing must not checkpoint the pending commit into the damaged file.
    {"OverwrittenPagesUnderPendingWal",
     [](const fs::path& file) {
       WriteRealStore(file);
       Sql(file, "INSERT INTO prefs VALUES ('zzz', 0, 1)", true);
       ASSERT_GT(fs::file_size(fs::path(file) += "-wal"), 0u);
       OverwritePages(file);
     }},
    {"ForeignDatabase",
     [](const fs::path& file) { Sql(file, "CREATE TABLE scores(x); INSERT INTO scores VALUES (1)"); }},
    // The store's own application id and version, but another layout.
    {"OwnIdWrongColumns",
     [](const fs::path& file) {
       Sql(file,
           "PRAGMA application_id = 1347569235; PRAGMA user_version = 1; "
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)");
     }},
    {"IntStoredAsText", [](const fs::path& file) { Tamper(file, "UPDATE prefs SET value = 'three'"); }},
    {"IntOutOfRange", [](const fs::path& file) { Tamper(file, "UPDATE prefs SET value = 1 << 40"); }},
    {"StringStoredAsNumber", [](const fs::path& file) { Tamper(file, "UPDATE prefs SET type = 2"); }},
    {"UnknownType",
     [](const fs::path& file) { Tamper(file, "PRAGMA ignore_check_constraints = 1; UPDATE prefs SET type = 7"); }},
    // Reading every row never touches the free list, but the next write would allocate from it.
    {"BrokenFreeList",
     [](const fs::path& file) {
       WriteRealStore(file);
       PrefsStore::Open(file)->DeleteAll();
       std::string bytes = ReadBytes(file);
       const auto be = [&](size_t at, int n) {
         size_t v = 0;
         for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(bytes[at + i]);
         return v;
       };
       const size_t pageSize = be(16, 2), trunk = be(32, 4);
       ASSERT_GT(trunk, 0u);
       bytes.replace((trunk - 1) * pageSize, pageSize, Garbage(pageSize, 4));
       WriteBytes(file, bytes);
     }},
    {"Directory",
     [](const fs::path& file) {
       fs::create_directories(file / "inner");
       WriteBytes(file / "inner" / "note", "keep me");
     }},
    {"Unreadable",
     [](const fs::path& file) {
       WriteRealStore(file);
       fs::permissions(file, fs::perms::none);
     },
     true},
};

class PrefsDamageTest : public TempDirTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Far from UTC, so a name stamped in local time would be caught.
    const char* tz = std::getenv("TZ");
    m_SavedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "XYZ-5:45", 1);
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

TEST_P(PrefsDamageTest, MovesTheFileAsideIntactAndStartsEmpty) {
  const DamageCase& c = GetParam();
  if (c.needsPermissions && geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reads";
  c.make(m_File);
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path companion = fs::path(m_File) += suffix;
    if (fs::exists(companion)) before[suffix] = Snapshot(companion);
  }
  const std::time_t openedAt = std::time(nullptr);

  auto [store, err] = OpenCapturing(m_File);

  std::vector<fs::path> damaged = DamagedFiles(m_Dir);
  ASSERT_EQ(damaged.size(), 1u) << err;
  const fs::path& moved = damaged[0];
  ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_NE(err.find(m_File.string()), std::string::npos) << err;
  EXPECT_NE(err.find(moved.string()), std::string::npos) << err;

  std::tm stamp{};
  ASSERT_NE(strptime(moved.filename().string().c_str(), "prefs.sqlite3.damaged-%Y%m%d-%H%M%S", &stamp), nullptr);
  EXPECT_LE(std::abs(double(timegm(&stamp) - openedAt)), 60.0) << moved << " is not stamped in UTC";

  // The -shm is only an index that every reader rebuilds, so it need not stay byte-for-byte; the rest must.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path companion = fs::path(moved) += suffix;
    EXPECT_EQ(fs::exists(companion), before.contains(suffix)) << companion;
    if (before.contains(suffix) && suffix != std::string("-shm")) {
      EXPECT_TRUE(Snapshot(companion) == before[suffix]) << companion << " changed";
    }
  }

  EXPECT_EQ(store->Path(), m_File);
  EXPECT_TRUE(store->Entries().empty());
  store->SetInt("fresh", 1);
  store.reset();
  auto reopened = OpenQuietly(m_File);
  EXPECT_EQ(reopened->GetInt("fresh"), 1);
  EXPECT_EQ(DamagedFiles(m_Dir), damaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamageTest, ::testing::ValuesIn(k_DamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PrefsOpenTest : public TempDirTest {};

TEST_F(PrefsOpenTest, RepeatedDamageKeepsEveryDamagedFile) {
  const std::set<std::string> garbage = {Garbage(3000, 10), Garbage(3000, 11), Garbage(3000, 12)};
  for (const std::string& bytes : garbage) {
    WriteBytes(m_File, bytes);
    EXPECT_TRUE(OpenCapturing(m_File).first->Entries().empty());
  }
  std::set<std::string> kept;
  for (const fs::path& file : DamagedFiles(m_Dir)) kept.insert(ReadBytes(file));
  EXPECT_EQ(kept, garbage);
}

TEST_F(PrefsOpenTest, UncreatableFileFallsBackToMemory) {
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

}  // namespace
}  // namespace engine::prefs
