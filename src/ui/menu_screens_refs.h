#pragma once
// The screen registry: the common ancestor of every screen, indexing them by the short name of their class
// ("Screen_Welcome"). Filled once, when it wakes; screens added later are not registered.
#include <map>
#include <string>

#include "core/execution_order_base.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim::MenuManagerV1 {

class MenuScreenBase;

class MenuScreensRefs : public engine::Component {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::MenuScreenRef)
 public:
  // Adds the pair unless the name is already there: of two screens of one class the first found stays.
  void AddScreen(const std::string& i_Name, MenuScreenBase* i_MenuScreenBase);
  MenuScreenBase* Find(const std::string& i_Name) const;
  const std::map<std::string, engine::Ref<MenuScreenBase>>& MenuScreenList() const { return m_MenuScreenList; }

 protected:
  void Awake() override;

 private:
  std::map<std::string, engine::Ref<MenuScreenBase>> m_MenuScreenList;
};

}  // namespace TovrinSDKSlim::MenuManagerV1
