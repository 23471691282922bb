/*
 * Maps an animation state machine to its serialized fields and turns it into a form that is played
 * by index instead of by name. Reading a controller ends in Build, which checks the data, resolves
 * names through FindState and FindParameter, and fills m_Built, m_BuiltAny and m_Default. Built
 * states keep the order of m_States, so one index serves both lists. Data changed in code has no
 * effect on the built machine until Build runs again.
 */
#include "platform/anim/animator_controller.h"

#include <algorithm>

namespace engine::anim {

void ParameterData::Reflect(Reflector& r) {
  r.Field("m_Name", m_Name);
  r.Field("m_Type", m_Type);
  r.Field("m_Default", m_Default);
}

void AnimationEventData::Reflect(Reflector& r) {
  r.Field("m_Time", m_Time);
  r.Field("m_Name", m_Name);
}

void ClipData::Reflect(Reflector& r) {
  r.Field("m_Name", m_Name);
  r.Field("m_Length", m_Length);
  r.Field("m_Loop", m_Loop);
  r.Field("m_Motion", m_Motion);
  r.Field("m_Events", m_Events);
}

void ConditionData::Reflect(Reflector& r) {
  r.Field("m_Parameter", m_Parameter);
  r.Field("m_Mode", m_Mode);
}

void TransitionData::Reflect(Reflector& r) {
  r.Field("m_To", m_To);
  r.Field("m_Conditions", m_Conditions);
  r.Field("m_HasExitTime", m_HasExitTime);
  r.Field("m_ExitTime", m_ExitTime);
  r.Field("m_Duration", m_Duration);
  r.Field("m_CanTransitionToSelf", m_CanTransitionToSelf);
}

void StateData::Reflect(Reflector& r) {
  r.Field("m_Name", m_Name);
  r.Field("m_Clip", m_Clip);
  r.Field("m_Speed", m_Speed);
  r.Field("m_Transitions", m_Transitions);
}

void AnimatorController::Reflect(Reflector& r) {
  r.Field("m_Parameters", m_Parameters);
  r.Field("m_DefaultState", m_DefaultState);
  r.Field("m_States", m_States);
  r.Field("m_AnyStateTransitions", m_AnyStateTransitions);
  // All fields are filled by now, which Build needs because a transition may name any state or
  // parameter. Writing leaves the built machine alone.
  if (r.IsReading()) Build();
}

// The first match wins, and the comparison is exact. Build relies on this to notice duplicates.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < m_States.size(); ++i)
    if (m_States[i].m_Name == name) return int(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < m_Parameters.size(); ++i)
    if (m_Parameters[i].m_Name == name) return int(i);
  return -1;
}

void AnimatorController::Build() {
  // Throws, so the checks below need no return of their own: code after a failed check can rely on
  // what was checked.
  auto fail = [this](const std::string& field, const std::string& message) {
    throw LoadError(assetPath(), "AnimatorController", field, message);
  };
  auto at = [](const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; };

  for (size_t i = 0; i < m_Parameters.size(); ++i) {
    if (m_Parameters[i].m_Name.empty()) fail(at("m_Parameters", i) + ".m_Name", "a parameter needs a name");
    // The lookup gives the first holder of a name: with "Walk" at 0 and 2, the pass for i = 2 gets
    // 0 back and fails.
    if (FindParameter(m_Parameters[i].m_Name) != int(i))
      fail(at("m_Parameters", i) + ".m_Name", "\"" + m_Parameters[i].m_Name + "\" is declared twice");
  }
  auto transition = [&](const TransitionData& t, const std::string& field) {
    // A negative cross-fade is raised to 0 rather than rejected, unlike a negative exit time.
    Transition out{FindState(t.m_To),      {}, t.m_HasExitTime, t.m_ExitTime, std::max(0.f, t.m_Duration),
                   t.m_CanTransitionToSelf};
    if (out.to < 0) fail(field + ".m_To", "no state is named \"" + t.m_To + "\"");
    if (t.m_HasExitTime && t.m_ExitTime < 0) fail(field + ".m_ExitTime", "an exit time cannot be negative");
    for (size_t c = 0; c < t.m_Conditions.size(); ++c) {
      int p = FindParameter(t.m_Conditions[c].m_Parameter);
      if (p < 0)
        fail(field + "." + at("m_Conditions", c) + ".m_Parameter",
             "no parameter is named \"" + t.m_Conditions[c].m_Parameter + "\"");
      // The trigger flag is copied into the condition, so its user need not look up the
      // parameter's type.
      out.conditions.push_back(
          {p, t.m_Conditions[c].m_Mode, m_Parameters[size_t(p)].m_Type == eParameterType::Trigger});
    }
    // Without a condition or an exit time a transition would be taken on every update.
    if (t.m_Conditions.empty() && !t.m_HasExitTime) fail(field, "a transition needs a condition or an exit time");
    return out;
  };

  // The machine is assembled in locals and moved into the members only at the end, so a throw on
  // the way leaves the previously built one whole.
  std::vector<State> built;
  for (size_t i = 0; i < m_States.size(); ++i) {
    const StateData& s = m_States[i];
    std::string field = at("m_States", i);
    if (s.m_Name.empty()) fail(field + ".m_Name", "a state needs a name");
    if (FindState(s.m_Name) != int(i)) fail(field + ".m_Name", "\"" + s.m_Name + "\" is declared twice");
    // A clip shorter than a millisecond would loop thousands of times in one frame.
    if (s.m_Clip.m_Length < 1e-3f) fail(field + ".m_Clip.m_Length", "a clip must last at least 0.001 s");
    if (s.m_Speed < 0) fail(field + ".m_Speed", "a state cannot play backwards");
    State st;
    for (size_t e = 0; e < s.m_Clip.m_Events.size(); ++e) {
      const AnimationEventData& ev = s.m_Clip.m_Events[e];
      // Both ends count as inside: in a 2 s clip, events at 0 and at 2 pass and one at 2.1 fails.
      if (ev.m_Time < 0 || ev.m_Time > s.m_Clip.m_Length)
        fail(field + ".m_Clip." + at("m_Events", e) + ".m_Time", "the event lies outside its clip");
      if (ev.m_Name.empty()) fail(field + ".m_Clip." + at("m_Events", e) + ".m_Name", "an event needs a name");
      st.events.push_back(ev);
    }
    // Stable, so events sharing a time keep their listed order: times 0.5, 0.2, 0.5 become 0.2,
    // then the first 0.5, then the second.
    std::stable_sort(st.events.begin(), st.events.end(),
                     [](const AnimationEventData& a, const AnimationEventData& b) { return a.m_Time < b.m_Time; });
    built.push_back(std::move(st));
  }
  // Transitions after all states exist, so they may point forward.
  for (size_t i = 0; i < m_States.size(); ++i)
    for (size_t t = 0; t < m_States[i].m_Transitions.size(); ++t)
      built[i].transitions.push_back(
          transition(m_States[i].m_Transitions[t], at("m_States", i) + "." + at("m_Transitions", t)));
  std::vector<Transition> any;
  for (size_t t = 0; t < m_AnyStateTransitions.size(); ++t)
    any.push_back(transition(m_AnyStateTransitions[t], at("m_AnyStateTransitions", t)));

  // An empty name picks state 0 if there is one. With no states the lookup gives -1, and the
  // message below tells that case from an unknown name.
  int def = m_DefaultState.empty() && !m_States.empty() ? 0 : FindState(m_DefaultState);
  if (def < 0)
    fail("m_DefaultState",
         m_States.empty() ? "the controller has no state" : "no state is named \"" + m_DefaultState + "\"");
  // Every check has passed, so the three members change together and their indices agree.
  m_Built = std::move(built);
  m_BuiltAny = std::move(any);
  m_Default = def;
}

}  // namespace engine::anim

ENGINE_REGISTER_ASSET(engine::anim::AnimatorController);
