#pragma once
// CharacterJoint: a ball-and-socket joint between this object's Rigidbody and connectedBody, with limits, as
// between the limbs of a ragdoll. The anchor is where the two meet, in this object's local units; the pose both
// bodies have when the joint forms is its rest pose. The limits bend about the rest pose: swing away from this
// object's local x axis, twist about it. The two bodies do not collide with each other.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/rigidbody.h"

namespace engine::physics {

namespace detail {
struct WorldImpl;
struct JointSlot;
}  // namespace detail

class CharacterJoint : public Component {
 public:
  ~CharacterJoint() override;

  Rigidbody* connectedBody() const { return m_ConnectedBody.Get(); }
  void SetConnectedBody(Rigidbody* body);
  const Vector3& anchor() const { return m_Anchor; }
  void SetAnchor(const Vector3& local);
  float swingLimit() const { return m_SwingLimit; }  // degrees
  void SetSwingLimit(float degrees);
  float twistLimit() const { return m_TwistLimit; }  // degrees, either way
  void SetTwistLimit(float degrees);

  // True while the joint holds (both bodies are in the world).
  bool IsFormed() const;

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::WorldImpl;
  void reform();
  Ref<Rigidbody> m_ConnectedBody;
  Vector3 m_Anchor;
  float m_SwingLimit = 45;
  float m_TwistLimit = 20;
  detail::WorldImpl* m_World = nullptr;
  detail::JointSlot* m_Slot = nullptr;
};

}  // namespace engine::physics
