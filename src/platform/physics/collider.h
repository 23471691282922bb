#pragma once
// Colliders: the shapes bodies collide and triggers overlap with. A collider joins the nearest Rigidbody on its
// object or above it; with none it is static (it may still be moved by code, it just never moves by itself).
// Sizes are in the object's local units and follow its world scale, so a ground that grows grows its collider.
// Giving the collider's own object a new parent takes it to its new body at the next step; re-parenting an
// ancestor further up is only seen when the collider is next enabled.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine::physics {

class Rigidbody;

namespace detail {
struct WorldImpl;
struct ColliderSlot;
// A collider's shape in world units, after scale.
struct ShapeDesc {
  enum Type { Sphere, Capsule, Box, Cylinder } type = Sphere;
  int axis = 1;            // capsules and cylinders: 0 x, 1 y, 2 z
  float radius = 0;
  float halfHeight = 0;    // capsule: half the straight part between the caps; cylinder: half the height
  Vector3 halfExtents;     // box
};
}  // namespace detail

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger reports overlaps (OnTriggerEnter/Exit) and never pushes anything.
  bool isTrigger() const { return m_IsTrigger; }
  void SetIsTrigger(bool value);
  // Offset of the shape from the object's origin, in local units.
  const Vector3& center() const { return m_Center; }
  void SetCenter(const Vector3& value);
  // Combined by multiplication with the other collider's (0.6 × 0.6 on two default colliders). A body made of
  // several colliders uses its first one's values.
  float friction() const { return m_Friction; }
  void SetFriction(float value);
  float bounciness() const { return m_Bounciness; }
  void SetBounciness(float value);

  // The Rigidbody this collider moves with: its own or an ancestor's, null when static.
  Rigidbody* attachedRigidbody() const;

  void Reflect(Reflector& r) override;

  // Used by the physics world.
  virtual detail::ShapeDesc Internal_Describe(const Vector3& absScale) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Subclasses call this when a size changes.
  void shapeChanged();
  detail::WorldImpl* world() const { return m_World; }
  // For colliders whose data carries only the offset of the common fields (the character controller).
  void reflectCenter(Reflector& r) { r.Field("m_Center", m_Center); }

 private:
  friend struct detail::WorldImpl;
  bool m_IsTrigger = false;
  Vector3 m_Center;
  float m_Friction = 0.6f;
  float m_Bounciness = 0;
  detail::WorldImpl* m_World = nullptr;
  detail::ColliderSlot* m_Slot = nullptr;
};

class SphereCollider : public Collider {
 public:
  // Scaled by the largest axis of the world scale.
  float radius() const { return m_Radius; }
  void SetRadius(float value);
  void Reflect(Reflector& r) override;
  detail::ShapeDesc Internal_Describe(const Vector3& absScale) const override;

 private:
  float m_Radius = 0.5f;
};

// A capsule along one local axis; height is the whole length, caps included.
class CapsuleCollider : public Collider {
 public:
  float radius() const { return m_Radius; }
  void SetRadius(float value);
  float height() const { return m_Height; }
  void SetHeight(float value);
  int direction() const { return m_Direction; }  // 0 x, 1 y, 2 z
  void SetDirection(int axis);
  void Reflect(Reflector& r) override;
  detail::ShapeDesc Internal_Describe(const Vector3& absScale) const override;

 private:
  float m_Radius = 0.5f;
  float m_Height = 2;
  int m_Direction = 1;
};

class BoxCollider : public Collider {
 public:
  const Vector3& size() const { return m_Size; }
  void SetSize(const Vector3& value);
  void Reflect(Reflector& r) override;
  detail::ShapeDesc Internal_Describe(const Vector3& absScale) const override;

 private:
  Vector3 m_Size = Vector3::one();
};

// A round disc or column along one local axis (the arena ground is a flat one).
class CylinderCollider : public Collider {
 public:
  float radius() const { return m_Radius; }
  void SetRadius(float value);
  float height() const { return m_Height; }
  void SetHeight(float value);
  int direction() const { return m_Direction; }
  void SetDirection(int axis);
  void Reflect(Reflector& r) override;
  detail::ShapeDesc Internal_Describe(const Vector3& absScale) const override;

 private:
  float m_Radius = 0.5f;
  float m_Height = 2;
  int m_Direction = 1;
};

}  // namespace engine::physics
