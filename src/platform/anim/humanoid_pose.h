#pragma once
// Procedural poses of a low-poly humanoid: body, head, two arms, two legs. Each frame, after its Animator has
// advanced, the pose of the animator's motion at its phase (cross-faded during a transition) is written to the limb
// objects as an offset from their rest pose, so a renderer can draw them and a ragdoll can take them over: disable
// this component and the limbs keep whatever the physics gives them.
//
// The rig: each limb is an object placed at its joint (hip, shoulder, neck; the body at the waist) with its mesh
// hanging from there, a leg or an arm pointing down. The rest pose is the limbs' local position and rotation when
// they are bound (first use or Rebind). Limbs not named in the fields are found below the object by name: "Body",
// "Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight". A missing limb is skipped. The head and arms ride on the
// body's movement even when they are not its children.
#include <array>

#include "platform/anim/animator_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::anim {

class Animator;

enum class eLimb { Body, Head, ArmLeft, ArmRight, LegLeft, LegRight, Count };
inline constexpr size_t k_LimbCount = size_t(eLimb::Count);

struct LimbPose {
  Vector3 offset;  // from the rest position, in units of a body about 1.8 tall (scaled by m_Size)
  Vector3 euler;   // degrees from the rest rotation; x < 0 swings a hanging limb forward
};

struct Pose {
  std::array<LimbPose, k_LimbCount> limbs{};
  const LimbPose& operator[](eLimb l) const { return limbs[size_t(l)]; }
  LimbPose& operator[](eLimb l) { return limbs[size_t(l)]; }
  static Pose Lerp(const Pose& a, const Pose& b, float t);
};

// The pose of a motion at a phase of its clip (0..1).
//   Idle   breathing: the body rises and falls a little, the arms sway, the head nods.
//   Walk   a stride: legs swing opposite each other, each arm against its leg, the body bobs twice per cycle.
//   Jump   crouch (to 0.3), leap with the arms thrown up (to 0.55), then curl into a ball.
//   Fall   arms up and flailing, legs kicking.
//   Swing  a two-handed overhead blow: wind-up (to 0.5), strike (to 0.62, the moment of impact), recovery.
Pose EvaluateMotion(eMotion motion, float phase);

class HumanoidPose : public Component {
 public:
  // Writes the animator's current pose to the limbs (unless the animator culls its transforms).
  void Apply(const Animator& animator);
  // Puts the bound limbs back at rest, then finds the limbs again and takes their rest pose.
  void Rebind();

  Transform* limb(eLimb l) const;
  // The pose last applied (worked out on demand while the animator culls its transforms).
  const Pose& pose() const;
  // Scales the offsets; the giant's body is larger than a crowd member's.
  float size() const { return m_Size; }
  void SetSize(float s) { m_Size = s; }

  void Reflect(Reflector& r) override;

 private:
  void bind();

  std::array<Ref<Transform>, k_LimbCount> m_Limbs;
  float m_Size = 1.f;
  struct Rest {
    Ref<Transform> limb;
    Vector3 position;
    Quaternion rotation;
    bool ridesOnBody = false;  // the head or an arm, not below the body when bound
  };
  std::array<Rest, k_LimbCount> m_Rest;
  bool m_Bound = false;
  mutable Pose m_Pose;
  mutable bool m_PoseStale = false;
};

}  // namespace engine::anim
