// When the machine rather than the file is at fault (a full disk, a read-only medium, permissions, another
// process's lock, games starting together) the file is never moved aside and no readable row is lost.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>

#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::DamagedFiles;
using testing_support::GameRows;
using testing_support::ReadBytes;
using testing_support::Sql;
using testing_support::TempDirTest;
using testing_support::WriteBytes;
using testing_support::WriteRows;

// The rows are compared in order, so `Entries()` must list them as `GameRows()` does. ASSERT_EQ
// leaves just this helper when the counts differ, which keeps the indexing below in range; the
// calling test carries on.
void ExpectGameRows(const PrefsStore& store) {
  const std::vector<Entry> want = GameRows(), have = store.Entries();
  ASSERT_EQ(have.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(have[i].key, want[i].key);
    EXPECT_EQ(have[i].intValue, want[i].intValue) << want[i].key;
    EXPECT_EQ(have[i].floatValue, want[i].floatValue) << want[i].key;
    EXPECT_EQ(have[i].stringValue, want[i].stringValue) << want[i].key;
  }
}

// A small tmpfs of its own, so that the disk can be filled and made read-only.
class PrefsSmallDiskTest : public TempDirTest {
 protected:
  // Once the mount succeeds, `m_File` is redirected into it, so the tests below work on the small
  // disk instead of the folder the base class set up.
  void SetUp() override {
    TempDirTest::SetUp();
    m_Disk = m_Dir / "disk";
    fs::create_directories(m_Disk);
    if (::mount("tmpfs", m_Disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "; needs root or CAP_SYS_ADMIN)";
    }
    // Set after the mount has succeeded, because a skipped SetUp has nothing for TearDown to
    // unmount.
    m_Mounted = true;
    m_File = m_Disk / "prefs.sqlite3";
  }
  void TearDown() override {
    // Has to come before the base TearDown, in reverse order of SetUp. MNT_DETACH takes the mount
    // out of the tree even if something on it is still open.
    if (m_Mounted) ::umount2(m_Disk.c_str(), MNT_DETACH);
    TempDirTest::TearDown();
  }
  // Writes until the disk refuses: no byte left.
  void Fill() {
    int fd = ::open((m_Disk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'f');
    // Chunks of 4096 bytes do the bulk. The errno check stands directly behind the loop, before
    // another call can change it, and the single bytes then use up whatever a whole chunk did not
    // fit into.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    while (::write(fd, chunk.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // A remount ignores source and type, hence the null pointers. Pass MS_RDONLY to lock the disk
  // and 0 to make it writable again. Going read-only fails while a file on the disk is open for
  // writing.
  bool Remount(unsigned long flags) {
    return ::mount(nullptr, m_Disk.c_str(), nullptr, MS_REMOUNT | flags, "size=1m") == 0;
  }
  fs::path m_Disk;
  bool m_Mounted = false;
};

TEST_F(PrefsSmallDiskTest, AFullDiskLeavesTheFileAndItsRowsForLater) {
  WriteRows(m_File, GameRows());
  Fill();
  // Taken once the disk is full, so the comparison after the store has closed covers opening,
  // reading, the refused save and closing.
  const std::string before = ReadBytes(m_File);
  {
    auto [store, err] = OpenCapturing(m_File);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("left it as it is"), std::string::npos) << err;
    ExpectGameRows(*store);
    // An empty path marks a store without a file behind it: the rows were read, but the 260 set
    // next lives in memory alone.
    EXPECT_TRUE(store->Path().empty());
    store->SetInt("CoinsAmount", 260);
    EXPECT_EQ(store->GetInt("CoinsAmount"), 260);
  }
  EXPECT_EQ(ReadBytes(m_File), before);
  EXPECT_TRUE(DamagedFiles(m_Disk).empty());

  fs::remove(m_Disk / "filler");
  // With room again the same file opens without complaint and shows its original rows, not the 260
  // from the earlier session.
  auto store = OpenQuietly(m_File);
  ExpectGameRows(*store);
}

// The disk fills during the session: a grouped write is refused whole and undone, and the next one that fits works.
TEST_F(PrefsSmallDiskTest, AGroupedWriteTheFullDiskRefusesIsUndone) {
  WriteRows(m_File, GameRows());
  auto store = OpenQuietly(m_File);
  Fill();
  ::testing::internal::CaptureStderr();
  // Starts as true so that the check below can pass only if `Commit()` really returned false.
  bool committed = true;
  {
    // The inner scope ends the transaction before stderr is collected, so the single line allowed
    // below covers both the commit and the destructor.
    PrefsStore::Transaction award(*store);
    store->SetInt("CoinsAmount", 300);
    store->SetInt("HighScoreLevel", 5);
    // The two small integers might fit into space the file already has; 200000 more bytes cannot
    // on a full disk, so the group as a whole has to fail.
    store->SetString("Big", std::string(200000, 'b'));
    committed = award.Commit();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(committed);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  ExpectGameRows(*store);

  fs::remove(m_Disk / "filler");
  {
    PrefsStore::Transaction award(*store);
    store->SetInt("CoinsAmount", 300);
    EXPECT_TRUE(award.Commit());
  }
  // Closes the store first, so that the 300 is read back from the file and not from this store's
  // memory.
  store.reset();
  EXPECT_EQ(OpenQuietly(m_File)->GetInt("CoinsAmount"), 300);
}

TEST_F(PrefsSmallDiskTest, AReadOnlyDiskLeavesTheFileAndItsRows) {
  WriteRows(m_File, GameRows());
  ASSERT_TRUE(Remount(MS_RDONLY)) << std::strerror(errno);
  {
    auto [store, err] = OpenCapturing(m_File);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("left it as it is"), std::string::npos) << err;
    ExpectGameRows(*store);
  }
  // The block above has closed its store by now. The disk must be writable again before the last
  // line opens the file as a normal session would.
  ASSERT_TRUE(Remount(0)) << std::strerror(errno);
  EXPECT_TRUE(DamagedFiles(m_Disk).empty());
  ExpectGameRows(*OpenQuietly(m_File));
}

// Runs `body` in a child process as an ordinary user (as this process itself when it is not root) and returns the
// child's report, or nothing when no ordinary user can be had.
std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& body) {
  // Without root there is no user to switch to and none is needed: the body runs right here, with
  // no fork and no pipe.
  if (::geteuid() != 0) return body();
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 3 is kept for this failure and becomes `nullopt` in the parent, so the caller can skip
    // instead of fail.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    std::string report = body();
    if (::write(fds[1], report.data(), report.size()) != ssize_t(report.size())) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  // Reads to end of file before waiting for the child. The other way round, a report larger than
  // the pipe's buffer would block the child in write and the parent in waitpid.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return report;
}

class PrefsPermissionTest : public TempDirTest {};

TEST_F(PrefsPermissionTest, FilesAnOrdinaryUserCannotWriteOrReadAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    fs::perms file, folder;
    // How many entries the opened store should hold: zero if the file cannot even be read.
    size_t rows;
  };
  // In the last case the file itself is writable, but SQLite creates its journal next to the
  // database, so a folder that refuses new files is enough to prevent saving.
  const Case k_Cases[] = {
      {"read-only file", fs::perms(0444), fs::perms(0777), GameRows().size()},
      {"unreadable file", fs::perms(0000), fs::perms(0777), 0},
      {"read-only folder", fs::perms(0666), fs::perms(0555), GameRows().size()},
  };
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = m_Dir / "data";
    const fs::path file = folder / "prefs.sqlite3";
    // Lets the ordinary user pass through the temporary folder to reach `data`.
    fs::permissions(m_Dir, fs::perms(0755));
    WriteRows(file, GameRows());
    const std::string before = ReadBytes(file);
    fs::permissions(file, c.file);
    fs::permissions(folder, c.folder);
    // The report has the form "<entries> <memory or file> <stderr>". Stderr is captured inside the
    // body because in the forked case the message is written by the child.
    std::optional<std::string> report = AsOrdinaryUser([&] {
      ::testing::internal::CaptureStderr();
      auto store = PrefsStore::Open(file);
      std::string err = ::testing::internal::GetCapturedStderr();
      return std::to_string(store->Entries().size()) + " " + (store->Path().empty() ? "memory" : "file") + " " + err;
    });
    // Comes before the possible skip, so that the folder can be emptied again whichever way the
    // test ends.
    fs::permissions(folder, fs::perms(0777));
    if (!report) GTEST_SKIP() << "no ordinary user to switch to";
    // The tail of the expected text is cut from the report itself, so this line checks the count,
    // the word "memory" and that the message starts with "prefs:". The unreadable file, for
    // instance, must give "0 memory prefs:...".
    EXPECT_EQ(*report, std::to_string(c.rows) + " memory " + report->substr(report->find("prefs:")));
    EXPECT_NE(report->find("left it as it is"), std::string::npos) << *report;
    EXPECT_EQ(std::count(report->begin(), report->end(), '\n'), 1) << *report;
    EXPECT_TRUE(DamagedFiles(folder).empty());
    EXPECT_EQ(ReadBytes(file), before);
    fs::permissions(file, fs::perms(0666));
    ExpectGameRows(*OpenQuietly(file));
    // The next case writes its rows into a new folder with fresh permissions.
    fs::remove_all(folder);
  }
}

// A child process that opens the file with SQLite, runs `sql` and holds on until told to go.
class Holder {
 public:
  // Returns once the child has run `sql`: the child sends one byte through `ready` and then blocks
  // on `go`. Each side closes the pipe ends it does not use; if the child kept its own write end
  // of `go`, it would never see the end of file that releases it.
  Holder(const fs::path& file, const char* sql) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    m_Pid = ::fork();
    if (m_Pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      sqlite3* db = nullptr;
      if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) _exit(2);
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
      char c = 1;
      if (::write(ready[1], &c, 1) != 1) _exit(3);
      while (::read(go[0], &c, 1) > 0) {
      }
      // Ends the transaction of a "BEGIN IMMEDIATE" holder. After a plain SELECT none is open, and
      // the error that gives is ignored.
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    m_Go = go[1];
  }
  // Lets go of the file and waits for the child to end.
  void Release() {
    // Makes a second call do nothing, so the destructor may follow an explicit `Release()`.
    if (m_Go < 0) return;
    ::close(m_Go);
    m_Go = -1;
    int status = 0;
    ::waitpid(m_Pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ~Holder() { Release(); }

 private:
  pid_t m_Pid = -1;
  int m_Go = -1;
};

class PrefsSharingTest : public TempDirTest {};

TEST_F(PrefsSharingTest, AnotherProcessWriteLockMovesNothingAndSavesCatchUp) {
  WriteRows(m_File, GameRows());
  // BEGIN IMMEDIATE takes the write lock at once without changing anything, and other connections
  // can still read. That is why the open below is quiet and finds all rows.
  Holder holder(m_File, "BEGIN IMMEDIATE");
  auto store = OpenQuietly(m_File);
  ExpectGameRows(*store);

  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  store->SetInt("CoinsAmount", 300);
  // The duration is recorded for the test report; no limit is checked.
  RecordProperty(
      "lockedSaveMicroseconds",
      std::to_string(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()));
  store->SetInt("TotalGameWins", 4);
  bool committed = false;
  {
    PrefsStore::Transaction award(*store);
    store->SetInt("HighScoreLevel", 5);
    committed = award.Commit();
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(committed) << "the writes stand, waiting for the lock";
  // Two single writes and one group met the lock, yet the warning may appear just once.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("locked by another process"), std::string::npos) << err;
  EXPECT_EQ(store->GetInt("CoinsAmount"), 300);
  EXPECT_EQ(store->GetInt("HighScoreLevel"), 5);

  holder.Release();
  ::testing::internal::CaptureStderr();
  // Nothing saves the waiting changes at the moment the lock goes; this next write carries them
  // along.
  store->SetInt("Vibration", 1);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("saved the changes that waited"), std::string::npos) << err;
  // Read by another connection while the store is still open: the waiting changes are in the file now.
  Sql(m_File, "SELECT 1");
  auto other = PrefsStore::Read(m_File);
  EXPECT_EQ(other.error, "");
  // A key missing from the file reads as 0 here, which differs from each of the four expected
  // values.
  std::map<std::string, int> ints;
  for (const Entry& e : other.entries) ints[e.key] = e.intValue;
  EXPECT_EQ(ints["CoinsAmount"], 300);
  EXPECT_EQ(ints["TotalGameWins"], 4);
  EXPECT_EQ(ints["HighScoreLevel"], 5);
  EXPECT_EQ(ints["Vibration"], 1);
  store.reset();
  EXPECT_TRUE(DamagedFiles(m_Dir).empty());
}

// Changes still waiting when the store closes get their last chance then.
TEST_F(PrefsSharingTest, ChangesWaitingAtCloseAreWrittenOnceTheLockIsGone) {
  WriteRows(m_File, GameRows());
  {
    auto store = OpenQuietly(m_File);
    // Declared after the store and so destroyed before it: the lock is gone by the time the store
    // closes and makes its last attempt.
    Holder holder(m_File, "BEGIN IMMEDIATE");
    ::testing::internal::CaptureStderr();
    store->SetInt("CoinsAmount", 400);
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(OpenQuietly(m_File)->GetInt("CoinsAmount"), 400);
}

// Damage in a file another process has open is not moved from under it; once alone, it is.
TEST_F(PrefsSharingTest, ADamagedFileInUseElsewhereIsNotMoved) {
  {
    auto store = PrefsStore::Open(m_File);
    // About 80 kB of values, spread over many pages. A block of 4096 bytes has room for at most 20
    // values of 200 bytes, so losing one should leave well over the 300 rows asked for below.
    for (int i = 0; i < 400; ++i) store->SetString("key-" + std::to_string(i), std::string(200, 'k'));
  }
  // One leaf in the middle: the rows of the others can still be read.
  std::string bytes = ReadBytes(m_File);
  // Dividing and multiplying by 4096 rounds the middle down to a block boundary: for 100000 bytes,
  // 50000 / 4096 is 12 and the garbage starts at 49152. The file keeps its length.
  bytes.replace(bytes.size() / 2 / 4096 * 4096, 4096, testing_support::Garbage(4096, 3));
  WriteBytes(m_File, bytes);
  {
    // A finished SELECT holds no write lock; the open connection alone must be enough to keep the
    // file in place.
    Holder holder(m_File, "SELECT count(*) FROM sqlite_master");
    auto [store, err] = OpenCapturing(m_File);
    EXPECT_NE(err.find("another process has it open"), std::string::npos) << err;
    EXPECT_NE(err.find("left it as it is"), std::string::npos) << err;
    EXPECT_GT(store->Entries().size(), 300u);
    EXPECT_TRUE(DamagedFiles(m_Dir).empty());
  }
  // The holder has ended with the block above, so this open may move the damaged file aside and
  // still has to rescue the readable rows.
  auto [store, err] = OpenCapturing(m_File);
  EXPECT_EQ(DamagedFiles(m_Dir).size(), 1u) << err;
  EXPECT_GT(store->Entries().size(), 300u);
}

TEST_F(PrefsSharingTest, GamesStartingTogetherOnAnEmptyFolderRenameNothing) {
  constexpr int k_Rounds = 10, k_Games = 6;
  for (int round = 0; round < k_Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The folder does not exist yet, so the children also compete to create it, along with the
    // database.
    const fs::path folder = m_Dir / ("round-" + std::to_string(round));
    const fs::path file = folder / "prefs.sqlite3";
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> games;
    for (int g = 0; g < k_Games; ++g) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(start[1]);
        char c;
        // The starting gate: each child blocks here until the last write end of the pipe is
        // closed, its own copy above and the parent's after the final fork.
        while (::read(start[0], &c, 1) > 0) {
        }
        auto store = PrefsStore::Open(file);
        // A store that fell back to memory has an empty path; the exit code reports that to the
        // parent.
        if (store->Path() != file) _exit(1);
        store->SetInt("game-" + std::to_string(g), g);
        // `_exit` runs no destructors, so the store has to be closed by hand.
        store.reset();
        _exit(0);
      }
      games.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // all at once
    for (pid_t pid : games) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game did not get the file: " << status;
    }
    EXPECT_TRUE(DamagedFiles(folder).empty());
    auto store = OpenQuietly(file);
    // The default of -1 tells a lost row from the stored value 0 of "game-0".
    for (int g = 0; g < k_Games; ++g) EXPECT_EQ(store->GetInt("game-" + std::to_string(g), -1), g);
  }
}

}  // namespace
}  // namespace engine::prefs
