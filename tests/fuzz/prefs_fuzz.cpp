// Arbitrary bytes as the preference file: opened, read, written once and reopened, as a launch, a save and the next
// launch do. Beyond not crashing, the store must keep its word: a write it acknowledged, and every value it read from
// the file, are there after the reopen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/prefs/prefs_store.h"

namespace {

using engine::prefs::Entry;
using engine::prefs::PrefsStore;
using engine::prefs::ValueType;

constexpr const char* k_WrittenKey = "CoinsAmount";
constexpr int k_Written = 777;

bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool sameValue(const Entry& a, const Entry& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case ValueType::Int: return a.intValue == b.intValue;
    case ValueType::Float: return sameFloat(a.floatValue, b.floatValue);
    case ValueType::String: return a.stringValue == b.stringValue;
  }
  return false;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_prefs: %s\n", what.c_str());
  std::abort();
}

// Every getter on every key, as the game's storage reads its counters: the listed type reads its value, the others
// their default.
void readAll(const PrefsStore& store, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    bool ok = store.HasKey(e.key);
    ok = ok && store.GetInt(e.key, -1) == (e.type == ValueType::Int ? e.intValue : -1);
    ok = ok && sameFloat(store.GetFloat(e.key, -1), e.type == ValueType::Float ? e.floatValue : -1);
    ok = ok && store.GetString(e.key, "-") == (e.type == ValueType::String ? e.stringValue : "-");
    if (!ok) fail("the getters disagree with the listing for key \"" + e.key + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFolder folder;
  const std::filesystem::path file = folder.Write("prefs.sqlite3", data, size);

  std::vector<Entry> before;
  bool acknowledged = false;
  bool onDisk = false;
  {
    std::unique_ptr<PrefsStore> store = PrefsStore::Open(file);
    before = store->Entries();
    readAll(*store, before);
    store->SetInt(k_WrittenKey, k_Written);
    // A save that fails leaves the key as it was; only what reads back was promised.
    acknowledged = store->GetInt(k_WrittenKey, -1) == k_Written;
    onDisk = !store->Path().empty();
  }
  if (!onDisk) return 0;  // a store in memory promises nothing beyond the session

  std::unique_ptr<PrefsStore> again = PrefsStore::Open(file);
  std::vector<Entry> after = again->Entries();
  readAll(*again, after);
  if (acknowledged && again->GetInt(k_WrittenKey, -1) != k_Written) fail("an acknowledged write was lost on reopen");
  for (const Entry& e : before) {
    if (e.key == k_WrittenKey) continue;
    bool kept = false;
    for (const Entry& a : after) kept = kept || (a.key == e.key && sameValue(a, e));
    if (!kept) fail("a value read at the first opening was gone at the second: " + e.key);
  }
  return 0;
}
