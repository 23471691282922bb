/*
 * Plays state-machine animation. A system walks the enabled animators after Update, advances their
 * clocks and then lets the object's pose read the result. Within an animator, named parameters
 * decide which transition is ready, take uses up its triggers and enters the target state, and
 * fireEvents delivers the clip events that the clock passes. Receivers may destroy, disable or
 * redirect the animator during a step, so references and an entry counter are checked again after
 * they run. State time keeps growing over loops and is folded into a phase only when sampled.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/humanoid_pose.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace engine::anim {

namespace {

// Transitions taken within one update at most: a controller whose transitions keep holding (A to B and B to A on
// the same bool) would otherwise never finish the frame.
constexpr int k_MaxHops = 8;

// Entries hold references, so an animator destroyed during the pass reads as empty instead of
// dangling.
class AnimatorSystem final : public System {
 public:
  static AnimatorSystem& Get() { return Runtime::Current().Service<AnimatorSystem>(); }
  // After Update, before the tweens (priority 0): parameters set in Update count this frame, and a tween started
  // by an animation event gets its first step in the same frame.
  int Priority() const override { return -10; }

  // A second Add is ignored, but one that follows a Remove appends a new entry, since the old one
  // has been emptied.
  void Add(Animator* a) {
    for (const Entry& e : m_List)
      if (e.animator == a) return;
    m_List.push_back({a, nullptr});
  }
  void Remove(Animator* a) {
    for (Entry& e : m_List)
      if (e.animator == a) e.animator.Reset();  // compacted after the pass: the list may be being walked
    m_Dirty = true;
  }

  void AfterUpdate() override {
    float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
    // By index over the animators present when the pass began; one enabled by an event starts next frame.
    size_t n = m_List.size();
    for (size_t i = 0; i < n; ++i) {
      Animator* a = m_List[i].animator.Get();
      if (!a || !a->isActiveAndEnabled()) continue;
      a->Internal_Advance(a->updateMode() == Animator::eUpdateMode::UnscaledTime ? unscaled : scaled);
      // Fetched again by index: event receivers may have destroyed or disabled the animator, or
      // enabled another one and so reallocated the list.
      if (!(a = m_List[i].animator.Get()) || !a->isActiveAndEnabled()) continue;
      if (HumanoidPose* pose = poseOf(m_List[i]); pose && pose->isActiveAndEnabled()) pose->Apply(*a);
    }
    if (m_Dirty) {
      std::erase_if(m_List, [](const Entry& e) { return !e.animator; });
      m_Dirty = false;
    }
  }

 private:
  struct Entry {
    Ref<Animator> animator;
    Ref<HumanoidPose> pose;  // the object's first pose, as GetComponent finds it; looked for again once gone
  };
  static HumanoidPose* poseOf(Entry& e) {
    HumanoidPose* pose = e.pose.Get();
    if (!pose || pose->Internal_Destroying()) e.pose = pose = e.animator->GetComponent<HumanoidPose>();
    return pose;
  }
  std::vector<Entry> m_List;
  bool m_Dirty = false;
};

}  // namespace

// Restarts from the default state and drops parameter values and any fade. Without a default state
// the values stay empty, which the parameter methods check for. Triggers start unset even if the
// data gives them a default of true.
void Animator::SetController(const AnimatorController* controller) {
  m_Controller = controller;
  m_Values.clear();
  m_State = m_Previous = -1;
  if (!controller || controller->defaultState() < 0) return;
  for (const ParameterData& p : controller->m_Parameters)
    m_Values.push_back(p.m_Type == eParameterType::Bool && p.m_Default);
  enter(controller->defaultState(), 0, 0);
}

// An asset of another type casts to null and leaves the animator without a controller.
void Animator::SetControllerPath(std::string path) {
  m_ControllerPath = std::move(path);
  SetController(m_ControllerPath.empty() ? nullptr
                                         : dynamic_cast<AnimatorController*>(Assets::LoadAsset(m_ControllerPath)));
}

void Animator::SetBool(std::string_view name, bool value) {
  if (const AnimatorController* c = controller(); c && !m_Values.empty())
    if (int p = c->FindParameter(name); p >= 0) m_Values[size_t(p)] = value;
}
bool Animator::GetBool(std::string_view name) const {
  const AnimatorController* c = controller();
  int p = c && !m_Values.empty() ? c->FindParameter(name) : -1;
  return p >= 0 && m_Values[size_t(p)];
}
// A trigger shares the storage of the bools and stays set until a transition that requires it is
// taken, or until ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
  SetBool(name, true);
}
void Animator::ResetTrigger(std::string_view name) {
  SetBool(name, false);
}
bool Animator::HasParameter(std::string_view name) const {
  const AnimatorController* c = controller();
  return c && c->FindParameter(name) >= 0;
}

const AnimatorController::State* Animator::state(int i) const {
  return &controller()->states()[size_t(i)];
}
const StateData& Animator::data(int i) const {
  return controller()->m_States[size_t(i)];
}

// Switches at once, without a fade, and restarts the state even if it is already current; unknown
// names are ignored. On a clip of 2 seconds, 0.5 starts at second 1. Only looping clips accept a
// start beyond 1.
void Animator::Play(std::string_view name, float normalizedTime) {
  const AnimatorController* c = controller();
  int s = c ? c->FindState(name) : -1;
  if (s < 0) return;
  const ClipData& clip = data(s).m_Clip;
  float t = std::max(0.f, clip.m_Loop ? normalizedTime : std::min(normalizedTime, 1.f));
  enter(s, double(t) * clip.m_Length, 0);
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
  if (!controller() || m_State < 0) return {};
  const ClipData& clip = data(m_State).m_Clip;
  // For a looping clip the normalised time passes 1: second 5 of a 2-second clip reads 2.5.
  return {data(m_State).m_Name, float(m_Time / clip.m_Length), clip.m_Length, clip.m_Loop};
}

// Only one outgoing state is kept, so a transition during a fade drops the older one. Starting at
// 0 marks the state fresh, which lets events at time 0 fire. The entry counter changes even when a
// state re-enters itself, which comparing state numbers would miss.
void Animator::enter(int s, double time, float fade) {
  if (fade > 0 && m_State >= 0) {
    m_Previous = m_State;
    m_PreviousTime = m_Time;
    m_FadeElapsed = 0;
    m_FadeDuration = fade;
  } else {
    m_Previous = -1;
  }
  m_State = s;
  m_Time = time;
  m_Fresh = time == 0;
  ++m_Entries;
}

// The exit time is a share of the clip length: 0.75 on 2 seconds means second 1.5. Time does not
// wrap, so a looping state that has passed it once keeps satisfying it.
bool Animator::holds(const AnimatorController::Transition& t, double time, int fromState) const {
  if (t.hasExitTime && time < double(t.exitTime) * data(fromState).m_Clip.m_Length) return false;
  for (const AnimatorController::Condition& c : t.conditions)
    if (m_Values[size_t(c.parameter)] != (c.mode == eConditionMode::If)) return false;
  return true;
}

// Transitions from any state are tried before the state's own, and within each list the first that
// holds wins.
const AnimatorController::Transition* Animator::readyTransition() const {
  for (const auto& t : controller()->anyStateTransitions())
    if ((t.to != m_State || t.canTransitionToSelf) && holds(t, m_Time, m_State)) return &t;
  for (const auto& t : state(m_State)->transitions)
    if (holds(t, m_Time, m_State)) return &t;
  return nullptr;
}

// Triggers are cleared before the new state is entered, so one trigger cannot drive a second
// transition in the same update.
void Animator::take(const AnimatorController::Transition& t) {
  for (const AnimatorController::Condition& c : t.conditions)
    if (c.isTrigger && c.mode == eConditionMode::If) m_Values[size_t(c.parameter)] = false;
  enter(t.to, 0, t.duration);
}

// Receivers are collected first because a callback may add or remove components, which would
// disturb a walk over the live list. Each is checked again just before its call.
void Animator::deliver(const std::string& name) {
  std::vector<Ref<Component>> receivers;
  for (const auto& c : gameObject().components())
    if (engine::detail::ComponentAs<IAnimationEventReceiver>(c.get())) receivers.emplace_back(c.get());
  for (const Ref<Component>& r : receivers)
    if (Component* c = r.Get(); c && c->isActiveAndEnabled())
      engine::detail::ComponentAs<IAnimationEventReceiver>(c)->OnAnimationEvent(name);
}

// Fires events after from and up to and including to, so adjoining steps neither repeat nor miss
// one. Returns false when a receiver has destroyed or disabled the animator or entered a state;
// the caller must then leave the state alone.
bool Animator::fireEvents(double from, double to) {
  const std::vector<AnimationEventData>& events = state(m_State)->events;
  if (events.empty()) return true;
  const ClipData& clip = data(m_State).m_Clip;
  // Copied before the first event clears m_Fresh, so several events at time 0 can all fire.
  bool includeStart = m_Fresh;
  uint64_t entries = m_Entries;
  Ref<Animator> self(this);
  auto fire = [&](double at, const std::string& name) {
    if (!(includeStart ? at >= from : at > from) || at > to) return true;
    m_Time = at;  // a receiver that stops the animator leaves it here, so nothing fires twice
    m_Fresh = false;
    deliver(name);
    return self && isActiveAndEnabled() && m_Entries == entries;
  };
  if (!clip.m_Loop) {
    for (const AnimationEventData& e : events)
      if (!fire(e.m_Time, e.m_Name)) return false;
    return true;
  }
  double length = clip.m_Length;
  // One pass early: rounding in the division must not skip the pass that holds the first due event.
  auto first = std::max<int64_t>(0, int64_t(std::floor(from / length)) - 1);
  // With length 2, a step from 3.5 to 4.5 and an event at 0.25, passes 0 to 2 are tried; only pass
  // 2, at 4.25, falls inside.
  auto last = int64_t(std::floor(to / length));
  for (int64_t k = first; k <= last; ++k)
    for (const AnimationEventData& e : events)
      if (!fire(double(k) * length + e.m_Time, e.m_Name)) return false;
  return true;
}

void Animator::Internal_Advance(float dt) {
  const AnimatorController* c = controller();
  if (!c || m_State < 0 || m_Values.size() != c->m_Parameters.size()) return;
  double step = double(dt) * m_Speed;

  // The fade advances before transitions are looked at, so one that begins in this update starts
  // at weight 0. The outgoing state keeps playing at its own speed, while the fade follows the
  // animator's speed alone.
  if (m_Previous >= 0) {
    const StateData& prev = data(m_Previous);
    m_PreviousTime += step * prev.m_Speed;
    if (!prev.m_Clip.m_Loop) m_PreviousTime = std::min(m_PreviousTime, double(prev.m_Clip.m_Length));
    m_FadeElapsed += float(step);
    if (m_FadeElapsed >= m_FadeDuration) m_Previous = -1;
  }

  double remaining = step;
  // Transitions already due are taken first and use no time; then the state plays up to its end of
  // step or its next exit. After the hop limit, the remaining time plays without further
  // transitions.
  for (int hops = 0;;) {
    if (hops < k_MaxHops)
      if (const AnimatorController::Transition* t = readyTransition()) {
        take(*t);
        ++hops;
        continue;
      }
    const StateData& s = data(m_State);
    double length = s.m_Clip.m_Length;
    double from = m_Time, to = from + remaining * s.m_Speed;
    // The first exit time crossed in this step ends the step there; the rest plays in the next state.
    double stop = to;
    const AnimatorController::Transition* exit = nullptr;
    if (hops < k_MaxHops)
      for (const auto& t : state(m_State)->transitions) {
        // On a 2-second clip, an exit time of 0.75 lies at 1.5; a step from 1.4 to 1.6 stops there
        // and leaves 0.1 for the next state. Of two equal exit times, the one listed first wins.
        double at = double(t.exitTime) * length;
        if (t.hasExitTime && at > from && at <= stop && !(exit && at >= stop) && holds(t, at, m_State)) {
          stop = at;
          exit = &t;
        }
      }
    double end = s.m_Clip.m_Loop ? stop : std::min(stop, length);
    // The rest of the step is dropped here, because writing m_Time now would overwrite what the
    // receiver set, or touch a destroyed animator.
    if (!fireEvents(from, end)) return;
    m_Time = end;
    m_Fresh = false;
    if (!exit) break;
    // Converts clip time back to animator time: at state speed 2, an overshoot of 0.1 leaves 0.05.
    remaining = s.m_Speed > 0 ? (to - stop) / s.m_Speed : 0;
    take(*exit);
    ++hops;
  }
}

// Looping clips keep the fraction, so second 5 of 2 gives phase 0.5; others hold at 1 after their
// end.
MotionSample Animator::sample(int s, double time) const {
  if (!controller() || s < 0) return {};
  const ClipData& clip = data(s).m_Clip;
  double t = time / clip.m_Length;
  float phase = clip.m_Loop ? float(t - std::floor(t)) : float(std::clamp(t, 0.0, 1.0));
  return {clip.m_Motion, phase};
}

MotionSample Animator::currentMotion() const {
  return sample(m_State, m_Time);
}
MotionSample Animator::previousMotion() const {
  return sample(m_Previous, m_PreviousTime);
}
// The weight of the current state against the previous one: 0.1 seconds into a fade of 0.25 gives
// 0.4.
float Animator::blendWeight() const {
  return m_Previous < 0 || m_FadeDuration <= 0 ? 1.f : std::clamp(m_FadeElapsed / m_FadeDuration, 0.f, 1.f);
}

// The culling mode has an effect only in batch mode.
bool Animator::CullsTransforms() const {
  return m_CullingMode == eCullingMode::CullUpdateTransforms && Application::isBatchMode();
}

// Passed on to the pose; the animator's own state and time do not change.
void Animator::Rebind() {
  if (HumanoidPose* pose = GetComponent<HumanoidPose>()) pose->Rebind();
}

void Animator::Awake() {
  // Skipped when a controller is already set, since setting it again would reset state and
  // parameters.
  if (!controller() && !m_ControllerPath.empty()) SetControllerPath(m_ControllerPath);
}
void Animator::OnEnable() {
  AnimatorSystem::Get().Add(this);
}
void Animator::OnDisable() {
  // The service may already be gone, in which case there is no entry to remove.
  if (auto* s = Runtime::Current().FindService<AnimatorSystem>()) s->Remove(this);
}

void Animator::Reflect(Reflector& r) {
  r.Field("m_Controller", m_ControllerPath);
  r.Field("m_Speed", m_Speed);
  r.Field("m_UpdateMode", m_UpdateMode);
  r.Field("m_CullingMode", m_CullingMode);
  r.Field("m_Avatar", m_Avatar);
  // Loaded with the template, so a missing or broken controller is found when the data loads.
  if (!r.IsReading()) return;
  if (!m_ControllerPath.empty()) {
    Asset* a = Assets::LoadReferenced(r, "m_Controller", m_ControllerPath, "animator controller");
    if (!dynamic_cast<AnimatorController*>(a))
      r.Fail("m_Controller", "\"" + m_ControllerPath + "\" is not an animator controller");
  }
  // Also runs for an empty path, which clears the controller.
  SetControllerPath(m_ControllerPath);
}

}  // namespace engine::anim

ENGINE_REGISTER_COMPONENT(engine::anim::Animator);
