/*
 * Enters the joint into the physics world while enabled and asks for it to be formed again
 * whenever its body, anchor or limits change through a setter.
 */
#include "platform/physics/character_joint.h"

#include "platform/physics/internal/world_impl.h"

namespace engine::physics {

CharacterJoint::~CharacterJoint() {
  // Covers a joint destroyed while still in a world, which was handed this pointer.
  if (m_World) m_World->RemoveJoint(this);
}

void CharacterJoint::OnEnable() { Runtime::Current().Service<PhysicsWorld>().Internal_Impl().AddJoint(this); }

void CharacterJoint::OnDisable() {
  if (m_World) m_World->RemoveJoint(this);
}

void CharacterJoint::reform() {
  // Outside a world the setters only store their value.
  if (m_World) m_World->ReformJoint(this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
  m_ConnectedBody = body;
  reform();
}

void CharacterJoint::SetAnchor(const Vector3& local) {
  m_Anchor = local;
  reform();
}

void CharacterJoint::SetSwingLimit(float degrees) {
  m_SwingLimit = degrees;
  reform();
}

void CharacterJoint::SetTwistLimit(float degrees) {
  m_TwistLimit = degrees;
  reform();
}

// Having a slot is not enough: the slot may hold no constraint.
bool CharacterJoint::IsFormed() const { return m_Slot && m_Slot->constraint; }

void CharacterJoint::Reflect(Reflector& r) {
  r.Field("m_ConnectedBody", m_ConnectedBody);
  r.Field("m_Anchor", m_Anchor);
  r.Field("m_SwingLimit", m_SwingLimit);
  r.Field("m_TwistLimit", m_TwistLimit);
}

}  // namespace engine::physics

ENGINE_REGISTER_COMPONENT(engine::physics::CharacterJoint);
