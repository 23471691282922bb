#pragma once
// Keeps a joint's anchor where it was set, so that scaling the object never moves the point the two bodies share.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::physics {
class CharacterJoint;
}

namespace QB::Game::Objects {

class JointScaler : public engine::Component {
 public:
  engine::Ref<engine::physics::CharacterJoint> Joint;  // found on the own object when empty
  void Reflect(engine::Reflector& r) override { r.Field("Joint", Joint); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  // The joint type has one anchor, in its own object's units; there is no separate connected anchor to keep.
  engine::Vector3 m_Anchor;
};

}  // namespace QB::Game::Objects
