// Cost of the preference store on a real file: a durable write (one WAL commit with a full sync), a read (served from
// memory), and opening a store of 10,000 keys (quick check plus loading every row). One benchmark iteration is one
// operation, so "Time" is the per-operation figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;
using engine::prefs::PrefsStore;

// Serves as both the key count and the fixed iteration count of the per-operation benchmarks, so a
// run of 10,000 iterations touches each key once.
constexpr int k_Keys = 10000;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // that ends in them.
    std::string pattern = (fs::temp_directory_path() / "bench-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    m_Dir = pattern;
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal through ec instead of throwing, which would
    // end the program from a destructor.
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }
  fs::path File() const { return m_Dir / "prefs.sqlite3"; }

 private:
  fs::path m_Dir;
};

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < k_Keys; ++i) keys.push_back("level." + std::to_string(i) + ".best");
  return keys;
}

void FillStore(const fs::path& file, const std::vector<std::string>& keys) {
  auto store = PrefsStore::Open(file);
  for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], int(i));
}

void BM_SetInt(benchmark::State& state) {
  // Declared before the store, so it is destroyed after it and the folder is removed last.
  TempFolder folder;
  const std::vector<std::string> keys = Keys();
  auto store = PrefsStore::Open(folder.File());
  size_t i = 0;
  for (auto _ : state) {
    // The store starts on a new path, so with k_Keys iterations each write adds a key and none
    // overwrites one; the modulo would wrap i = 10000 back to key 0.
    store->SetInt(keys[i % keys.size()], int(i));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetInt)->Iterations(k_Keys)->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> keys = Keys();
  const std::string value(64, 's');
  auto store = PrefsStore::Open(folder.File());
  size_t i = 0;
  for (auto _ : state) store->SetString(keys[i++ % keys.size()], value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetString)->Iterations(k_Keys)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  TempFolder folder;
  const std::vector<std::string> keys = Keys();
  FillStore(folder.File(), keys);
  auto store = PrefsStore::Open(folder.File());
  size_t i = 0;
  // FillStore put i under key i, so stored values run from 0 to 9999 and never equal the -1 passed
  // here.
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(keys[i++ % keys.size()], -1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt)->Iterations(k_Keys)->Unit(benchmark::kNanosecond);

void BM_Open10kKeys(benchmark::State& state) {
  TempFolder folder;
  FillStore(folder.File(), Keys());
  // The result is a temporary destroyed within the iteration, so the time covers letting go of the
  // store as well as opening it.
  for (auto _ : state) benchmark::DoNotOptimize(PrefsStore::Open(folder.File()));
}
BENCHMARK(BM_Open10kKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
