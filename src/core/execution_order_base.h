#pragma once
// Wake and frame order of the SDK's managers: storage first, so that its launch counter is current when analytics and
// ads read it; analytics before ads; ads before the game manager; the game manager before menus and sound; the
// camera behaviour after every default (0) component. Classes hand their value to ENGINE_EXECUTION_ORDER.
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

using ExecutionOrderAttribute = engine::ExecutionOrderAttribute;

class eExecutionOrderBase {
 public:
  static constexpr int StorageManager = -300;
  static constexpr int AnalyticsManager = -200;
  static constexpr int AdsManager = -80;
  static constexpr int InputManager = -75;
  static constexpr int GameManager = -70;
  static constexpr int LevelManager = -65;
  static constexpr int MenuManager = -60;
  static constexpr int MenuScreenRef = -55;
  static constexpr int SoundManager = -50;
  static constexpr int Animator = -10;
  static constexpr int CameraBehaviour = 100;
};

}  // namespace TovrinSDKSlim
