// Arbitrary bytes as a template or scene file: parsed, its nested templates and references resolved, instantiated
// with the game's components in a fresh runtime and run for a few frames, as the program starts its scene. A load
// error is the expected answer to bad data; anything else that escapes, or any crash, is a fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_input.h"
#include "platform/engine/assets.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"

namespace {

// Enough for every Start and the first fixed steps: the level spawner builds the arena, its navigation and physics.
constexpr int k_Frames = 3;

void loadConfig() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(engine::Assets::Root() / "config", ec))
    if (entry.path().extension() == ".json") engine::Assets::LoadAsset(entry.path().string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFolder folder;
  static const bool s_Setup = [] {
    // Nested templates, controllers and clips the input names come from the game's own data.
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Application::SetBatchMode(true);
    engine::Debug::SetLogEnabled(false);
    return true;
  }();
  (void)s_Setup;
  const std::filesystem::path file = folder.Write("input.json", data, size);

  // Every input starts from what a fresh launch sees, so a crash replays from its input alone.
  engine::Assets::ClearCache();
  engine::prefs::PlayerPrefs::UseInMemory();
  engine::Random::InitState(1);
  {
    engine::Runtime runtime;
    try {
      loadConfig();
      engine::LoadScene(file.string());
      runtime.RunFrames(k_Frames);
    } catch (const engine::LoadError& e) {
      fuzz::Rejected(e.what());
    }
  }
  engine::Assets::ClearCache();
  return 0;
}
