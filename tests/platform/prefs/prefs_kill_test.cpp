#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirTest;

std::string KeyFor(int32_t i) {
  return "key-" + std::to_string(i);
}

// Cycles through the three types so each one's write path is cut short at some point.
void WriteValueFor(PrefsStore& store, int32_t i) {
  switch (i % 3) {
    case 0:
      store.SetInt(KeyFor(i), i * 7);
      break;
    case 1:
      store.SetFloat(KeyFor(i), float(i) + 0.5f);
      break;
    default:
      store.SetString(KeyFor(i), std::string(size_t(i % 300), 'v') + std::to_string(i));
      break;
  }
}

bool HoldsValueFor(const PrefsStore& store, int32_t i) {
  switch (i % 3) {
    case 0:
      return store.GetInt(KeyFor(i), -1) == i * 7;
    case 1:
      return store.GetFloat(KeyFor(i), -1.f) == float(i) + 0.5f;
    default:
      return store.GetString(KeyFor(i)) == std::string(size_t(i % 300), 'v') + std::to_string(i);
  }
}

// Child: writes from `first` on, forever, and reports each index on the pipe once both its writes have returned.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int32_t first, int reportFd) {
  auto store = PrefsStore::Open(file);
  if (store->Path() != file) _exit(2);
  for (int32_t i = first;; ++i) {
    WriteValueFor(*store, i);
    store->SetInt("last", i);
    if (write(reportFd, &i, sizeof i) != ssize_t(sizeof i)) _exit(3);
  }
}

// Runs a writer child, kills it once `reportsBeforeKill` writes were reported, and returns the last reported index.
int32_t KillWriterMidway(const fs::path& file, int32_t first, int reportsBeforeKill) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    WriteUntilKilled(file, first, fds[1]);
  }
  close(fds[1]);
  int32_t last = first - 1, reported = 0;
  bool killed = false;
  for (;;) {
    pollfd waitFor{fds[0], POLLIN, 0};
    if (poll(&waitFor, 1, 30000) != 1) break;
    int32_t index;
    if (read(fds[0], &index, sizeof index) != ssize_t(sizeof index)) break;
    EXPECT_EQ(index, last + 1);
    last = index;
    // Reports already in the pipe are still read after the kill: those writes returned too.
    if (++reported == reportsBeforeKill && !killed) killed = kill(pid, SIGKILL) == 0;
  }
  close(fds[0]);
  if (!killed) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(killed) << "the writer stopped after " << reported << " reports";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  return last;
}

class PrefsKillTest : public TempDirTest {};

TEST_F(PrefsKillTest, EveryReportedWriteSurvivesSigkill) {
  int32_t next = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t last = KillWriterMidway(m_File, next, 150 + 37 * round);
    ASSERT_GE(last, next);

    auto store = OpenQuietly(m_File);
    for (int32_t i = 0; i <= last; ++i) ASSERT_TRUE(HoldsValueFor(*store, i)) << KeyFor(i);
    EXPECT_GE(store->GetInt("last"), last);
    // At most the one write in flight at the kill may have landed beyond the last report, and "last" itself.
    const size_t entries = store->Entries().size();
    EXPECT_TRUE(entries == size_t(last) + 2 || entries == size_t(last) + 3) << entries;
    next = last + 1;
  }
  for (const auto& item : fs::directory_iterator(m_Dir)) {
    EXPECT_EQ(item.path().filename().string().find(".damaged-"), std::string::npos) << item.path();
  }
}

}  // namespace
}  // namespace engine::prefs
