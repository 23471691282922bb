/*
 * Turns a character's limbs from animated puppets into physics bodies at death. Awake finds the
 * pose writer and runs gather, which fills m_Bodies and m_Colliders and adds the joints; SetDead,
 * AddForce and Rigidbodies then work from those lists. m_IsDead decides whether gather makes the
 * bodies kinematic or dynamic, and nothing here clears it.
 */
#include "platform/anim/ragdoll.h"

#include <algorithm>

#include "platform/anim/humanoid_pose.h"
#include "platform/engine/game_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"

namespace engine::anim {

using physics::CharacterController;
using physics::CharacterJoint;
using physics::Collider;
using physics::Rigidbody;

void Ragdoll::Awake() {
  if (!m_Pose) m_Pose = GetComponentInParent<HumanoidPose>();
  if (!m_Pose) m_Pose = GetComponentInChildren<HumanoidPose>(true);
  gather();
}

void Ragdoll::gather() {
  if (m_Limbs.empty()) {
    for (Collider* c : GetComponentsInChildren<Collider>(true)) {
      // An object with several solid colliders is listed once, since it gets a single body.
      if (c->isTrigger() || dynamic_cast<CharacterController*>(c) || &c->gameObject() == &gameObject()) continue;
      Ref<GameObject> limb(&c->gameObject());
      if (std::find(m_Limbs.begin(), m_Limbs.end(), limb) == m_Limbs.end()) m_Limbs.push_back(limb);
    }
  }
  m_Bodies.clear();
  m_Colliders.clear();
  for (const Ref<GameObject>& limb : m_Limbs) {
    GameObject* go = limb.Get();
    if (!go) continue;
    // A living puppet collides with nothing (the character's mover does that); its limbs' colliders would only
    // cost contact tests against everything the character walks through.
    for (Collider* c : go->GetComponents<Collider>()) {
      if (c->isTrigger()) continue;
      m_Colliders.emplace_back(c);
      if (!m_IsDead) c->SetEnabled(false);
    }
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    if (!rb) {
      rb = go->AddComponent<Rigidbody>();
      rb->SetMass(m_LimbMass);
    }
    rb->SetIsKinematic(!m_IsDead);
    m_Bodies.emplace_back(rb);
  }
  if (!m_Joints || m_Bodies.empty()) return;
  // The first body is the root that loose limbs hang from, so it gets no joint here. Listed as
  // hand, arm with the hand below the arm, the arm finds no limb above it and joins to the hand.
  Rigidbody* first = m_Bodies.front().Get();
  for (const Ref<Rigidbody>& ref : m_Bodies) {
    Rigidbody* rb = ref.Get();
    if (!rb || rb == first || rb->GetComponent<CharacterJoint>()) continue;
    Rigidbody* above = nullptr;
    for (Transform* t = rb->transform().parent(); t && !above; t = t->parent())
      for (const Ref<Rigidbody>& other : m_Bodies)
        if (other.Get() && &other->transform() == t) above = other.Get();
    CharacterJoint* joint = rb->gameObject().AddComponent<CharacterJoint>();
    joint->SetConnectedBody(above ? above : first);
  }
}

void Ragdoll::SetDead(const Vector3& push, physics::ForceMode mode) {
  if (m_IsDead) return;
  // The pose writer stops before the bodies go dynamic, or it would write over what the physics
  // does; the push comes last, when each body is dynamic and awake.
  m_IsDead = true;
  if (HumanoidPose* pose = m_Pose.Get()) pose->SetEnabled(false);
  for (const Ref<Collider>& c : m_Colliders)
    if (c) c->SetEnabled(true);
  for (const Ref<Rigidbody>& ref : m_Bodies) {
    Rigidbody* rb = ref.Get();
    if (!rb) continue;
    rb->SetIsKinematic(false);
    rb->WakeUp();
    rb->AddForce(push, mode);
  }
}

// Bodies destroyed since gather are dropped, so an index here can differ from the one in m_Bodies.
std::vector<Rigidbody*> Ragdoll::Rigidbodies() const {
  std::vector<Rigidbody*> out;
  for (const Ref<Rigidbody>& ref : m_Bodies)
    if (Rigidbody* rb = ref.Get()) out.push_back(rb);
  return out;
}

void Ragdoll::AddForce(const Vector3& force, physics::ForceMode mode) {
  for (Rigidbody* rb : Rigidbodies()) rb->AddForce(force, mode);
}

// The body and collider lists are not stored, because Awake rebuilds them through gather.
void Ragdoll::Reflect(Reflector& r) {
  r.Field("m_Limbs", m_Limbs);
  r.Field("m_Pose", m_Pose);
  r.Field("m_LimbMass", m_LimbMass);
  r.Field("m_Joints", m_Joints);
}

}  // namespace engine::anim

ENGINE_REGISTER_COMPONENT(engine::anim::Ragdoll);
