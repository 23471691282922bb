/*
 * Copies the SDK's identifiers, appends the game's own and hands out the same static list on each
 * call.
 */
#include "core/tween_ids.h"

namespace QB::Game::Managers {

const std::vector<int>& TweenIds::ExclusionList() {
  static const std::vector<int> s_ExclusionList = [] {
    std::vector<int> list = BaseExclusionList();
    list.push_back(Example);
    return list;
  }();
  return s_ExclusionList;
}

}  // namespace QB::Game::Managers
