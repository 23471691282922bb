/*
 * Samples the pointer on physics steps between InputDown and InputUp and keeps two pixel offsets,
 * one from the press point and one from the previous sample. Pixels become density-based units
 * only when a drag is read, using the screen figures computed on wake. A release sets both offsets
 * back to zero.
 */
#include "ui/input_manager.h"

#include "core/game_config_base.h"
#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

namespace Input = engine::canvas::Input;
namespace Screen = engine::canvas::Screen;
using engine::Vector2;
using engine::Vector3;

ScreenData::ScreenData(bool i_Log) {
  OriginalRes = Vector2(float(Screen::width()), float(Screen::height()));
  OriginalDPI = Screen::dpi();
  Scaling = (ScalingVector.x + ScalingVector.y) * 0.5f;
  FinalRes = Vector2(OriginalRes.x * ScalingVector.x, OriginalRes.y * ScalingVector.y);
  // Drags are divided by this value, so a reported density of 0 must not reach it.
  FinalDPI = OriginalDPI == 0 ? k_FallbackDPI : OriginalDPI * Scaling;
  ScreenSizeInch = Vector2(FinalRes.x / FinalDPI * ScalingVector.x, FinalRes.y / FinalDPI * ScalingVector.y);
  ScreenSizeCm = ScreenSizeInch * 2.54f;
}

void InputManager::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("LogScreenData", LogScreenData);
}

void InputManager::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  m_ScreenData = ScreenData(LogScreenData);
}

Vector3 InputManager::pointerPosition() const {
  return Input::mousePosition() * m_ScreenData.Scaling;
}

void InputManager::InputDown() {
  m_IsInputDown = true;
  // Both points start at the press, so the first sample measures from there and not from the end
  // of an earlier drag.
  m_InputDownPos = m_LastInputPos = pointerPosition();
  m_Drag = m_DeltaDrag = Vector2::zero();
}

void InputManager::InputUp() {
  m_IsInputDown = false;
  m_Drag = m_DeltaDrag = Vector2::zero();
}

void InputManager::FixedUpdate() {
  if (!m_IsInputDown) return;
  Vector3 p = pointerPosition();
  m_Drag = Vector2(p.x - m_InputDownPos.x, p.y - m_InputDownPos.y);
  // Measured before m_LastInputPos moves on; the other order would always give zero.
  m_DeltaDrag = Vector2(p.x - m_LastInputPos.x, p.y - m_LastInputPos.y);
  m_LastInputPos = p;
}

Vector2 InputManager::normalised(Vector2 i_Pixels) const {
  Vector2 sensitivity = GameConfigBase::CurrentBase().InputBase().DragSensitivity;
  // At scaling 1, 320 dots per inch and sensitivity 1, a drag of 160 pixels reads as 0.5.
  float k = m_ScreenData.Scaling / m_ScreenData.FinalDPI;
  return Vector2(i_Pixels.x * sensitivity.x * k, i_Pixels.y * sensitivity.y * k);
}

void InputManager::Update() {
  // A cheat in a player's hands, so it stays out of release builds.
  if (engine::Application::isDebugBuild() && Input::GetKeyDown(engine::canvas::KeyCode::W)) OnPickupAllDebug.Raise();
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::InputManager);
