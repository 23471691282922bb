/*
 * Connects collider components to the physics world and turns their local dimensions into
 * world-sized shape descriptions. Enabling adds a collider to the world, and disabling or
 * destroying removes it. In between, setters store their value and then tell the world which kind
 * of change happened: shape, placement or material. While m_World is null they only store it. Each
 * concrete collider supplies Internal_Describe, which takes the absolute world scale and reads the
 * current fields.
 */
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/physics/internal/world_impl.h"

namespace engine::physics {

namespace {
float at(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
// The larger component across the axis: for axis 1 it compares z and x, so (2, 5, 3) gives 3.
float maxOther(const Vector3& v, int axis) { return std::max(at(v, (axis + 1) % 3), at(v, (axis + 2) % 3)); }
int clampAxis(int axis) { return std::clamp(axis, 0, 2); }
}  // namespace

Collider::~Collider() {
  if (m_World) m_World->RemoveCollider(this, false);
}

void Collider::OnEnable() { Runtime::Current().Service<PhysicsWorld>().Internal_Impl().AddCollider(this); }

void Collider::OnDisable() {
  if (m_World) m_World->RemoveCollider(this, true);
}

void Collider::shapeChanged() {
  if (m_World) m_World->ColliderShapeChanged(this);
}

void Collider::SetIsTrigger(bool value) {
  // Setting the same value again does not disturb the world.
  if (m_IsTrigger == value) return;
  m_IsTrigger = value;
  if (m_World) m_World->ColliderPlacementChanged(this);
}

void Collider::SetCenter(const Vector3& value) {
  m_Center = value;
  shapeChanged();
}

void Collider::SetFriction(float value) {
  m_Friction = value;
  // Friction and bounciness leave the geometry alone, so they take the material path instead of
  // shapeChanged().
  if (m_World) m_World->ColliderMaterialChanged(this);
}

void Collider::SetBounciness(float value) {
  m_Bounciness = value;
  if (m_World) m_World->ColliderMaterialChanged(this);
}

// The world works out the body, so a collider outside one has none.
Rigidbody* Collider::attachedRigidbody() const { return m_World ? m_World->AttachedRigidbody(this) : nullptr; }

void Collider::Reflect(Reflector& r) {
  r.Field("m_IsTrigger", m_IsTrigger);
  r.Field("m_Center", m_Center);
  r.Field("m_Friction", m_Friction);
  r.Field("m_Bounciness", m_Bounciness);
}

// Sphere ----------------------------------------------------------------------------------------------------------

void SphereCollider::SetRadius(float value) {
  m_Radius = value;
  shapeChanged();
}

void SphereCollider::Reflect(Reflector& r) {
  // The base call keeps the shared collider fields in the reflected data.
  Collider::Reflect(r);
  r.Field("m_Radius", m_Radius);
}

detail::ShapeDesc SphereCollider::Internal_Describe(const Vector3& s) const {
  detail::ShapeDesc d;
  d.type = detail::ShapeDesc::Sphere;
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) becomes 1.5.
  d.radius = std::fabs(m_Radius) * std::max({s.x, s.y, s.z});
  return d;
}

// Capsule ---------------------------------------------------------------------------------------------------------

void CapsuleCollider::SetRadius(float value) {
  m_Radius = value;
  shapeChanged();
}
void CapsuleCollider::SetHeight(float value) {
  m_Height = value;
  shapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // Out-of-range axes go to the nearest end: -1 becomes 0 (x) and 5 becomes 2 (z).
  m_Direction = clampAxis(axis);
  shapeChanged();
}

void CapsuleCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.Field("m_Radius", m_Radius);
  r.Field("m_Height", m_Height);
  r.Field("m_Direction", m_Direction);
}

detail::ShapeDesc CapsuleCollider::Internal_Describe(const Vector3& s) const {
  detail::ShapeDesc d;
  d.type = detail::ShapeDesc::Capsule;
  // Clamped again because Reflect hands over m_Direction without a limit, bypassing SetDirection.
  d.axis = clampAxis(m_Direction);
  d.radius = std::fabs(m_Radius) * maxOther(s, d.axis);
  // Half the straight part, without the caps. Radius 0.5 and height 4 along y at scale (1, 2, 1)
  // give 4 - 0.5 = 3.5; a capsule shorter than its diameter stops at 0.
  d.halfHeight = std::max(0.f, 0.5f * std::fabs(m_Height) * at(s, d.axis) - d.radius);
  return d;
}

// Box -------------------------------------------------------------------------------------------------------------

void BoxCollider::SetSize(const Vector3& value) {
  m_Size = value;
  shapeChanged();
}

void BoxCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.Field("m_Size", m_Size);
}

detail::ShapeDesc BoxCollider::Internal_Describe(const Vector3& s) const {
  detail::ShapeDesc d;
  d.type = detail::ShapeDesc::Box;
  // Taking the absolute size keeps the extents from going negative; size (2, -4, 1) at unit scale
  // gives (1, 2, 0.5).
  d.halfExtents = Vector3::Scale(detail::Abs(m_Size), s) * 0.5f;
  return d;
}

// Cylinder --------------------------------------------------------------------------------------------------------

void CylinderCollider::SetRadius(float value) {
  m_Radius = value;
  shapeChanged();
}
void CylinderCollider::SetHeight(float value) {
  m_Height = value;
  shapeChanged();
}
void CylinderCollider::SetDirection(int axis) {
  m_Direction = clampAxis(axis);
  shapeChanged();
}

void CylinderCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.Field("m_Radius", m_Radius);
  r.Field("m_Height", m_Height);
  r.Field("m_Direction", m_Direction);
}

detail::ShapeDesc CylinderCollider::Internal_Describe(const Vector3& s) const {
  detail::ShapeDesc d;
  d.type = detail::ShapeDesc::Cylinder;
  d.axis = clampAxis(m_Direction);
  d.radius = std::fabs(m_Radius) * maxOther(s, d.axis);
  // A cylinder has no caps, so unlike the capsule the radius is not subtracted: height 2 at unit
  // scale gives 1.
  d.halfHeight = 0.5f * std::fabs(m_Height) * at(s, d.axis);
  return d;
}

}  // namespace engine::physics

ENGINE_REGISTER_COMPONENT(engine::physics::SphereCollider);
ENGINE_REGISTER_COMPONENT(engine::physics::CapsuleCollider);
ENGINE_REGISTER_COMPONENT(engine::physics::BoxCollider);
ENGINE_REGISTER_COMPONENT(engine::physics::CylinderCollider);
