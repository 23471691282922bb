#pragma once
// One game per data folder: an advisory lock on a file in the folder, held for as long as the object lives and
// released by the system when the process ends however it ends, so a crash never leaves the folder locked.
#include <filesystem>
#include <memory>
#include <string>

namespace engine::prefs {

class FolderLock {
 public:
  // The lock of `folder` (created if missing), or null with `error` set to one line for the player: another
  // process holds it, or the lock file cannot be made.
  static std::unique_ptr<FolderLock> Acquire(const std::filesystem::path& folder, std::string& error);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // The lock file's name inside the folder.
  static constexpr const char* k_FileName = "instance.lock";

 private:
  explicit FolderLock(int fd) : m_Fd(fd) {}
  int m_Fd;
};

}  // namespace engine::prefs
