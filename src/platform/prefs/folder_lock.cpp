#include "platform/prefs/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::prefs {

std::unique_ptr<FolderLock> FolderLock::Acquire(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = folder / k_FileName;
  // O_CLOEXEC: a program the game starts (a browser for a link) must not inherit and outlive the lock.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot lock the data folder " + folder.string() + " (" + std::strerror(errno) + ")";
    return nullptr;
  }
  // flock, not fcntl locks: those belong to the process and vanish when any descriptor of the file closes.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? "another game is running on the data folder " + folder.string() +
                                     "; close it first, or give this one its own --data-dir"
                               : "cannot lock the data folder " + folder.string() + " (" + std::strerror(err) + ")";
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
  ::close(m_Fd);
}

}  // namespace engine::prefs
