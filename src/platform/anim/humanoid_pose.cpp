/*
 * Poses a body's limbs from an animator's current motion. EvaluateMotion computes offsets and
 * angles from a motion and a phase, poseOf blends two such poses during a cross-fade, and Apply
 * adds the result to the rest transforms that bind recorded. Because bind takes the limbs' present
 * transforms as rest, they must not be in mid-pose then, so Rebind first puts the old limbs back.
 * While transforms are culled, Apply only marks the pose stale and pose() works it out on demand.
 */
#include "platform/anim/humanoid_pose.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"

namespace engine::anim {

namespace {

// Indexed like m_Limbs, so the order must match eLimb.
constexpr const char* k_LimbNames[k_LimbCount] = {"Body", "Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"};

float smooth(float t) {
  t = Mathf::Clamp01(t);
  return t * t * (3.f - 2.f * t);
}
// 0 to 1 over [a, b] of the phase, eased at both ends.
float span(float phase, float a, float b) {
  // The clamp in smooth holds the result at 0 before a and at 1 after b. a and b must differ, or
  // this divides by zero.
  return smooth((phase - a) / (b - a));
}
// With whole cycles the value is the same at phase 0 and 1, so a looping motion has no jump at the
// seam.
float wave(float phase, float cycles = 1.f) {
  return std::sin(2.f * Mathf::PI * cycles * phase);
}

// The z angle is mirrored between the sides, the x angle is shared.
void arms(Pose& p, float x, float outward = 0) {
  p[eLimb::ArmLeft].euler = {x, 0, outward};
  p[eLimb::ArmRight].euler = {x, 0, -outward};
}

// Depth first: a match deep under the first child wins over a direct second child. activeOnly
// filters matches only; the search still goes down through inactive objects.
Transform* findBelow(Transform& t, std::string_view name, bool activeOnly) {
  for (Transform* child : t.children()) {
    if (child->gameObject().name() == name && (!activeOnly || child->gameObject().activeInHierarchy())) return child;
    if (Transform* found = findBelow(*child, name, activeOnly)) return found;
  }
  return nullptr;
}

}  // namespace

// Angles blend per component, so a turn from -170 to 50 passes through -60 instead of taking the
// shorter way round.
Pose Pose::Lerp(const Pose& a, const Pose& b, float t) {
  Pose out;
  for (size_t i = 0; i < k_LimbCount; ++i) {
    out.limbs[i].offset = Vector3::LerpUnclamped(a.limbs[i].offset, b.limbs[i].offset, t);
    out.limbs[i].euler = Vector3::LerpUnclamped(a.limbs[i].euler, b.limbs[i].euler, t);
  }
  return out;
}

Pose EvaluateMotion(eMotion motion, float phase) {
  Pose p;
  switch (motion) {
    case eMotion::None:
      break;
    case eMotion::Idle: {
      float b = wave(phase);
      p[eLimb::Body].offset.y = 0.01f * b;
      arms(p, 2.f * b, 4.f + 2.f * b);
      p[eLimb::Head].euler.x = -2.f * b;
      break;
    }
    case eMotion::Walk: {
      float s = wave(phase);
      // Each arm swings against the leg on its side: at phase 0.25, s is 1, the left leg is at -30
      // and the left arm at 25.
      p[eLimb::LegLeft].euler.x = -30.f * s;
      p[eLimb::LegRight].euler.x = 30.f * s;
      p[eLimb::ArmLeft].euler = {25.f * s, 0, 4.f};
      p[eLimb::ArmRight].euler = {-25.f * s, 0, -4.f};
      // Highest while the legs pass each other, lowest with both feet down: twice per cycle.
      p[eLimb::Body].offset.y = 0.03f * std::cos(4.f * Mathf::PI * phase);
      p[eLimb::Body].euler.y = 5.f * s;
      p[eLimb::Head].euler.y = -5.f * s;
      break;
    }
    case eMotion::Jump: {
      // A finished span stays at 1, so later terms build on earlier ones. The arm goes to 40, then
      // 40 - 200 = -160, then -160 + 100 = -60; the body's height goes to -0.15, then stays at
      // 0.2.
      float crouch = span(phase, 0.f, 0.3f), leap = span(phase, 0.3f, 0.55f), curl = span(phase, 0.55f, 1.f);
      p[eLimb::Body].offset.y = -0.15f * crouch + 0.35f * leap;
      p[eLimb::Body].euler.x = 90.f * curl;                     // rolls forward into the ball
      float arm = 40.f * crouch - 200.f * leap + 100.f * curl;  // back, overhead, then hugging the knees
      arms(p, arm, 10.f * (1.f - curl));
      float leg = -30.f * crouch + 30.f * leap - 90.f * curl;
      p[eLimb::LegLeft].euler.x = p[eLimb::LegRight].euler.x = leg;
      p[eLimb::Head].euler.x = 20.f * curl;
      break;
    }
    case eMotion::Fall: {
      float f = wave(phase);
      arms(p, -150.f + 20.f * f, 30.f + 10.f * f);
      p[eLimb::LegLeft].euler.x = 20.f * f;
      p[eLimb::LegRight].euler.x = -20.f * f;
      p[eLimb::Body].euler.x = -10.f;
      p[eLimb::Head].euler.x = -15.f;
      break;
    }
    case eMotion::Swing: {
      // The factors of each sum add up to 0 (arms: -170 + 120 + 50), so the motion ends at rest.
      // Keep that when changing one.
      float windUp = span(phase, 0.f, 0.5f), strike = span(phase, 0.5f, 0.62f), recover = span(phase, 0.62f, 1.f);
      arms(p, -170.f * windUp + 120.f * strike + 50.f * recover);  // overhead, down in front, back to rest
      p[eLimb::Body].euler.x = -15.f * windUp + 40.f * strike - 25.f * recover;
      p[eLimb::Body].offset.y = 0.05f * windUp - 0.1f * strike + 0.05f * recover;
      p[eLimb::LegLeft].euler.x = -10.f * strike * (1.f - recover);  // a step into the blow
      p[eLimb::Head].euler.x = -10.f * windUp + 25.f * strike - 15.f * recover;
      break;
    }
  }
  return p;
}

Transform* HumanoidPose::limb(eLimb l) const {
  // Once bound, the limbs come from m_Rest, including those found by name; a change to m_Limbs
  // shows only after Rebind.
  if (m_Bound) return m_Rest[size_t(l)].limb.Get();
  return m_Limbs[size_t(l)].Get();
}

void HumanoidPose::bind() {
  for (size_t i = 0; i < k_LimbCount; ++i) {
    // An assigned limb wins, then an active object of that name, then an inactive one. So where
    // two bodies share limb names, the active one is preferred.
    Transform* t = m_Limbs[i].Get();
    if (!t) t = findBelow(transform(), k_LimbNames[i], true);
    if (!t) t = findBelow(transform(), k_LimbNames[i], false);
    // A limb that is not found gets an empty entry, which Apply skips.
    m_Rest[i] = t ? Rest{t, t->localPosition(), t->localRotation()} : Rest{};
  }
  // The rest pose holds for the rig as bound, so whether a limb already moves with the body is settled here too.
  Transform* body = m_Rest[size_t(eLimb::Body)].limb.Get();
  for (eLimb l : {eLimb::Head, eLimb::ArmLeft, eLimb::ArmRight}) {
    Rest& r = m_Rest[size_t(l)];
    // A limb under the body already moves with it through its parent, and adding the body's offset
    // would move it twice.
    r.ridesOnBody = body && r.limb && !r.limb->IsChildOf(body);
  }
  m_Bound = true;
}

void HumanoidPose::Rebind() {
  // Without this, a limb kept across the rebind would have its posed transform recorded as rest,
  // and the error would grow with each call.
  for (Rest& r : m_Rest)
    if (Transform* t = r.limb.Get()) {
      t->SetLocalPosition(r.position);
      t->SetLocalRotation(r.rotation);
    }
  bind();
}

namespace {
Pose poseOf(const Animator& animator) {
  Pose pose = EvaluateMotion(animator.currentMotion().motion, animator.currentMotion().phase);
  // blendWeight is the current state's share: at 0.25 the result is three quarters the previous
  // motion.
  if (animator.IsInTransition()) {
    MotionSample prev = animator.previousMotion();
    pose = Pose::Lerp(EvaluateMotion(prev.motion, prev.phase), pose, animator.blendWeight());
  }
  return pose;
}
}  // namespace

const Pose& HumanoidPose::pose() const {
  // Computed from the animator as it is at the time of asking, then kept until a later Apply. With
  // no Animator on the object, the last pose stays.
  if (m_PoseStale) {
    m_PoseStale = false;
    if (const Animator* a = GetComponent<Animator>()) m_Pose = poseOf(*a);
  }
  return m_Pose;
}

void HumanoidPose::Apply(const Animator& animator) {
  if (!m_Bound) bind();
  // Nothing reads a culled body's limbs: the pose is worked out only if asked for.
  if (animator.CullsTransforms()) {
    m_PoseStale = true;
    return;
  }
  const Pose pose = poseOf(animator);
  m_Pose = pose;
  m_PoseStale = false;
  // Checked again here because the body's reference may have become null since bind.
  const bool hasBody = bool(m_Rest[size_t(eLimb::Body)].limb);
  for (size_t i = 0; i < k_LimbCount; ++i) {
    const Rest& rest = m_Rest[i];
    Transform* t = rest.limb.Get();
    if (!t) continue;
    Vector3 offset = pose.limbs[i].offset;
    if (rest.ridesOnBody && hasBody) offset += pose[eLimb::Body].offset;
    // Starts from rest, not from the present position, so frames do not add up. m_Size scales
    // offsets but not angles: 0.03 at size 2 moves 0.06.
    t->SetLocalPosition(rest.position + offset * m_Size);
    t->SetLocalRotation(rest.rotation * Quaternion::Euler(pose.limbs[i].euler));
  }
}

void HumanoidPose::Reflect(Reflector& r) {
  // Each limb has its own field name, so stored data does not depend on the order of eLimb.
  r.Field("m_Body", m_Limbs[size_t(eLimb::Body)]);
  r.Field("m_Head", m_Limbs[size_t(eLimb::Head)]);
  r.Field("m_ArmLeft", m_Limbs[size_t(eLimb::ArmLeft)]);
  r.Field("m_ArmRight", m_Limbs[size_t(eLimb::ArmRight)]);
  r.Field("m_LegLeft", m_Limbs[size_t(eLimb::LegLeft)]);
  r.Field("m_LegRight", m_Limbs[size_t(eLimb::LegRight)]);
  r.Field("m_Size", m_Size);
}

}  // namespace engine::anim

ENGINE_REGISTER_COMPONENT(engine::anim::HumanoidPose);
