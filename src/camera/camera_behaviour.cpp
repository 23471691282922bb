/*
 * Listens to two game events while enabled and lets them set the update method of the camera brain
 * it refers to.
 */
#include "camera/camera_behaviour.h"

#include "core/game_manager_base.h"
#include "game/arena/arena.h"
#include "platform/render/camera_brain.h"

namespace QB::Game::Cameras {

using engine::render::CameraBrain;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void CameraBehaviour::OnEnable() {
  m_Subscriptions.Add(Objects::Arena::OnStartToBall, this, &CameraBehaviour::startToBallCallback);
  m_Subscriptions.Add(GameManagerBase::OnGameReset, this, &CameraBehaviour::gameResetCallback);
}

// Drops both subscriptions, so enabling again does not stack a second pair of callbacks.
void CameraBehaviour::OnDisable() {
  m_Subscriptions.Clear();
}

void CameraBehaviour::startToBallCallback(Objects::Arena* i_Arena) {
  // A missing brain or a false flag, which is the default, leaves the timing as it is.
  if (CameraBrain* brain = m_Brain.Get(); brain && m_SetFixedUpdate)
    brain->SetUpdateMethod(CameraBrain::eUpdateMethod::FixedUpdate);
}

void CameraBehaviour::gameResetCallback() {
  // Does not look at m_SetFixedUpdate, so a reset selects SmartUpdate whichever mode the brain was
  // in.
  if (CameraBrain* brain = m_Brain.Get()) brain->SetUpdateMethod(CameraBrain::eUpdateMethod::SmartUpdate);
}

void CameraBehaviour::Reflect(engine::Reflector& r) {
  r.Field("m_Brain", m_Brain);
  r.Field("m_SetFixedUpdate", m_SetFixedUpdate);
}

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::CameraBehaviour);
