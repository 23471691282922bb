#pragma once
// Animator: plays an AnimatorController on its object. Gameplay sets parameters (SetBool("Walk", true),
// SetTrigger("JumpToBall")); the animator follows the transitions, keeps the current state and its time, delivers
// the clips' events, and poses the body through a HumanoidPose on the same object.
//
// Animators advance after Update, before tweens (the frame's AfterUpdate), so a parameter set in Update takes
// effect in the same frame. A clip's events reach every enabled component of the object that implements
// IAnimationEventReceiver, each event exactly once per pass of the clip, in time order, however long the frame: a
// frame that spans several event times (or several loops) delivers all of them. A receiver may switch the object
// off, change state or set parameters; the events after that point wait (or, with the object off, stop).
// Switching the object off keeps the state; it goes on from there when switched on again.
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::anim {

class IAnimationEventReceiver {
 public:
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(std::string_view name) = 0;
};

struct AnimatorStateInfo {
  std::string_view name;
  // Passes of the clip since the state began (1.5 = halfway through the second); at most 1 for a clip that does
  // not loop.
  float normalizedTime = 0;
  float length = 0;  // seconds of one pass
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

// A motion at a point of its clip: phase 0..1 within the pass.
struct MotionSample {
  eMotion motion = eMotion::None;
  float phase = 0;
};

class Animator : public Component {
 public:
  enum class eUpdateMode { Normal, UnscaledTime };
  // CullUpdateTransforms: while nothing is drawn (Application::isBatchMode) the pose is not written to the limbs;
  // states, parameters and events go on. Only for bodies whose limbs a renderer alone reads: no ragdoll, no hit boxes,
  // no gameplay code looking at a hand.
  enum class eCullingMode { AlwaysAnimate, CullUpdateTransforms };

  const AnimatorController* controller() const { return m_Controller.Get(); }
  // Starts the controller from its default state with its parameters' defaults.
  void SetController(const AnimatorController* controller);
  // Loads the controller asset at path (relative to the assets folder) and sets it.
  void SetControllerPath(std::string path);

  // Names the controller does not have are ignored; reading one gives false.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;  // for a trigger: whether it is set
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // Jumps to a state, with no cross-fade. An unknown name is ignored.
  void Play(std::string_view state, float normalizedTime = 0);
  AnimatorStateInfo GetCurrentStateInfo() const;
  bool IsInTransition() const { return m_Previous >= 0; }

  // Multiplies the playback speed of every state; 0 freezes it.
  float speed() const { return m_Speed; }
  void SetSpeed(float s) { m_Speed = s < 0 ? 0 : s; }
  eUpdateMode updateMode() const { return m_UpdateMode; }
  void SetUpdateMode(eUpdateMode m) { m_UpdateMode = m; }
  eCullingMode cullingMode() const { return m_CullingMode; }
  void SetCullingMode(eCullingMode m) { m_CullingMode = m; }
  // Whether the pose is left off the limbs this frame.
  bool CullsTransforms() const;
  // The rig the body is built for ("Humanoid"); a skin hands its own over when it replaces the body.
  const std::string& avatar() const { return m_Avatar; }
  void SetAvatar(std::string a) { m_Avatar = std::move(a); }
  // Binds the pose to the body as it is now (after a skin change); the state and parameters stay.
  void Rebind();

  // What the pose shows now: the current state's motion and, while cross-fading, the previous state's and the
  // current one's weight (0..1).
  MotionSample currentMotion() const;
  MotionSample previousMotion() const;
  float blendWeight() const;

  void Reflect(Reflector& r) override;

  // Advances by dt seconds of the frame (the animator's speed applies); the frame calls this.
  void Internal_Advance(float dt);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  const AnimatorController::State* state(int i) const;
  const StateData& data(int i) const;
  bool holds(const AnimatorController::Transition& t, double time, int fromState) const;
  const AnimatorController::Transition* readyTransition() const;
  void take(const AnimatorController::Transition& t);
  void enter(int state, double time, float fade);
  // Delivers the current state's events in (from, to] ([from, to] for a state just entered); false when a receiver
  // switched the animator off or changed its state.
  bool fireEvents(double from, double to);
  void deliver(const std::string& name);
  MotionSample sample(int state, double time) const;

  std::string m_ControllerPath;
  Ref<const AnimatorController> m_Controller;
  float m_Speed = 1.f;
  eUpdateMode m_UpdateMode = eUpdateMode::Normal;
  eCullingMode m_CullingMode = eCullingMode::AlwaysAnimate;
  std::string m_Avatar = "Humanoid";

  std::vector<bool> m_Values;  // per parameter: a bool's value, a trigger's being set
  int m_State = -1;
  double m_Time = 0;       // seconds into the state's clip, past the length for loops
  bool m_Fresh = false;    // entered and not yet advanced: its events at time 0 are still due
  uint64_t m_Entries = 0;  // counts state changes, to notice one made by an event's receiver
  int m_Previous = -1;     // the state faded out of, while cross-fading
  double m_PreviousTime = 0;
  float m_FadeElapsed = 0, m_FadeDuration = 0;
};

}  // namespace engine::anim

namespace engine {
template <>
struct EnumNames<anim::Animator::eUpdateMode> {
  static constexpr const char* const k_Names[] = {"Normal", "UnscaledTime"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<anim::Animator::eCullingMode> {
  static constexpr const char* const k_Names[] = {"AlwaysAnimate", "CullUpdateTransforms"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
