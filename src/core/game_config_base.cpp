/*
 * Gives SDK code a configuration whether or not a game supplies one: it calls the function
 * pointers stored by SetSource and otherwise falls back to a local object holding the defaults.
 */
#include "core/game_config_base.h"

namespace TovrinSDKSlim {

namespace {
// What a game without a configuration class of its own reads: every section at its SDK defaults.
class DefaultGameConfig final : public GameConfigBase {
 public:
  DebugVariablesEditorBase& DebugBase() override { return m_Debug; }
  const InputVariablesEditorBase& InputBase() const override { return m_Input; }
  const HUDVariablesEditorBase& HUDBase() const override { return m_HUD; }
  const FadeData& FadeBase() const override { return m_Fade; }

 private:
  DebugVariablesEditorBase m_Debug;
  InputVariablesEditorBase m_Input;
  HUDVariablesEditorBase m_HUD;
  FadeData m_Fade;
};
}  // namespace

// DefaultGameConfig does not override this, so it shares these defaults too.
const MenuVariablesEditorBase& GameConfigBase::MenusBase() const {
  static const MenuVariablesEditorBase s_Defaults;
  return s_Defaults;
}

GameConfigBase& GameConfigBase::CurrentBase() {
  if (s_CurrentSource) return s_CurrentSource();
  static DefaultGameConfig s_Defaults;
  return s_Defaults;
}

GameConfigBase* GameConfigBase::ShippedBase() {
  // Null has two causes: no source was registered, or the source found no asset.
  return s_ShippedSource ? s_ShippedSource() : nullptr;
}

bool GameConfigBase::SetSource(GameConfigBase* (*i_Shipped)(), GameConfigBase& (*i_Current)()) {
  s_ShippedSource = i_Shipped;
  s_CurrentSource = i_Current;
  // The result carries no information; it lets a namespace-scope constant make the call.
  return true;
}

}  // namespace TovrinSDKSlim
