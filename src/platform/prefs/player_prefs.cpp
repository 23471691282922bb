#include "platform/prefs/prefs_store.h"

namespace engine::prefs {

namespace {
std::unique_ptr<PrefsStore>& current() {
  static std::unique_ptr<PrefsStore> s_Store = PrefsStore::Open({});
  return s_Store;
}
}  // namespace

void PlayerPrefs::Open(const std::filesystem::path& file) {
  // Closed first, so that reopening a damaged file can move it aside without our own handle still on it.
  current().reset();
  current() = PrefsStore::Open(file);
}

void PlayerPrefs::UseInMemory() {
  Open({});
}

PrefsStore& PlayerPrefs::Store() {
  return *current();
}

}  // namespace engine::prefs
