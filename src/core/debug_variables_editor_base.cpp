/*
 * Combines the stored debug flags with the build type and spawns the debug objects whose switches
 * come out on.
 */
#include "core/debug_variables_editor_base.h"

#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

namespace TovrinSDKSlim {

bool DebugVariablesEditorBase::DebugMode() const {
  return engine::Application::isDebugBuild() && m_DebugMode;
}

// Nothing remembers what was spawned, so each call creates a new set. The switches already include
// DebugMode, and an empty template is skipped.
void DebugVariablesEditorBase::CreateDebugObjects() const {
  if (ShowFPSCounter() && FPSCounterTemplate) engine::Instantiate(FPSCounterTemplate);
  if (ShowGameLoopButtons() && GameLoopButtonsTemplate) engine::Instantiate(GameLoopButtonsTemplate);
}

void DebugVariablesEditorBase::Reflect(engine::Reflector& r) {
  // The raw flags are exposed here, not the results gated by the build.
  r.Field("m_DebugMode", m_DebugMode);
  r.Field("m_GodMode", m_GodMode);
  r.Field("m_EmulateLowFPS", m_EmulateLowFPS);
  r.Field("LowFPSValues", LowFPSValues);
  r.Field("IphoneXDiagramTemplate", IphoneXDiagramTemplate);
  r.Field("m_ShowFPSCounter", m_ShowFPSCounter);
  r.Field("FPSCounterTemplate", FPSCounterTemplate);
  r.Field("m_ShowGameLoopButtons", m_ShowGameLoopButtons);
  r.Field("GameLoopButtonsTemplate", GameLoopButtonsTemplate);
}

}  // namespace TovrinSDKSlim
