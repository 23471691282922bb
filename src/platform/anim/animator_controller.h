#pragma once
// AnimatorController: a state machine of animation clips, as data (assets/anim/*.json, {"type":
// "AnimatorController", ...}). One Animator per character plays it.
//
// - Parameters are named bools and triggers. A trigger stays set until a transition that tests it is taken (which
//   clears it) or it is reset.
// - A state plays one clip: its length in seconds, looping or not, the procedural motion that poses the body, and
//   events at times in seconds from the clip's start. A non-looping clip holds its last moment once it ends.
// - Transitions leave a state when all their conditions hold and, with m_HasExitTime, once the state's normalised
//   time (1 = one pass of the clip) has reached m_ExitTime. m_Duration is the cross-fade of the pose, in seconds.
//   Transitions of m_AnyStateTransitions are looked at first, from every state (never into the state already playing
//   unless m_CanTransitionToSelf).
//
// A broken controller (a transition or condition naming what does not exist, an event outside its clip) is a load
// error naming the field.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/reflect.h"

namespace engine::anim {

enum class eParameterType { Bool, Trigger };
enum class eConditionMode { If, IfNot };  // If: true or set; IfNot: false or not set
// The procedural motions of humanoid_pose.h.
enum class eMotion { None, Idle, Walk, Jump, Fall, Swing };

struct ParameterData {
  std::string m_Name;
  eParameterType m_Type = eParameterType::Bool;
  bool m_Default = false;  // bools only
  void Reflect(Reflector& r);
};

struct AnimationEventData {
  float m_Time = 0;  // seconds from the clip's start, 0..length
  std::string m_Name;
  void Reflect(Reflector& r);
};

struct ClipData {
  std::string m_Name;
  float m_Length = 1.f;  // seconds of one pass
  bool m_Loop = true;
  eMotion m_Motion = eMotion::None;
  std::vector<AnimationEventData> m_Events;
  void Reflect(Reflector& r);
};

struct ConditionData {
  std::string m_Parameter;
  eConditionMode m_Mode = eConditionMode::If;
  void Reflect(Reflector& r);
};

struct TransitionData {
  std::string m_To;
  std::vector<ConditionData> m_Conditions;
  bool m_HasExitTime = false;
  float m_ExitTime = 1.f;   // normalised time of the state
  float m_Duration = 0.1f;  // seconds of cross-fade
  bool m_CanTransitionToSelf = false;
  void Reflect(Reflector& r);
};

struct StateData {
  std::string m_Name;
  ClipData m_Clip;
  float m_Speed = 1.f;
  std::vector<TransitionData> m_Transitions;
  void Reflect(Reflector& r);
};

class AnimatorController : public Asset {
 public:
  std::vector<ParameterData> m_Parameters;
  std::string m_DefaultState;  // empty: the first state
  std::vector<StateData> m_States;
  std::vector<TransitionData> m_AnyStateTransitions;

  void Reflect(Reflector& r) override;

  // -1 when there is none.
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;

  // The machine with names resolved to indices, built when the data loads (or by Build after changing it in code).
  struct Condition {
    int parameter;
    eConditionMode mode;
    bool isTrigger;
  };
  struct Transition {
    int to;
    std::vector<Condition> conditions;
    bool hasExitTime;
    float exitTime;
    float duration;
    bool canTransitionToSelf;
  };
  struct State {
    std::vector<AnimationEventData> events;  // by time; equal times keep their order
    std::vector<Transition> transitions;
  };
  // Checks the data and builds the machine; throws LoadError naming the field of the first fault.
  void Build();
  const std::vector<State>& states() const { return m_Built; }
  const std::vector<Transition>& anyStateTransitions() const { return m_BuiltAny; }
  int defaultState() const { return m_Default; }

 private:
  std::vector<State> m_Built;
  std::vector<Transition> m_BuiltAny;
  int m_Default = -1;
};

}  // namespace engine::anim

namespace engine {
template <>
struct EnumNames<anim::eParameterType> {
  static constexpr const char* const k_Names[] = {"Bool", "Trigger"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<anim::eConditionMode> {
  static constexpr const char* const k_Names[] = {"If", "IfNot"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<anim::eMotion> {
  static constexpr const char* const k_Names[] = {"None", "Idle", "Walk", "Jump", "Fall", "Swing"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 6;
};
}  // namespace engine
