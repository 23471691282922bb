#pragma once
// Switches the camera rig to update in step with physics once the balls roll (battle start), and back to its
// automatic timing on a game reset: a body moved only in physics steps then stays still on screen.
#include "core/execution_order_base.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::render {
class CameraBrain;
}
namespace QB::Game::Objects {
class Arena;
}

namespace QB::Game::Cameras {

class CameraBehaviour : public engine::Component {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::CameraBehaviour)
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void startToBallCallback(Objects::Arena* i_Arena);
  void gameResetCallback();

  engine::Ref<engine::render::CameraBrain> m_Brain;
  bool m_SetFixedUpdate = false;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Cameras
