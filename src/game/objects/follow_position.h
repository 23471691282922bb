#pragma once
// A proxy that stands where another object is (the cameras follow proxies, not the characters or balls themselves).
// Copies the world position only; its own rotation stays.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/type_registry.h"

namespace QB::Game::Objects {

class FollowPosition : public engine::Component {
  // After every other component's per-frame work, the camera behaviour (100) included, so the proxy holds the final
  // position of the frame when the camera rig reads it afterwards.
  ENGINE_EXECUTION_ORDER(1000)
 public:
  engine::Ref<engine::Transform> Follow;

  void Reflect(engine::Reflector& r) override { r.Field("Follow", Follow); }

 protected:
  void LateUpdate() override;
};

}  // namespace QB::Game::Objects
