// Arbitrary bytes as a tuning asset ({"type": ..., fields}): read and reflected into its class, as the program reads
// config/ at launch. A load error is the expected answer to bad data; anything else is a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "platform/engine/assets.h"
#include "platform/engine/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFolder folder;
  static const bool s_Setup = [] {
    engine::Debug::SetLogEnabled(false);
    return true;
  }();
  (void)s_Setup;
  const std::filesystem::path file = folder.Write("input.json", data, size);
  // Loaded assets are cached by path: each input must be read afresh.
  engine::Assets::ClearCache();
  try {
    engine::Assets::LoadAsset(file.string());
  } catch (const engine::LoadError& e) {
    fuzz::Rejected(e.what());
  }
  engine::Assets::ClearCache();
  return 0;
}
