/*
 * Keeps a body's settings in the component and passes changes on to the physics world while the
 * body is in it. With a Bullet body present, velocity and pose are read from and written to that
 * body; without one, the component's own velocities and the transform stand in. m_World and
 * m_Record are never assigned here: WorldImpl, a friend, manages them, so each use checks for
 * null. Setters store the field before notifying the world, which receives only the component's
 * pointer.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/internal/world_impl.h"

namespace engine::physics {

namespace {
btRigidBody* bodyOf(detail::Record* r) { return r ? r->body() : nullptr; }
// Zeroes each axis whose bit is set: flags 10 (FreezePositionX and FreezePositionZ) turn (3, 4, 5)
// into (0, 4, 0).
Vector3 masked(const Vector3& v, int flags, int x, int y, int z) {
  return {(flags & x) ? 0.f : v.x, (flags & y) ? 0.f : v.y, (flags & z) ? 0.f : v.z};
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (m_World) m_World->RemoveBody(this, false);
}

void Rigidbody::OnEnable() { Runtime::Current().Service<PhysicsWorld>().Internal_Impl().AddBody(this); }

void Rigidbody::OnDisable() {
  if (m_World) m_World->RemoveBody(this, true);
}

void Rigidbody::SetMass(float value) {
  m_Mass = value;
  if (m_World) m_World->BodyPropertiesChanged(this);
}

void Rigidbody::SetDrag(float value) {
  m_Drag = value;
  if (m_World) m_World->BodyPropertiesChanged(this);
}

void Rigidbody::SetAngularDrag(float value) {
  m_AngularDrag = value;
  if (m_World) m_World->BodyPropertiesChanged(this);
}

void Rigidbody::SetUseGravity(bool value) {
  m_UseGravity = value;
  if (m_World) m_World->BodyPropertiesChanged(this);
}

void Rigidbody::SetIsKinematic(bool value) {
  // An unchanged value stops here, so the world hears only of real switches between dynamic and
  // kinematic.
  if (m_IsKinematic == value) return;
  m_IsKinematic = value;
  if (m_World) m_World->BodyKindChanged(this);
}

void Rigidbody::SetConstraints(int flags) {
  // Must come before the two velocity calls: they mask with the new flags, which removes motion
  // the body already had along an axis now frozen.
  m_Constraints = flags;
  SetVelocity(velocity());
  SetAngularVelocity(angularVelocity());
  if (m_World) m_World->BodyPropertiesChanged(this);
}

Vector3 Rigidbody::velocity() const {
  btRigidBody* b = bodyOf(m_Record);
  return b ? detail::FromBt(b->getLinearVelocity()) : m_Velocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  Vector3 m = masked(v, m_Constraints, FreezePositionX, FreezePositionY, FreezePositionZ);
  if (btRigidBody* b = bodyOf(m_Record)) {
    b->setLinearVelocity(detail::ToBt(m));
    // Bullet does not integrate a sleeping body, so without waking it the new velocity would have
    // no effect.
    if (!m_IsKinematic) b->activate();
  } else {
    m_Velocity = m;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  btRigidBody* b = bodyOf(m_Record);
  return b ? detail::FromBt(b->getAngularVelocity()) : m_AngularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  Vector3 m = masked(w, m_Constraints, FreezeRotationX, FreezeRotationY, FreezeRotationZ);
  if (btRigidBody* b = bodyOf(m_Record)) {
    b->setAngularVelocity(detail::ToBt(m));
    if (!m_IsKinematic) b->activate();
  } else {
    m_AngularVelocity = m;
  }
}

Vector3 Rigidbody::position() const {
  btRigidBody* b = bodyOf(m_Record);
  return b ? detail::FromBt(b->getWorldTransform().getOrigin()) : transform().position();
}

Quaternion Rigidbody::rotation() const {
  btRigidBody* b = bodyOf(m_Record);
  return b ? detail::FromBt(b->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (m_IsKinematic) return;
  btRigidBody* b = bodyOf(m_Record);
  // An impulse of 10 on a mass of 2 adds 5 to the stored velocity; the 1e-5 floor keeps a zero
  // mass from dividing by zero. SetVelocity applies the frozen axes.
  if (!b) {
    // Out of the world nothing integrates; only the changes that act at once are kept.
    if (mode == ForceMode::Impulse) SetVelocity(m_Velocity + force / std::max(m_Mass, 1e-5f));
    if (mode == ForceMode::VelocityChange) SetVelocity(m_Velocity + force);
    return;
  }
  b->activate();
  btVector3 f = detail::ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    // Bullet multiplies by the inverse mass again when it integrates, so the mass cancels out: for
    // mass 2 and acceleration 3 this applies a force of 6.
    case ForceMode::Acceleration: b->applyCentralForce(f / b->getInvMass()); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    // Setting the velocity directly bypasses the linear factor that Bullet applies to impulses, so
    // it is multiplied in here; an axis with factor 0 gains nothing.
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (m_IsKinematic) return;
  btRigidBody* b = bodyOf(m_Record);
  // Without a body an angular impulse cannot be turned into spin, as the component stores no
  // inertia; only a direct velocity change is kept.
  if (!b) {
    if (mode == ForceMode::VelocityChange) SetAngularVelocity(m_AngularVelocity + torque);
    return;
  }
  b->activate();
  btVector3 t = detail::ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Acceleration: {
      // The torque that gives this angular acceleration: the world inertia tensor times it, axis by axis in the
      // body's frame (an axis of zero inverse inertia cannot turn).
      const btMatrix3x3& basis = b->getWorldTransform().getBasis();
      // The transpose of a rotation matrix is its inverse, so this takes the world vector into the
      // body's frame.
      btVector3 local = basis.transpose() * t;
      btVector3 inv = b->getInvInertiaDiagLocal();
      // With inverse inertia 0.25, an acceleration of 2 needs a torque of 8.
      for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
      b->applyTorque(basis * local);
      break;
    }
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
  }
}

void Rigidbody::MovePosition(const Vector3& position) {
  if (!m_Record) {
    transform().SetPosition(position);
    return;
  }
  // Only noted here, so position() still gives the old pose; a second call before the step
  // replaces the first target.
  m_HasMovePosition = true;
  m_MovePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  if (!m_Record) {
    transform().SetRotation(rotation);
    return;
  }
  m_HasMoveRotation = true;
  m_MoveRotation = rotation;
}

void Rigidbody::Sleep() {
  btRigidBody* b = bodyOf(m_Record);
  if (!b || m_IsKinematic) return;
  // Cleared first, or the body would resume its old motion when something wakes it.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = bodyOf(m_Record); b && !m_IsKinematic) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = bodyOf(m_Record);
  return b && !m_IsKinematic && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Reflect(Reflector& r) {
  r.Field("m_Mass", m_Mass);
  r.Field("m_Drag", m_Drag);
  r.Field("m_AngularDrag", m_AngularDrag);
  r.Field("m_UseGravity", m_UseGravity);
  r.Field("m_IsKinematic", m_IsKinematic);
  r.Field("m_Constraints", m_Constraints);
}

}  // namespace engine::physics

ENGINE_REGISTER_COMPONENT(engine::physics::Rigidbody);
