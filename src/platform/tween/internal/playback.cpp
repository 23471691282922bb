// Playback: where a tween stands at a local time, what it writes there and which callbacks that crosses.
//
// A tween's local time runs over its delay, then its loops. Value tweens are stateless past their start capture: the
// value is a function of the time. A sequence keeps the pass (loop) it is playing and the timeline position reached
// in it, and moves its nested tweens and callbacks over the stretch between the old and new position.
//
// Any callback may kill, complete, move or restart any tween, or destroy any object. Every playback function
// therefore re-checks after each callback and returns at once when its root tween was disturbed (false: stop
// everything) or when only the nested tween it was playing was dropped (true: the sequence goes on).
#include <algorithm>
#include <cmath>

#include "platform/tween/internal/tween_core.h"
#include "platform/tween/tween_manager.h"

namespace engine::tween::detail {

namespace {

// Seconds. Frame times are floats (0.02f is a little under 0.02), so a tween this close to a loop end or its end
// lands on it instead of one frame later.
constexpr double k_Snap = 1e-5;

struct Ctx {
  TweenCore* root;
  uint32_t generation;
  bool fireUpdates;   // OnStart, OnUpdate, OnStepComplete, a sequence's callbacks, nested OnComplete
  bool fireComplete;  // the root's OnComplete and a delayed call's action
  bool forceEnd;      // Complete on an infinite tween: land on the end of the current loop
};

enum class Flow { Go, Drop, Stop };

Flow after(const Ctx& ctx, TweenCore& c) {
  TweenCore& root = *ctx.root;
  if (root.killed || root.generation != ctx.generation) return Flow::Stop;
  if (!TargetAlive(root)) {
    KillSilently(root);
    return Flow::Stop;
  }
  if (&c != &root) {
    if (c.killed) return Flow::Drop;
    if (!TargetAlive(c)) {
      KillSilently(c);
      return Flow::Drop;
    }
  }
  return Flow::Go;
}

// Moved out for the call so that a callback may replace itself without destroying the function that is running.
void fire(Callback& slot) {
  if (!slot) return;
  Callback cb = std::move(slot);
  slot = nullptr;
  cb();
  if (!slot) slot = std::move(cb);
}

// Macros because they return from the playback function that uses them: false when a callback ended the playback,
// true when it only dropped the nested tween c.
#define TWEEN_CHECK(ctx, c)  \
  do {                       \
    switch (after(ctx, c)) { \
      case Flow::Stop:       \
        return false;        \
      case Flow::Drop:       \
        return true;         \
      case Flow::Go:         \
        break;               \
    }                        \
  } while (0)

#define TWEEN_FIRE(ctx, c, slot) \
  do {                           \
    fire(slot);                  \
    TWEEN_CHECK(ctx, c);         \
  } while (0)

struct Pos {
  int loop = 0;
  double frac = 0;  // of that loop, 0..1
  int completed = 0;
  bool atEnd = false;
};

Pos position(const TweenCore& c, double local, bool forward, bool forceEnd) {
  Pos p;
  if (!c.Infinite() && local >= c.duration * c.loops - k_Snap) {
    p.loop = c.loops - 1;
    p.frac = 1;
    p.completed = c.loops;
    p.atEnd = true;
    return p;
  }
  const double d = c.duration;
  if (d <= 0) {  // infinite and of no length: one loop per update
    p.completed = c.completedLoops + (forward || forceEnd ? 1 : 0);
    p.loop = std::max(0, p.completed - 1);
    p.frac = 1;
    p.atEnd = forceEnd;
    return p;
  }
  if (forceEnd) {
    const double n = std::max(1.0, std::round(local / d));
    p.loop = int(std::min(n, 1e9)) - 1;
    p.frac = 1;
    p.completed = p.loop + 1;
    p.atEnd = true;
    return p;
  }
  const double snap = std::min(k_Snap, d * 1e-3);
  // Usually still in the loop of the last update: that saves the floor and a division on every frame.
  double n = c.completedLoops;
  if (local + snap < n * d || local + snap >= (n + 1) * d) n = std::min(std::floor((local + snap) / d), 1e9);
  p.loop = int(n);
  p.frac = std::clamp((local - n * d) / d, 0.0, 1.0);
  p.completed = p.loop;
  return p;
}

bool backwards(const TweenCore& c, int loop) {
  return c.loopType == LoopType::Yoyo && (loop & 1) != 0;
}

bool render(TweenCore& c, double t, const Ctx& ctx);

// Step callbacks for the loops finished, then the end. Shared by value tweens and sequences.
bool finishSteps(TweenCore& c, const Pos& p, bool forward, const Ctx& ctx) {
  if (forward && ctx.fireUpdates) {
    while (c.completedLoops < p.completed) {
      ++c.completedLoops;
      TWEEN_FIRE(ctx, c, c.onStepComplete);
    }
  }
  c.completedLoops = p.completed;
  if (!p.atEnd) {
    c.complete = false;
    return true;
  }
  if (c.complete) return true;
  c.complete = true;
  if (&c == ctx.root ? ctx.fireComplete : ctx.fireUpdates) {
    TWEEN_FIRE(ctx, c, c.action);
    TWEEN_FIRE(ctx, c, c.onComplete);
  }
  return true;
}

bool renderValue(TweenCore& c, double t, const Ctx& ctx) {
  const double total = c.TotalTime();
  const bool forward = t >= c.time;
  t = std::clamp(t, 0.0, total);
  if (t >= total - k_Snap) t = total;
  c.time = t;
  double local = t - c.delay;
  if (local < -k_Snap) {
    if (c.started && c.track) c.track->Apply(0.f, 0);
    c.completedLoops = 0;
    c.complete = false;
    return true;
  }
  local = std::max(local, 0.0);
  if (!c.started) {
    c.started = true;
    if (c.track) c.track->Capture(c.relative);
    if (ctx.fireUpdates) TWEEN_FIRE(ctx, c, c.onStart);
  }
  const Pos p = position(c, local, forward, ctx.forceEnd);
  if (c.track) {
    const double f = backwards(c, p.loop) ? 1.0 - p.frac : p.frac;
    c.track->Apply(Evaluate(c.ease, float(f)), c.loopType == LoopType::Incremental ? p.loop : 0);
  }
  if (ctx.fireUpdates) TWEEN_FIRE(ctx, c, c.onUpdate);
  return finishSteps(c, p, forward, ctx);
}

double timelinePos(const TweenCore& s, int loop, double frac) {
  if (backwards(s, loop)) frac = 1.0 - frac;
  const double e = s.ease == Ease::Linear ? frac : double(Evaluate(s.ease, float(frac)));
  return std::clamp(e, 0.0, 1.0) * s.duration;
}

void rewind(TweenCore& c);

// Later tweens first, so that where two touch the same value the earliest one's start value is what remains.
void rewindChildren(TweenCore& s) {
  for (size_t i = s.items.size(); i-- > 0;) {
    TweenCore* child = s.items[i].tween.get();
    if (child && child->visited && !child->killed) rewind(*child);
  }
}

// Back to local time 0 with the start values written, without callbacks.
void rewind(TweenCore& c) {
  if (c.isSequence) {
    rewindChildren(c);
    c.passLoop = 0;
    c.passPos = 0;
    ++c.passId;
  } else if (c.started && c.track) {
    c.track->Apply(0.f, 0);
  }
  c.time = 0;
  c.completedLoops = 0;
  c.complete = false;
  c.visited = false;
}

void beginPass(TweenCore& s, int loop) {
  s.passLoop = loop;
  ++s.passId;
  if (s.loopType != LoopType::Yoyo) rewindChildren(s);
  s.passPos = timelinePos(s, loop, 0);
}

// Moves the current pass's timeline from where it is to target: callbacks on the way (ends included, once per pass)
// and nested tweens, in timeline order, or in reverse order when the timeline runs back.
bool playTo(TweenCore& s, double target, const Ctx& ctx) {
  const double from = s.passPos;
  s.passPos = target;
  const double lo = std::min(from, target) - k_Snap;
  const double hi = std::max(from, target) + k_Snap;
  const bool forward = target >= from;
  const size_t n = s.items.size();  // fixed: a sequence is locked once it plays
  for (size_t k = 0; k < n; ++k) {
    SequenceItem& it = s.items[forward ? k : n - 1 - k];
    if (!it.tween) {
      if (it.at < lo || it.at > hi || it.firedPass == s.passId) continue;
      it.firedPass = s.passId;
      if (ctx.fireUpdates) TWEEN_FIRE(ctx, s, it.callback);
      continue;
    }
    TweenCore& child = *it.tween;
    if (child.killed) continue;
    if (!TargetAlive(child)) {
      KillSilently(child);
      continue;
    }
    if (!child.visited && target < it.at - k_Snap) continue;
    const double local = std::clamp(target - it.at, 0.0, it.length);
    if (child.visited && local == child.time) continue;
    child.visited = true;
    Ctx inner = ctx;
    inner.forceEnd = false;
    if (!render(child, local, inner)) return false;
    TWEEN_CHECK(ctx, s);
  }
  return true;
}

bool renderSequence(TweenCore& s, double t, const Ctx& ctxIn) {
  Ctx ctx = ctxIn;
  s.locked = true;
  const double total = s.TotalTime();
  t = std::clamp(t, 0.0, total);
  if (t >= total - k_Snap) t = total;
  const bool forward = t >= s.time;
  if (!forward) {
    // Backwards (a Goto, or the pass back of a yoyo sequence around this one): replay from the start, silently.
    const bool visited = s.visited;
    rewind(s);
    s.visited = visited;
    ctx.fireUpdates = false;
    ctx.fireComplete = false;
  }
  s.time = t;
  double local = t - s.delay;
  if (local < -k_Snap) {
    s.complete = false;
    return true;
  }
  local = std::max(local, 0.0);
  if (!s.started) {
    s.started = true;
    s.passLoop = 0;
    s.passPos = timelinePos(s, 0, 0);
    if (ctx.fireUpdates) TWEEN_FIRE(ctx, s, s.onStart);
  }
  const Pos p = position(s, local, true, ctx.forceEnd);
  while (s.passLoop < p.loop) {
    if (!playTo(s, timelinePos(s, s.passLoop, 1), ctx)) return false;
    TWEEN_CHECK(ctx, s);
    if (s.completedLoops < s.passLoop + 1) {
      s.completedLoops = s.passLoop + 1;
      if (ctx.fireUpdates) TWEEN_FIRE(ctx, s, s.onStepComplete);
    }
    beginPass(s, s.passLoop + 1);
  }
  if (!playTo(s, timelinePos(s, p.loop, p.frac), ctx)) return false;
  TWEEN_CHECK(ctx, s);
  if (ctx.fireUpdates) TWEEN_FIRE(ctx, s, s.onUpdate);
  return finishSteps(s, p, true, ctx);
}

bool render(TweenCore& c, double t, const Ctx& ctx) {
  return c.isSequence ? renderSequence(c, t, ctx) : renderValue(c, t, ctx);
}

void killNow(TweenCore& c, bool silent) {
  if (c.killed) return;
  c.killed = true;
  c.playing = false;
  ++c.generation;
  for (SequenceItem& it : c.items)
    if (it.tween) killNow(*it.tween, true);
  if (c.manager) c.manager->Internal_MarkDirty();
  if (!silent) fire(c.onKill);
}

// Handle operations refuse nested tweens (their sequence drives them) and drop tweens whose target is gone.
bool controllable(TweenCore& c) {
  if (c.killed || c.nested) return false;
  if (!TargetAlive(c)) {
    KillSilently(c);
    return false;
  }
  return true;
}

}  // namespace

bool TargetAlive(const TweenCore& c) {
  return !c.target || c.target->target != nullptr;
}

void Step(TweenCore& c, float dt) {
  if (c.started && !(dt > 0.f)) return;  // nothing moves; one not yet started may still start, or end if of no length
  const Ctx ctx{&c, c.generation, true, true, false};
  const bool wasComplete = c.complete;
  if (!render(c, c.time + double(dt), ctx)) return;
  if (c.complete && !wasComplete && c.autoKill) killNow(c, false);
}

void Kill(TweenCore& c, bool complete) {
  if (!controllable(c)) return;
  if (complete && !c.complete) {
    Complete(c);
    if (c.killed) return;
  }
  killNow(c, false);
}

void KillSilently(TweenCore& c) {
  killNow(c, true);
}

bool Complete(TweenCore& c) {
  if (!controllable(c) || c.complete) return false;
  ++c.generation;
  const Ctx ctx{&c, c.generation, false, true, c.Infinite()};
  double t = c.TotalTime();
  if (c.Infinite()) {
    const double local = std::max(0.0, c.time - c.delay);
    const double loop = c.duration > 0 ? std::floor(local / c.duration) : double(c.completedLoops);
    t = c.delay + (loop + 1) * c.duration;
  }
  const bool undisturbed = render(c, t, ctx);
  if (!c.complete) return false;
  if (undisturbed && c.autoKill) killNow(c, false);
  return true;
}

void Goto(TweenCore& c, double position, bool andPlay) {
  if (!controllable(c)) return;
  ++c.generation;
  const Ctx ctx{&c, c.generation, false, true, false};
  const bool wasComplete = c.complete;
  if (!render(c, c.delay + std::max(0.0, position), ctx)) return;
  if (c.complete) {
    if (!wasComplete && c.autoKill) killNow(c, false);
    return;
  }
  c.playing = andPlay;
}

void Restart(TweenCore& c) {
  if (!controllable(c)) return;
  ++c.generation;
  rewind(c);
  c.playing = true;
}

void Release(TweenCore& c) {
  c.onStart = nullptr;
  c.onUpdate = nullptr;
  c.onStepComplete = nullptr;
  c.onComplete = nullptr;
  c.onKill = nullptr;
  c.action = nullptr;
  c.track.reset();
  for (SequenceItem& it : c.items) {
    it.callback = nullptr;
    if (it.tween) Release(*it.tween);
  }
  c.items.clear();
  c.manager = nullptr;
}

}  // namespace engine::tween::detail
