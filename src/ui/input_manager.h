#pragma once
// Follows one pointer between the press and the release that the HUD's input catcher reports, and gives its
// movement as a drag normalised by the screen's density, so a drag means the same physical distance on every
// device. Also the development shortcut: W picks up the whole crowd (debug builds only).
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

struct ScreenData {
  // What a platform that reports no density is taken to have: a common phone's.
  static constexpr float k_FallbackDPI = 320;

  ScreenData() = default;
  // From the screen as it is now. i_Log is the manager's LogScreenData; the registry mutes the log, so nothing shows.
  explicit ScreenData(bool i_Log);

  engine::Vector2 OriginalRes;  // pixels
  float OriginalDPI = 0;        // as reported; 0 when the platform reports none
  engine::Vector2 FinalRes;     // OriginalRes scaled by ScalingVector
  float FinalDPI = 0;           // the density drags are divided by
  engine::Vector2 ScreenSizeInch;
  engine::Vector2 ScreenSizeCm;
  engine::Vector2 ScalingVector{1, 1};
  float Scaling = 1;  // mean of ScalingVector's components
};

class InputManager : public Singleton<InputManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::InputManager)
 public:
  inline static engine::Event<> OnPickupAllDebug;

  // Set in the scene; passed to the screen computation.
  bool LogScreenData = false;

  void InputDown();
  void InputUp();

  bool IsInputDown() const { return m_IsInputDown; }
  // In inches of the density-corrected screen, times DragSensitivity (GameConfig.Input): since the press, and over
  // the last physics step.
  engine::Vector2 Drag() const { return normalised(m_Drag); }
  engine::Vector2 DeltaDrag() const { return normalised(m_DeltaDrag); }
  const ScreenData& GetScreenData() const { return m_ScreenData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  engine::Vector3 pointerPosition() const;
  engine::Vector2 normalised(engine::Vector2 i_Pixels) const;

  ScreenData m_ScreenData;
  bool m_IsInputDown = false;
  engine::Vector3 m_InputDownPos;
  engine::Vector3 m_LastInputPos;
  engine::Vector2 m_DeltaDrag;
  engine::Vector2 m_Drag;
};

}  // namespace TovrinSDKSlim
