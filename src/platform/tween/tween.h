#pragma once
// The tweening library: timed animations of values, sequences, eases, identifiers and delayed calls, run once per
// frame after routines (engine::System AfterUpdate). Everything runs on the main thread.
//
//   auto t = tween::To<float>([&] { return m_Alpha; }, [&](float v) { m_Alpha = v; }, 1.f, 0.3f)
//                .SetEase(tween::Ease::OutQuad).SetId(TweenIds::Default).SetTarget(this).OnComplete([] { ... });
//   tween::DelayedCall(2.f, [] { ... }).SetUpdate(true);   // real time
//   tween::Kill(id);  tween::KillTarget(obj);  tween::KillAllExcept({-100, -90, 1});
//
// A killed tween never runs its completion callback; a completed one runs it exactly once. A tween whose target
// (SetTarget) has been destroyed is killed before it would touch it again.
//
// Rules the callers rely on:
// - A tween created during a frame (callbacks of other tweens included) first moves in the next frame's tween update,
//   so it never counts time from before it existed. Its start value is read when its delay has run out.
// - Default ease: OutQuad for value tweens, Linear for sequences, delayed calls and the jump and punch shortcuts.
// - A yoyo loop plays the previous loop backwards (the ease mirrored in time), so the motion is smooth at the turn.
// - Goto and Complete jump without running update, step or nested callbacks; landing on the end runs OnComplete once
//   (then OnKill when auto-killed). Kill(true) is Complete then Kill.
// - A tween whose target was destroyed is dropped silently: none of its callbacks run, not even OnKill, because they
//   usually capture the destroyed object's owner.
// - Once added to a sequence a tween belongs to it: set it up before adding it; its own controls (Kill, Pause, Goto,
//   ...) are ignored and the global controls (by id or target) see only the sequence.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {
class Transform;
}

namespace engine::tween {

// clang-format off
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on
// The eased fraction for a linear fraction t in [0, 1].
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo, Incremental };

using Callback = std::function<void()>;

namespace detail {
struct TweenCore;
}

// Handle to a tween or sequence. Copies name the same tween; a handle to a finished tween is inert.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : m_Core(std::move(core)) {}

  // Setters take effect on a live tween too; loops 0 counts as 1, any negative count as forever.
  Tween& SetId(int id);
  Tween& SetTarget(const Object* target);
  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  // loops: total number of plays (1 = once), -1 = forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is an offset from the start value instead of an absolute value. No effect on a sequence.
  Tween& SetRelative(bool relative = true);
  // true: runs on real time, unaffected by the time scale.
  Tween& SetUpdate(bool ignoreTimeScale);
  // false: a completed tween stays alive (inactive only once killed) so that it can be restarted or moved.
  Tween& SetAutoKill(bool autoKill);
  Tween& OnStart(Callback cb);
  Tween& OnUpdate(Callback cb);
  Tween& OnStepComplete(Callback cb);
  Tween& OnComplete(Callback cb);
  Tween& OnKill(Callback cb);

  // Stops the tween. With complete, first jumps to the end and runs the completion callback once.
  void Kill(bool complete = false);
  // Jumps to the end (of all loops) and runs the completion callback; an infinite tween ends its current loop.
  void Complete();
  // Moves to a time position (seconds from the start of the first loop, delay excluded) and pauses or plays.
  void Goto(float position, bool andPlay = false);
  void Pause();
  void Play();
  void Restart();

  bool IsActive() const;  // not yet killed (auto-killed on completion by default) and its target, if any, alive
  bool IsPlaying() const;
  bool IsComplete() const;
  float Duration(bool includeLoops = true) const;  // -1 for infinite loops with includeLoops
  float Elapsed(bool includeLoops = true) const;
  std::optional<int> Id() const;

  const std::shared_ptr<detail::TweenCore>& Core() const { return m_Core; }
  explicit operator bool() const { return IsActive(); }

 private:
  std::shared_ptr<detail::TweenCore> m_Core;
};

// A timeline of tweens, intervals and callbacks, played as one tween. It can be built until it first plays. Its
// callbacks run once per pass (a yoyo pass back included); loops of type Incremental play as Restart. A nested tween
// with infinite loops plays once.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
  Sequence& Append(Tween t);
  Sequence& Join(Tween t);  // starts with the previously appended tween
  Sequence& Insert(float atPosition, Tween t);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback cb);
  Sequence& InsertCallback(float atPosition, Callback cb);
};

// Generic tweens over a getter and setter.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration);
Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
Sequence CreateSequence();
// A tween of no value, lasting delay seconds, that calls cb when it completes (before OnComplete; Complete and
// Kill(true) call it too, Kill does not).
Tween DelayedCall(float delay, Callback cb, bool ignoreTimeScale = false);

// Shortcuts on transforms; the transform is the tween's target.
Tween DOMove(Transform& t, Vector3 end, float duration);
Tween DOLocalMove(Transform& t, Vector3 end, float duration);
Tween DOScale(Transform& t, Vector3 end, float duration);
Tween DOScale(Transform& t, float end, float duration);
Tween DOLocalRotate(Transform& t, Vector3 endEuler, float duration);
Tween DORotate(Transform& t, Vector3 endEuler, float duration);
// Moves the world position to end in numJumps arcs of the given height (world up), landing exactly on end.
Sequence DOJump(Transform& t, Vector3 end, float jumpPower, int numJumps, float duration);
// Swings the local scale towards start + punch and back, vibrato half-swings per second, each smaller than the last;
// elasticity (0..1) scales the swings past the start. Ends exactly on the start scale.
Tween DOPunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.f);

// Global control of the current runtime's top-level tweens (not those nested in sequences). Returns how many tweens
// were affected.
int Kill(int id, bool complete = false);
int KillTarget(const Object* target, bool complete = false);
int KillAll(bool complete = false);
// Kills every tween except those whose id is listed; tweens without an id are killed.
int KillAllExcept(const std::vector<int>& keepIds);
int Complete(int id);
int CompleteTarget(const Object* target);
int Pause(int id);
int Play(int id);
// Alive and not complete, playing or paused.
bool IsTweening(int id);
bool IsTweeningTarget(const Object* target);
int TotalPlaying();

}  // namespace engine::tween
