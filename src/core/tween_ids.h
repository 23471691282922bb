#pragma once
#include <vector>

#include "core/tween_ids_base.h"

namespace QB::Game::Managers {

class TweenIds : public TovrinSDKSlim::TweenIdsBase {
 public:
  static constexpr int Example = 1;

  // The SDK's list followed by the game's, built on first use and kept for the process.
  static const std::vector<int>& ExclusionList();
};

}  // namespace QB::Game::Managers
