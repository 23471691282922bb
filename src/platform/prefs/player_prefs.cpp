#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"

namespace engine::prefs {

namespace {
// The process's store starts in memory; a runtime that keeps its own opens the file its options name.
struct Slot {
  Slot() : store(PrefsStore::Open({})) {}
  explicit Slot(const RuntimeOptions& options) : store(PrefsStore::Open(options.storeFile)) {}
  std::unique_ptr<PrefsStore> store;
};

std::unique_ptr<PrefsStore>& current() { return Runtime::Shared<Slot>().store; }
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
