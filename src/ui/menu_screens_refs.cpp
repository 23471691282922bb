/*
 * On waking, hands itself to the menu manager and indexes the screens below it, inactive ones
 * included; Find then returns null for an unknown name.
 */
#include "ui/menu_screens_refs.h"

#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_screen_base.h"

namespace TovrinSDKSlim::MenuManagerV1 {

void MenuScreensRefs::AddScreen(const std::string& i_Name, MenuScreenBase* i_MenuScreenBase) {
  m_MenuScreenList.try_emplace(i_Name, i_MenuScreenBase);
}

MenuScreenBase* MenuScreensRefs::Find(const std::string& i_Name) const {
  auto it = m_MenuScreenList.find(i_Name);
  return it == m_MenuScreenList.end() ? nullptr : it->second.Get();
}

void MenuScreensRefs::Awake() {
  MenuManagerBase::Instance()->m_MenuScreensRefs = this;
  for (MenuScreenBase* screen : GetComponentsInChildren<MenuScreenBase>(true)) {
    // typeid on the dereferenced pointer gives the derived class, not MenuScreenBase. A class
    // without a registry entry is passed over.
    const engine::TypeEntry* entry = engine::TypeRegistry::Find(std::type_index(typeid(*screen)));
    if (entry) AddScreen(entry->shortName, screen);
  }
}

}  // namespace TovrinSDKSlim::MenuManagerV1

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MenuManagerV1::MenuScreensRefs);
