/*
 * Keeps an image filled to the part of the countdown that is left, listening to the progress event
 * only while enabled.
 */
#include "ui/hud/timer_to_balls.h"

#include "platform/canvas/image.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim::UI {

void TimerToBalls::OnEnable() {
  // An earlier countdown may have left the image empty, so it is refilled on each enable.
  if (engine::canvas::Image* image = m_Progression.Get()) image->SetFillAmount(1);
  m_Subscriptions.Add(OnProgressionUpdated, this, &TimerToBalls::progressionUpdated);
}

void TimerToBalls::OnDisable() {
  m_Subscriptions.Clear();
}

void TimerToBalls::progressionUpdated(float i_Progression) {
  // A progress of 0.25 leaves 0.75 of the ring.
  if (engine::canvas::Image* image = m_Progression.Get()) image->SetFillAmount(1 - i_Progression);
}

void TimerToBalls::Reflect(engine::Reflector& r) {
  r.Field("m_Progression", m_Progression);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::TimerToBalls);
