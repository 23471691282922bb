#pragma once
// The fade-in of the screens' decline buttons, from the menu tuning.
#include "core/game_config.h"
#include "core/tween_data.h"

namespace QB::Game::UI {

inline TovrinSDKSlim::TweenData NoThanksTweenData() {
  const auto& menus = Data::GameConfig::Current().Menus;
  return TovrinSDKSlim::TweenData(menus.TimeToShowNoThanks, menus.ShowNoThanksDuration, menus.ShowNoThanksEase, 0);
}

}  // namespace QB::Game::UI
