/*
 * Stores the capsule's dimensions, reports changes to them through shapeChanged(), and leaves the
 * movement itself to the physics world.
 */
#include "platform/physics/character_controller.h"

#include <algorithm>

#include "platform/physics/internal/world_impl.h"

namespace engine::physics {

void CharacterController::SetRadius(float value) {
  m_Radius = value;
  shapeChanged();
}

void CharacterController::SetHeight(float value) {
  m_Height = value;
  shapeChanged();
}

int CharacterController::Move(const Vector3& motion) {
  detail::WorldImpl* w = world();
  // With no world there is nothing to sweep against, so the result is no contact.
  return w ? w->Move(this, motion) : CollidedNone;
}

void CharacterController::Reflect(Reflector& r) {
  reflectCenter(r);
  r.Field("m_Radius", m_Radius);
  r.Field("m_Height", m_Height);
  r.Field("m_SlopeLimit", m_SlopeLimit);
  r.Field("m_StepOffset", m_StepOffset);
  r.Field("m_SkinWidth", m_SkinWidth);
  r.Field("m_MinMoveDistance", m_MinMoveDistance);
}

detail::ShapeDesc CharacterController::Internal_Describe(const Vector3& s) const {
  detail::ShapeDesc d;
  d.type = detail::ShapeDesc::Capsule;
  d.axis = 1;
  d.radius = std::fabs(m_Radius) * std::max(s.x, s.z);
  // halfHeight excludes the caps: radius 0.5 and height 2 at unit scale give 1 - 0.5 = 0.5. A
  // height below the diameter gives 0, leaving a sphere.
  d.halfHeight = std::max(0.f, 0.5f * std::fabs(m_Height) * s.y - d.radius);
  return d;
}

}  // namespace engine::physics

ENGINE_REGISTER_COMPONENT(engine::physics::CharacterController);
