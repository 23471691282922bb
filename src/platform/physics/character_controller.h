#pragma once
// CharacterController: an upright capsule moved by code. Move sweeps it through the world, stops short of what it
// meets and slides along it, climbs steps up to stepOffset and slopes up to slopeLimit, and reports what it hit.
// It never passes through static geometry, other controllers or bodies; dynamic bodies it leans on are pushed out
// by the physics step, not by Move. It is a collider too: triggers see it and report it as the other collider.
#include "platform/engine/math.h"
#include "platform/physics/collider.h"

namespace engine::physics {

enum CollisionFlags : int {
  CollidedNone = 0,
  CollidedSides = 1,
  CollidedAbove = 2,
  CollidedBelow = 4,
};

class CharacterController : public Collider {
 public:
  // Radius scales with the larger horizontal axis of the world scale, height (caps included) with the vertical.
  float radius() const { return m_Radius; }
  void SetRadius(float value);
  float height() const { return m_Height; }
  void SetHeight(float value);
  float slopeLimit() const { return m_SlopeLimit; }  // degrees; steeper surfaces act as walls
  void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
  float stepOffset() const { return m_StepOffset; }  // tallest step climbed without a jump, world units
  void SetStepOffset(float value) { m_StepOffset = value; }
  // Gap kept between the capsule and what it rests against (0.08: it floats that much above the ground).
  float skinWidth() const { return m_SkinWidth; }
  void SetSkinWidth(float value) { m_SkinWidth = value; }
  // Moves shorter than this are ignored.
  float minMoveDistance() const { return m_MinMoveDistance; }
  void SetMinMoveDistance(float value) { m_MinMoveDistance = value; }

  // Moves by motion (world units) now; returns CollisionFlags. Hits reach OnControllerColliderHit on this object
  // before it returns. Does nothing while the controller is disabled or its object inactive.
  int Move(const Vector3& motion);

  bool isGrounded() const { return (m_Flags & CollidedBelow) != 0; }
  int collisionFlags() const { return m_Flags; }
  // Displacement of the last Move over the frame time it ran in.
  const Vector3& velocity() const { return m_Velocity; }

  void Reflect(Reflector& r) override;
  detail::ShapeDesc Internal_Describe(const Vector3& absScale) const override;

 private:
  friend struct detail::WorldImpl;
  float m_Radius = 0.5f;
  float m_Height = 2;
  float m_SlopeLimit = 45;
  float m_StepOffset = 0.3f;
  float m_SkinWidth = 0.08f;
  float m_MinMoveDistance = 0.001f;
  int m_Flags = CollidedNone;
  Vector3 m_Velocity;
};

}  // namespace engine::physics
