// Plays Tap Rush headless: a bot taps the target a few times a second until the round ends, then the score and the
// best score are printed. The best score stays in the data folder from one run to the next.
//
//   tap_rush --data-dir DIR [--taps-per-second N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/storage_manager_base.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "tap_rush/tap_rush_manager.h"

namespace {

// The fixed step of game time per frame. Nothing here waits for real time, so a round runs as fast
// as the frames can be computed.
constexpr float k_Frame = 1.f / 60.f;

// Presses and releases at the centre of the button's current rectangle, with a frame after each,
// so one tap uses 2/60 s of the round's time.
void tap(engine::Runtime& i_Runtime, const engine::GameObject& i_Button) {
  const auto* rect = i_Button.GetComponent<engine::canvas::RectTransform>();
  const engine::Vector2 centre = engine::canvas::ScreenRectOf(*rect, nullptr).center();
  engine::canvas::Input::InjectPointerDown(centre);
  i_Runtime.RunFrame(k_Frame);
  engine::canvas::Input::InjectPointerUp(centre);
  i_Runtime.RunFrame(k_Frame);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataDir;
  float tapsPerSecond = 3;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (arg == "--taps-per-second" && i + 1 < argc) {
      // Text that holds no number gives 0 here, which the range check below turns away.
      tapsPerSecond = std::strtof(argv[++i], nullptr);
    } else {
      std::fprintf(stderr, "usage: tap_rush --data-dir DIR [--taps-per-second N]\n");
      return 2;
    }
  }
  // The condition is written as a negated range so that NaN, which fails every comparison, is
  // refused too. Since a tap takes two frames of 1/60 s, more than 30 a second could not fit.
  if (dataDir.empty() || !(tapsPerSecond > 0 && tapsPerSecond <= 30)) {
    std::fprintf(stderr, "tap_rush: --data-dir is required and --taps-per-second must be in (0, 30]\n");
    return 2;
  }
  std::filesystem::create_directories(dataDir);
  // Opened before the scene is made, because the manager reads the best score for the welcome
  // screen when it wakes.
  engine::prefs::PlayerPrefs::Open(dataDir / "prefs.sqlite3");

  engine::Runtime runtime;
  engine::Assets::SetRoot(TAP_RUSH_ASSETS_DIR);
  engine::canvas::Screen::SetResolution(540, 960);
  engine::GameObject* scene = engine::Instantiate(engine::Assets::LoadTemplate("scenes/TapRush.json"));
  runtime.RunFrame(k_Frame);

  TapRush::TapRushManager& game = *TapRush::TapRushManager::Instance();
  // Starts the round through the real button; the loop below runs only if this tap has brought the
  // game to Playing.
  tap(runtime, scene->transform().Find("Welcome/Start")->gameObject());
  // One reference serves the whole round: a hit moves this same object, and tap() looks up its
  // place each time.
  const engine::GameObject& target = scene->transform().Find("Play/Target")->gameObject();
  float sinceTap = 0;
  while (game.State() == TapRush::TapRushManager::eState::Playing) {
    runtime.RunFrame(k_Frame);
    sinceTap += k_Frame;
    if (sinceTap >= 1 / tapsPerSecond) {
      sinceTap = 0;
      tap(runtime, target);
    }
  }
  auto& storage = *TovrinSDKSlim::StorageManagerBase::InstanceAs<TovrinSDKSlim::StorageManagerBase>();
  std::printf("score %d best %d\n", game.Score(), storage.HighScore());
  runtime.DestroyAll();
  // Moves the preferences off the file once the objects that use them are destroyed.
  engine::prefs::PlayerPrefs::UseInMemory();
  return 0;
}
