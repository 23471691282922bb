#pragma once
// Opens and closes screens by their class name ("Screen_Welcome") and answers which are open. Screens live below
// one registry (MenuScreensRefs), which hands itself to the manager when it wakes.
//
// Until the scene holds a registry, every name counts as a screen that opens and closes at once, so IsScreenOpened
// already answers as the game manager needs; once a registry is there, only its screens open.
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim::MenuManagerV1 {

class MenuScreenBase;
class MenuScreensRefs;

class MenuManagerBase : public Singleton<MenuManagerBase> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::MenuManager)
 public:
  engine::Ref<MenuScreensRefs> m_MenuScreensRefs;
  // Object names of the screens whose opening has finished and whose closing has not; opened twice, listed twice.
  std::vector<std::string> OpenedScreens;

  void OpenMenuScreen(std::string_view i_MenuScreen);
  void CloseMenuScreen(std::string_view i_MenuScreen);
  void CloseAll();
  bool IsScreenOpened(std::string_view i_MenuScreen) const;
  template <class T>
  T* GetMenuScreen() const {
    return dynamic_cast<T*>(findScreen(shortNameOf(std::type_index(typeid(T)))));
  }

  // Sent by every screen during its transitions.
  virtual void OnMenu_ScreenOpenStart(MenuScreenBase* i_Screen) {}
  virtual void OnMenu_ScreenOpenEnd(MenuScreenBase* i_Screen);
  virtual void OnMenu_ScreenCloseStart(MenuScreenBase* i_Screen) {}
  virtual void OnMenu_ScreenCloseEnd(MenuScreenBase* i_Screen);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnCoreLoop_Reset();

 private:
  MenuScreenBase* findScreen(const std::string& i_Name) const;
  static std::string shortNameOf(std::type_index i_Type);

  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::MenuManagerV1
