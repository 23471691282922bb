#pragma once
// Screens find their parts by object name anywhere below them, inactive ones included, so a layout may nest them.
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace TovrinSDKSlim::UI::Screens {

// Depth first, in hierarchy order; the root itself is not a candidate.
inline engine::GameObject* FindByName(const engine::Transform& i_Root, std::string_view i_Name) {
  for (int i = 0; i < i_Root.childCount(); ++i) {
    engine::Transform* child = i_Root.GetChild(i);
    if (child->gameObject().name() == i_Name) return &child->gameObject();
    if (engine::GameObject* found = FindByName(*child, i_Name)) return found;
  }
  return nullptr;
}

template <class T>
T* FindComponentByName(const engine::Transform& i_Root, std::string_view i_Name) {
  engine::GameObject* go = FindByName(i_Root, i_Name);
  return go ? go->GetComponent<T>() : nullptr;
}

}  // namespace TovrinSDKSlim::UI::Screens
