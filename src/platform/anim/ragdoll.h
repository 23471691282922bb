#pragma once
// Ragdoll: the puppet of a character body. While alive its limbs' rigid bodies are kinematic and follow the
// animated pose; SetDead makes them dynamic, switches the pose writer off so the physics owns the limbs from then
// on, and pushes them. Death is final.
//
// Limbs are the objects listed in m_Limbs or, when the list is empty, every object below this one with a solid
// collider (a character controller is the mover, not a limb). A limb without a Rigidbody gets one of m_LimbMass.
// With m_Joints each limb without a CharacterJoint is joined at its origin (the hip, shoulder or neck of the rig)
// to the nearest limb above it, or to the first limb when none is above it.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace engine::anim {

class HumanoidPose;

class Ragdoll : public Component {
 public:
  bool IsDead() const { return m_IsDead; }
  // Every limb goes dynamic and receives push in the given mode (an Impulse is per limb, in N·s).
  void SetDead(const Vector3& push, physics::ForceMode mode = physics::ForceMode::Impulse);
  // The limbs' bodies that still exist, in limb order.
  std::vector<physics::Rigidbody*> Rigidbodies() const;
  // The same force on every limb; a death push over several steps calls this once per step.
  void AddForce(const Vector3& force, physics::ForceMode mode = physics::ForceMode::Force);

  void Reflect(Reflector& r) override;

 protected:
  void Awake() override;

 private:
  void gather();

  std::vector<Ref<GameObject>> m_Limbs;
  std::vector<Ref<physics::Collider>> m_Colliders;  // switched on at death
  Ref<HumanoidPose> m_Pose;  // switched off at death; found on this object, above it, or below it when unset
  float m_LimbMass = 1;
  bool m_Joints = true;
  std::vector<Ref<physics::Rigidbody>> m_Bodies;
  bool m_IsDead = false;
};

}  // namespace engine::anim
