#pragma once
// Debug switches of the configuration (GameConfig.Debug). Every derived switch needs a debug build and the master
// flag, so a release build shows no debug feature whatever the asset holds.
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class DebugVariablesEditorBase {
 public:
  virtual ~DebugVariablesEditorBase() = default;

  bool DebugMode() const;
  bool GodMode() const { return DebugMode() && m_GodMode; }
  bool EmulateLowFPS() const { return DebugMode() && m_EmulateLowFPS; }
  bool ShowFPSCounter() const { return DebugMode() && m_ShowFPSCounter; }
  bool ShowGameLoopButtons() const { return DebugMode() && m_ShowGameLoopButtons; }
  void SetShowGameLoopButtons(bool i_Value) { m_ShowGameLoopButtons = i_Value; }

  // The frame-rate counter and the game-loop buttons, each when its switch is on, at the scene root.
  void CreateDebugObjects() const;

  engine::Vector2Int LowFPSValues{15, 30};  // frame-rate range of the low-frame-rate emulation
  engine::TemplateRef IphoneXDiagramTemplate;
  engine::TemplateRef FPSCounterTemplate;
  engine::TemplateRef GameLoopButtonsTemplate;

  virtual void Reflect(engine::Reflector& r);

 protected:
  bool m_DebugMode = false;
  bool m_GodMode = false;  // reserved; nothing reads it
  bool m_EmulateLowFPS = false;
  bool m_ShowFPSCounter = false;
  bool m_ShowGameLoopButtons = false;
};

}  // namespace TovrinSDKSlim
