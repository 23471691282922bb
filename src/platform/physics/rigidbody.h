#pragma once
// Rigidbody: makes its object's colliders (its own and its children's, down to the next Rigidbody) one body that
// the physics step moves. Dynamic bodies write their pose to the transform after each step; kinematic ones follow
// their transform (or MovePosition) and push dynamic bodies without being pushed. Setting the transform of a body
// teleports it.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine::physics {

namespace detail {
struct WorldImpl;
struct Record;
}  // namespace detail

enum class ForceMode {
  Force,           // newtons, spread over the step: dv = F / m * dt
  Acceleration,    // dv = a * dt, whatever the mass
  Impulse,         // newton-seconds, at once: dv = J / m
  VelocityChange,  // dv = v, at once, whatever the mass
};

// Bit flags; axes are world axes.
enum RigidbodyConstraints : int {
  FreezeNone = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  // Kilograms; the centre of mass is the object's origin.
  float mass() const { return m_Mass; }
  void SetMass(float value);
  // Linear drag per second: each step divides the velocity by (1 + drag * dt); 0 is none, 1 loses about 2% per
  // 0.02 s step. angularDrag does the same to the spin.
  float drag() const { return m_Drag; }
  void SetDrag(float value);
  float angularDrag() const { return m_AngularDrag; }
  void SetAngularDrag(float value);
  bool useGravity() const { return m_UseGravity; }
  void SetUseGravity(bool value);
  bool isKinematic() const { return m_IsKinematic; }
  void SetIsKinematic(bool value);
  int constraints() const { return m_Constraints; }
  void SetConstraints(int flags);

  // Units per second; a kinematic body reports the velocity of its last MovePosition.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  // Radians per second, about world axes.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);
  // The body's pose as the physics world has it.
  Vector3 position() const;
  Quaternion rotation() const;

  // No effect on kinematic bodies. Force and Acceleration act during the next step; Impulse and VelocityChange
  // change the velocity at once.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // Kinematic: moves there during the next step, with the velocity that takes (so it shoves what it meets).
  // Dynamic: a teleport at the next step.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::WorldImpl;
  float m_Mass = 1;
  float m_Drag = 0;
  float m_AngularDrag = 0.05f;
  bool m_UseGravity = true;
  bool m_IsKinematic = false;
  int m_Constraints = FreezeNone;
  Vector3 m_Velocity;          // kept while the body is out of the world
  Vector3 m_AngularVelocity;
  bool m_HasMovePosition = false;
  bool m_HasMoveRotation = false;
  Vector3 m_MovePosition;
  Quaternion m_MoveRotation;
  detail::WorldImpl* m_World = nullptr;
  detail::Record* m_Record = nullptr;
};

}  // namespace engine::physics
