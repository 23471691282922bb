#pragma once
// The state behind a Tween handle and the playback operations on it. Private to the tween library.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::tween {
class TweenManager;
}

namespace engine::tween::detail {

// What a value tween drives. Capture reads the start value when the tween first plays; Apply writes the value for an
// eased fraction of one loop, plus the whole changes already added by incremental loops.
class Track {
 public:
  virtual ~Track() = default;
  virtual void Capture(bool relative) = 0;
  virtual void Apply(float eased, int wholeLoops) = 0;
};

struct SequenceItem {
  double at = 0;                     // seconds on the sequence's timeline
  double length = 0;                 // of the nested tween: delay and every loop
  std::shared_ptr<TweenCore> tween;  // null for a callback
  Callback callback;
  uint32_t firedPass = 0;  // pass in which the callback last ran, so it runs once per pass
};

struct TweenCore {
  TweenManager* manager = nullptr;  // null once released (killed and swept, or the runtime is gone)
  bool isSequence = false;

  // Settings.
  bool hasId = false;
  int id = 0;
  std::shared_ptr<engine::detail::Handle> target;
  double delay = 0;
  double duration = 0;  // of one loop; a sequence's is its timeline's length
  Ease ease = Ease::OutQuad;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool realTime = false;
  bool autoKill = true;
  Callback onStart, onUpdate, onStepComplete, onComplete, onKill;
  Callback action;  // a delayed call's callback

  // State.
  bool killed = false;
  bool playing = true;
  bool started = false;  // delay over, start value captured
  bool complete = false;
  bool nested = false;   // owned by a sequence
  bool visited = false;  // nested: reached by its sequence since the sequence's pass began
  bool locked = false;   // sequence: played once, no more items
  uint64_t createdFrame = 0;
  uint32_t generation = 0;  // bumped by every jump, restart and kill, so a playback in progress sees it and stops
  double time = 0;          // local time, delay included
  int completedLoops = 0;
  std::unique_ptr<Track> track;  // value tweens; null for delayed calls

  // Sequences.
  std::vector<SequenceItem> items;  // sorted by start, insertion order among equal starts
  double lastStart = 0;             // start of the last tween placed: where Join puts the next one
  int passLoop = 0;                 // loop of the pass being played
  double passPos = 0;               // timeline position reached in that pass
  uint32_t passId = 1;

  bool Infinite() const { return loops < 0; }
  double TotalTime() const { return Infinite() ? std::numeric_limits<double>::infinity() : delay + duration * loops; }
};

bool TargetAlive(const TweenCore& c);
// Advances a top-level tween by one frame of its clock.
void Step(TweenCore& c, float dt);
void Kill(TweenCore& c, bool complete);
// Kills without any callback: the target is gone, or the runtime is.
void KillSilently(TweenCore& c);
// True when this call completed it.
bool Complete(TweenCore& c);
void Goto(TweenCore& c, double position, bool andPlay);
void Restart(TweenCore& c);
// Drops callbacks, value and nested tweens of a killed tween: frees captures now and breaks the cycles a callback
// makes when it captures its own handle.
void Release(TweenCore& c);

}  // namespace engine::tween::detail
