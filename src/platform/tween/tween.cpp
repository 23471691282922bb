/*
 * Creates tweens and sequences, stores their settings and runs operations on one tween or on a
 * group of them. The value factories pair a core from the manager with a track, which reads the
 * start value when playback first gets past the delay and then writes a value for each eased
 * fraction it is handed. Handles are thin: setters write straight into the shared core, while
 * Kill, Complete, Goto and Restart go on to the detail functions that move it. A tween placed in a
 * sequence is from then on driven by that sequence, which must be fully built before it first
 * plays. The global functions walk the manager's list, filter by id or target and count the tweens
 * affected or found.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/tween/internal/tween_core.h"
#include "platform/tween/tween_manager.h"

namespace engine::tween {

using detail::SequenceItem;
using detail::Track;
using detail::TweenCore;

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Tracks

template <class T>
class ValueTrack final : public Track {
 public:
  ValueTrack(std::function<T()> get, std::function<void(T)> set, T end)
      : m_Get(std::move(get)), m_Set(std::move(set)), m_EndSetting(end) {}

  // Playback calls this once per tween, because the started flag survives Restart and Goto;
  // replays therefore begin from the same start value. Without a getter the start stays a
  // value-initialised T.
  void Capture(bool relative) override {
    if (m_Get) m_Start = m_Get();
    m_End = relative ? m_Start + m_EndSetting : m_EndSetting;
    m_Change = m_End - m_Start;
  }
  void Apply(float eased, int wholeLoops) override {
    if (!m_Set) return;
    if (wholeLoops == 0 && eased == 1.f) {
      m_Set(m_End);  // start + change may round off the end
    } else if (wholeLoops == 0 && eased == 0.f) {
      m_Set(m_Start);
    } else {
      // Incremental loops add the whole change once per finished loop. Going from 2 to 5, halfway
      // through the third loop, wholeLoops is 2 and the value is 2 + 3 * 2.5 = 9.5.
      m_Set(m_Start + m_Change * (float(wholeLoops) + eased));
    }
  }

 private:
  std::function<T()> m_Get;
  std::function<void(T)> m_Set;
  // Kept apart from m_End because whether it is a target or an offset is settled only in Capture,
  // so SetRelative may still come after the factory call.
  T m_EndSetting;
  T m_Start{}, m_End{}, m_Change{};
};

// The signed turn of at most 180 degrees. fmod keeps the sign of its dividend, so one correction
// is enough: from 350 to 10 gives -340, then 20; from 10 to 350 gives 340, then -20. Exactly 180
// or -180 keeps its direction.
float deltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

enum class Prop { Position, LocalPosition, LocalScale, Rotation, LocalRotation };

// Reaches the transform through a Ref on every read and write: a callback may destroy it between two of them.
class TransformTrack final : public Track {
 public:
  TransformTrack(Transform& t, Prop prop, Vector3 end) : m_Transform(&t), m_Prop(prop), m_EndSetting(end) {}

  void Capture(bool relative) override {
    Transform* t = m_Transform.Get();
    if (!t) return;
    m_Start = read(*t);
    m_End = relative ? m_Start + m_EndSetting : m_EndSetting;
    m_Change = m_End - m_Start;
    if (!relative && (m_Prop == Prop::Rotation || m_Prop == Prop::LocalRotation)) {
      // Absolute angles turn the short way; a relative rotation may go round several times.
      m_Change = {deltaAngle(m_Start.x, m_End.x), deltaAngle(m_Start.y, m_End.y), deltaAngle(m_Start.z, m_End.z)};
    }
  }
  void Apply(float eased, int wholeLoops) override {
    Transform* t = m_Transform.Get();
    if (!t) return;
    // The end of an absolute rotation is written as it was set, though the way there may run past
    // 360: from 350 to 10 the change is 20, halfway writes 360, and the end writes 10 instead of
    // 370.
    if (wholeLoops == 0 && eased == 1.f) {
      write(*t, m_End);
    } else if (wholeLoops == 0 && eased == 0.f) {
      write(*t, m_Start);
    } else {
      write(*t, m_Start + m_Change * (float(wholeLoops) + eased));
    }
  }

 private:
  Vector3 read(const Transform& t) const {
    switch (m_Prop) {
      case Prop::Position:
        return t.position();
      case Prop::LocalPosition:
        return t.localPosition();
      case Prop::LocalScale:
        return t.localScale();
      case Prop::Rotation:
        return t.eulerAngles();
      case Prop::LocalRotation:
        return t.localEulerAngles();
    }
    // Reached only with a value outside the enum; each named case returns above.
    return {};
  }
  void write(Transform& t, const Vector3& v) const {
    switch (m_Prop) {
      case Prop::Position:
        t.SetPosition(v);
        break;
      case Prop::LocalPosition:
        t.SetLocalPosition(v);
        break;
      case Prop::LocalScale:
        t.SetLocalScale(v);
        break;
      case Prop::Rotation:
        t.SetEulerAngles(v);
        break;
      case Prop::LocalRotation:
        t.SetLocalEulerAngles(v);
        break;
    }
  }

  Ref<Transform> m_Transform;
  Prop m_Prop;
  Vector3 m_EndSetting, m_Start, m_End, m_Change;
};

// The world position along the line from start to end, lifted by one parabola per jump (height at each midpoint).
class JumpTrack final : public Track {
 public:
  // At least one jump, since zero would keep the phase at 0 and flatten the arc into a straight
  // line.
  JumpTrack(Transform& t, Vector3 end, float power, int jumps)
      : m_Transform(&t), m_EndSetting(end), m_Power(power), m_Jumps(std::max(1, jumps)) {}

  void Capture(bool relative) override {
    Transform* t = m_Transform.Get();
    if (!t) return;
    m_Start = t->position();
    m_End = relative ? m_Start + m_EndSetting : m_EndSetting;
  }
  void Apply(float eased, int wholeLoops) override {
    Transform* t = m_Transform.Get();
    if (!t) return;
    if (wholeLoops == 0 && eased >= 1.f) {
      t->SetPosition(m_End);
      return;
    }
    // The whole part of phase is the jump number and v the progress within that jump. With 2
    // jumps, eased 0.25 gives phase 0.5 and 4 * 0.5 * 0.5 = 1, the full height; eased 0.5 gives
    // phase 1, so v is 0 and the position is back on the line.
    const float phase = eased * float(m_Jumps);
    const float v = phase - std::floor(phase);
    Vector3 p = m_Start + (m_End - m_Start) * (float(wholeLoops) + eased);
    p.y += m_Power * 4.f * v * (1.f - v);
    t->SetPosition(p);
  }

 private:
  Ref<Transform> m_Transform;
  Vector3 m_EndSetting, m_Start, m_End;
  float m_Power;
  int m_Jumps;
};

// Local scale swinging about the start: sin over the half-swings, shrinking linearly to nothing at the end.
class PunchTrack final : public Track {
 public:
  PunchTrack(Transform& t, Vector3 punch, float halfSwings, float elasticity)
      : m_Transform(&t), m_Punch(punch), m_HalfSwings(halfSwings), m_Elasticity(std::clamp(elasticity, 0.f, 1.f)) {}

  // The relative flag has no meaning here: the punch is always an offset from the captured scale.
  void Capture(bool) override {
    if (Transform* t = m_Transform.Get()) m_Start = t->localScale();
  }
  void Apply(float eased, int) override {
    Transform* t = m_Transform.Get();
    if (!t) return;
    // Both ends write the captured scale itself, so no rounding left over from sin stays on the
    // transform. The loop count is ignored, so incremental loops repeat the same swing instead of
    // growing.
    if (eased <= 0.f || eased >= 1.f) {
      t->SetLocalScale(m_Start);
      return;
    }
    float s = std::sin(Mathf::PI * m_HalfSwings * eased);
    // Elasticity scales only the swings against the punch direction; 0 removes them. With 10
    // half-swings and elasticity 0.5, eased 0.05 gives 0.95 of the punch, and eased 0.15 gives -1
    // * 0.5 * 0.85 = -0.425 of it.
    if (s < 0.f) s *= m_Elasticity;
    t->SetLocalScale(m_Start + m_Punch * (s * (1.f - eased)));
  }

 private:
  Ref<Transform> m_Transform;
  Vector3 m_Punch, m_Start;
  float m_HalfSwings;
  float m_Elasticity;
};

// ---------------------------------------------------------------------------------------------------------------
// Helpers

TweenManager& manager() {
  return Runtime::Current().Service<TweenManager>();
}

// For the global operations, which may be called when no runtime is current: they then get null
// and report 0 tweens.
TweenManager* existingManager() {
  return Runtime::HasCurrent() ? Runtime::Current().FindService<TweenManager>() : nullptr;
}

// A negative duration becomes 0, and such a tween lands on its end in the first update past its
// delay. The track has not read anything yet at this point; Capture waits for that update.
Tween makeValue(std::unique_ptr<Track> track, float duration) {
  auto c = manager().Internal_Create(false);
  c->duration = std::max(0.f, duration);
  c->track = std::move(track);
  return Tween(std::move(c));
}

Tween transformTween(Transform& t, Prop prop, Vector3 end, float duration) {
  Tween tw = makeValue(std::make_unique<TransformTrack>(t, prop, end), duration);
  // The target lets playback kill the tween once the transform is gone, and lets KillTarget and
  // CompleteTarget find it. A caller may set another target later; the track still checks its own
  // Ref.
  tw.SetTarget(&t);
  return tw;
}

// Compares handles, not objects. A null target matches nothing, so KillTarget(nullptr) does not
// sweep up the tweens that have no target.
bool sameTarget(const TweenCore& c, const Object* target) {
  return target && c.target && c.target.get() == target->GetHandle().get();
}

// Applies op to each live top-level tween that pred accepts; counts the ones op reports as affected. By index, with
// the size fixed at the start: callbacks may add tweens (they are not this call's business) or kill them.
template <class Pred, class Op>
int forEachTween(Pred pred, Op op) {
  TweenManager* m = existingManager();
  if (!m) return 0;
  const auto& list = m->Internal_Tweens();
  int count = 0;
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    // The copy keeps the core alive while op runs callbacks, and stays valid if added tweens make
    // the vector reallocate. The fixed n relies on no entry being removed during the walk.
    std::shared_ptr<TweenCore> c = list[i];
    // A tween killed by an earlier one's callback is skipped here and not counted. The nested test
    // is needed as well, because insertTween only flags the tween and marks the manager dirty.
    if (c->killed || c->nested) continue;
    if (!detail::TargetAlive(*c)) {
      detail::KillSilently(*c);
      continue;
    }
    if (pred(*c) && op(*c)) ++count;
  }
  return count;
}

// The separate flag makes 0 a usable id and keeps it from matching tweens that were given none.
bool hasId(const TweenCore& c, int id) {
  return c.hasId && c.id == id;
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence building

bool contains(const TweenCore& outer, const TweenCore* inner) {
  for (const SequenceItem& it : outer.items) {
    if (!it.tween) continue;
    // Searches at every depth. The recursion ends because adoptable refuses any tween that would
    // close a cycle.
    if (it.tween.get() == inner || (it.tween->isSequence && contains(*it.tween, inner))) return true;
  }
  return false;
}

// Null means the call must leave the sequence alone. An empty handle or a killed or released
// sequence is passed over quietly; only a locked one is reported. Playback walks the items by
// reference with a count taken up front, so the vector must not change once it has played.
TweenCore* buildable(const std::shared_ptr<TweenCore>& s) {
  if (!s || !s->isSequence || s->killed || !s->manager) return nullptr;
  if (s->locked) {
    Debug::LogWarning("tween: a sequence cannot change once it has played; the item is ignored");
    return nullptr;
  }
  return s.get();
}

// A tween may have only one owner, since two sequences would both move its clock. Taking in the
// sequence itself, or one that already contains it, would make playback recurse without end and
// the shared pointers keep each other alive.
std::shared_ptr<TweenCore> adoptable(const TweenCore& s, const Tween& t) {
  const std::shared_ptr<TweenCore>& c = t.Core();
  if (!c || c->killed || c->nested || c.get() == &s || c->manager != s.manager || (c->isSequence && contains(*c, &s))) {
    Debug::LogWarning("tween: only a live tween that is in no sequence can join one; it is ignored");
    return nullptr;
  }
  return c;
}

// upper_bound goes past equal starts, so items with the same start keep their insertion order:
// into starts 0, 1, 1 a new 1 goes last. playTo depends on this order.
void insertItem(TweenCore& s, SequenceItem item) {
  auto pos = std::upper_bound(s.items.begin(), s.items.end(), item.at,
                              [](double at, const SequenceItem& i) { return at < i.at; });
  s.items.insert(pos, std::move(item));
}

void insertTween(TweenCore& s, double at, std::shared_ptr<TweenCore> c) {
  // Must come before TotalTime is read: an endless tween would give the item, and so the whole
  // timeline, an infinite length.
  if (c->Infinite()) c->loops = 1;
  c->nested = true;
  // Pause and Play refuse nested tweens, so one paused before it was added could not be resumed
  // through its handle.
  c->playing = true;
  s.manager->Internal_MarkDirty();  // leaves the top-level list
  SequenceItem item;
  item.at = std::max(0.0, at);
  // The length is taken once. Delay, duration and loops have to be set before the tween is added,
  // because playback limits its local time to this value.
  item.length = c->TotalTime();
  item.tween = std::move(c);
  s.lastStart = item.at;
  // Only a tween that sticks out lengthens the timeline: with a duration of 3, a tween of length 4
  // placed at 1 makes it 5, while one of length 1 there leaves it at 3.
  s.duration = std::max(s.duration, item.at + item.length);
  insertItem(s, std::move(item));
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------------
// Tween

Tween& Tween::SetId(int id) {
  if (m_Core) {
    m_Core->hasId = true;
    m_Core->id = id;
  }
  return *this;
}

// Keeps the object's handle, through which playback notices that the object is gone and then kills
// the tween without OnKill. Null removes the tie.
Tween& Tween::SetTarget(const Object* target) {
  if (m_Core) m_Core->target = target ? target->GetHandle() : nullptr;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (m_Core) m_Core->delay = std::max(0.f, seconds);
  return *this;
}

// On a sequence the ease bends the timeline position as a whole, and playback clamps the result to
// 0..1, so an overshooting ease stops at the ends.
Tween& Tween::SetEase(Ease ease) {
  if (m_Core) m_Core->ease = ease;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (m_Core) {
    // Any negative count means forever, and 0 becomes 1: playback takes loops - 1 as the index of
    // the last loop.
    m_Core->loops = loops < 0 ? -1 : std::max(1, loops);
    m_Core->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (m_Core) m_Core->relative = relative;
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (m_Core) m_Core->realTime = ignoreTimeScale;
  return *this;
}

// Without auto-kill a completed tween stays alive, so that Restart or Goto can play it again.
Tween& Tween::SetAutoKill(bool autoKill) {
  if (m_Core) m_Core->autoKill = autoKill;
  return *this;
}

Tween& Tween::OnStart(Callback cb) {
  if (m_Core) m_Core->onStart = std::move(cb);
  return *this;
}

Tween& Tween::OnUpdate(Callback cb) {
  if (m_Core) m_Core->onUpdate = std::move(cb);
  return *this;
}

Tween& Tween::OnStepComplete(Callback cb) {
  if (m_Core) m_Core->onStepComplete = std::move(cb);
  return *this;
}

Tween& Tween::OnComplete(Callback cb) {
  if (m_Core) m_Core->onComplete = std::move(cb);
  return *this;
}

Tween& Tween::OnKill(Callback cb) {
  if (m_Core) m_Core->onKill = std::move(cb);
  return *this;
}

// The operations hold their own reference: a callback may drop the last handle, this one included.
void Tween::Kill(bool complete) {
  if (auto c = m_Core) detail::Kill(*c, complete);
}

void Tween::Complete() {
  if (auto c = m_Core) detail::Complete(*c);
}

void Tween::Goto(float position, bool andPlay) {
  if (auto c = m_Core) detail::Goto(*c, position, andPlay);
}

void Tween::Pause() {
  if (IsActive() && !m_Core->nested) m_Core->playing = false;
}

// A completed tween is refused, as it has nothing left to play; Restart, or a Goto to before the
// end, makes it playable again.
void Tween::Play() {
  if (IsActive() && !m_Core->nested && !m_Core->complete) m_Core->playing = true;
}

// Runs the delay again, but a tween that had started neither reads its start value anew nor fires
// OnStart a second time.
void Tween::Restart() {
  if (auto c = m_Core) detail::Restart(*c);
}

bool Tween::IsActive() const {
  return m_Core && m_Core->manager && !m_Core->killed && detail::TargetAlive(*m_Core);
}

// True during the delay too. For a nested tween this reads its own flag, not whether the sequence
// around it is paused.
bool Tween::IsPlaying() const {
  return IsActive() && m_Core->playing && !m_Core->complete;
}

// Does not ask for an active tween, so a handle still answers true after auto-kill.
bool Tween::IsComplete() const {
  return m_Core && m_Core->complete;
}

// The delay is left out either way, and -1 stands for endless: 3 loops of 2 seconds give 6 with
// loops and 2 without.
float Tween::Duration(bool includeLoops) const {
  if (!m_Core) return 0;
  if (!includeLoops) return float(m_Core->duration);
  return m_Core->Infinite() ? -1.f : float(m_Core->duration * m_Core->loops);
}

float Tween::Elapsed(bool includeLoops) const {
  if (!m_Core) return 0;
  const TweenCore& c = *m_Core;
  const double local = std::max(0.0, c.time - c.delay);
  if (includeLoops) return float(local);
  if (c.duration <= 0) return 0;
  // At the very end the remainder below would be 0: with 3 loops of 2 seconds, 6 - 3 * 2. A
  // completed tween reports the full loop instead. Before that, 5 seconds gives 5 - 2 * 2 = 1.
  if (c.complete) return float(c.duration);
  return float(local - std::floor(local / c.duration) * c.duration);
}

std::optional<int> Tween::Id() const {
  if (!m_Core || !m_Core->hasId) return std::nullopt;
  return m_Core->id;
}

// -------------------------------------------------------------------------------------------------------------------
// Sequence

Sequence& Sequence::Append(Tween t) {
  if (TweenCore* s = buildable(Core()))
    if (auto c = adoptable(*s, t)) insertTween(*s, s->duration, std::move(c));
  return *this;
}

// Starts together with the last tween placed, whether by Append, Join or Insert, or at 0 when
// there is none. Intervals and callbacks appended since then do not move that point.
Sequence& Sequence::Join(Tween t) {
  if (TweenCore* s = buildable(Core()))
    if (auto c = adoptable(*s, t)) insertTween(*s, s->lastStart, std::move(c));
  return *this;
}

Sequence& Sequence::Insert(float atPosition, Tween t) {
  if (TweenCore* s = buildable(Core()))
    if (auto c = adoptable(*s, t)) insertTween(*s, atPosition, std::move(c));
  return *this;
}

// Adds no item, only length, so the next Append starts later, or the loop ends later if nothing
// follows.
Sequence& Sequence::AppendInterval(float seconds) {
  if (TweenCore* s = buildable(Core())) s->duration += std::max(0.f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (TweenCore* s = buildable(Core())) {
    const double d = std::max(0.f, seconds);
    // Moving every start by the same amount keeps the items sorted, and moving lastStart along
    // keeps Join aligned with its tween.
    for (SequenceItem& it : s->items) it.at += d;
    s->lastStart += d;
    s->duration += d;
  }
  return *this;
}

Sequence& Sequence::AppendCallback(Callback cb) {
  if (TweenCore* s = buildable(Core())) return InsertCallback(float(s->duration), std::move(cb));
  return *this;
}

Sequence& Sequence::InsertCallback(float atPosition, Callback cb) {
  if (TweenCore* s = buildable(Core())) {
    SequenceItem item;
    item.at = std::max(0.f, atPosition);
    item.callback = std::move(cb);
    // Stretches the timeline when the callback lies past the end, since playback never goes beyond
    // the duration: at 5 in a 2 second sequence it makes the duration 5.
    s->duration = std::max(s->duration, item.at);
    insertItem(*s, std::move(item));
  }
  return *this;
}

// -------------------------------------------------------------------------------------------------------------------
// Factories

Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  // No target is set here or in makeValue. If get or set uses an object that may be destroyed, the
  // caller should name it with SetTarget so that the tween ends with it.
  return makeValue(std::make_unique<ValueTrack<float>>(std::move(get), std::move(set), end), duration);
}

Tween To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration) {
  return makeValue(std::make_unique<ValueTrack<Vector2>>(std::move(get), std::move(set), end), duration);
}

Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
  return makeValue(std::make_unique<ValueTrack<Vector3>>(std::move(get), std::move(set), end), duration);
}

Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return makeValue(std::make_unique<ValueTrack<Color>>(std::move(get), std::move(set), end), duration);
}

Sequence CreateSequence() {
  return Sequence(manager().Internal_Create(true));
}

Tween DelayedCall(float delay, Callback cb, bool ignoreTimeScale) {
  auto c = manager().Internal_Create(false);
  // The wait is the duration, not the tween's delay, and the action runs when the tween completes,
  // just before OnComplete. Complete therefore runs it at once, a plain Kill drops it, and with
  // several loops it runs only after the last.
  c->duration = std::max(0.f, delay);
  c->ease = Ease::Linear;
  c->action = std::move(cb);
  c->realTime = ignoreTimeScale;
  return Tween(std::move(c));
}

Tween DOMove(Transform& t, Vector3 end, float duration) {
  return transformTween(t, Prop::Position, end, duration);
}

Tween DOLocalMove(Transform& t, Vector3 end, float duration) {
  return transformTween(t, Prop::LocalPosition, end, duration);
}

Tween DOScale(Transform& t, Vector3 end, float duration) {
  return transformTween(t, Prop::LocalScale, end, duration);
}

Tween DOScale(Transform& t, float end, float duration) {
  return DOScale(t, Vector3{end, end, end}, duration);
}

// Turns the short way round on each axis, unless SetRelative makes the angles an offset, which may
// cover several turns.
Tween DOLocalRotate(Transform& t, Vector3 endEuler, float duration) {
  return transformTween(t, Prop::LocalRotation, endEuler, duration);
}

Tween DORotate(Transform& t, Vector3 endEuler, float duration) {
  return transformTween(t, Prop::Rotation, endEuler, duration);
}

Sequence DOJump(Transform& t, Vector3 end, float jumpPower, int numJumps, float duration) {
  Tween jump = makeValue(std::make_unique<JumpTrack>(t, end, jumpPower, numJumps), duration);
  // Linear, so the jumps take equal time. The target is set on the jump and again on the sequence,
  // because the global functions pass over nested tweens and would not find the jump.
  jump.SetEase(Ease::Linear).SetTarget(&t);
  Sequence s = CreateSequence();
  s.Append(jump);
  s.SetTarget(&t);
  return s;
}

Tween DOPunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
  // vibrato counts half-swings per second. The product is rounded so that the sine ends on a zero
  // crossing: 10 over 0.5 seconds gives 5, and 10 over 0.02 seconds rounds to 0 and is raised to
  // 1.
  const float halfSwings = std::max(1.f, std::round(float(std::max(vibrato, 1)) * std::max(duration, 0.f)));
  Tween tw = makeValue(std::make_unique<PunchTrack>(t, punch, halfSwings, elasticity), duration);
  tw.SetEase(Ease::Linear).SetTarget(&t);
  return tw;
}

// -------------------------------------------------------------------------------------------------------------------
// Global control

int Kill(int id, bool complete) {
  // The comma makes op return true, so the result counts every tween handed to detail::Kill.
  return forEachTween([id](const TweenCore& c) { return hasId(c, id); },
                      [complete](TweenCore& c) { return detail::Kill(c, complete), true; });
}

int KillTarget(const Object* target, bool complete) {
  return forEachTween([target](const TweenCore& c) { return sameTarget(c, target); },
                      [complete](TweenCore& c) { return detail::Kill(c, complete), true; });
}

int KillAll(bool complete) {
  return forEachTween([](const TweenCore&) { return true; },
                      [complete](TweenCore& c) { return detail::Kill(c, complete), true; });
}

// Tweens without an id are killed as well. Ids on nested tweens are not looked at; the sequence's
// own id decides.
int KillAllExcept(const std::vector<int>& keepIds) {
  return forEachTween(
      [&keepIds](const TweenCore& c) {
        return !c.hasId || std::find(keepIds.begin(), keepIds.end(), c.id) == keepIds.end();
      },
      [](TweenCore& c) { return detail::Kill(c, false), true; });
}

// Counts only the tweens this call completed; one that was already complete adds nothing.
int Complete(int id) {
  return forEachTween([id](const TweenCore& c) { return hasId(c, id); },
                      [](TweenCore& c) { return detail::Complete(c); });
}

int CompleteTarget(const Object* target) {
  return forEachTween([target](const TweenCore& c) { return sameTarget(c, target); },
                      [](TweenCore& c) { return detail::Complete(c); });
}

int Pause(int id) {
  return forEachTween([id](const TweenCore& c) { return hasId(c, id) && c.playing && !c.complete; },
                      [](TweenCore& c) { return c.playing = false, true; });
}

int Play(int id) {
  return forEachTween([id](const TweenCore& c) { return hasId(c, id) && !c.playing && !c.complete; },
                      [](TweenCore& c) { return c.playing = true; });
}

// Paused and delayed tweens count too. Even as a query, the walk kills any tween it meets whose
// target is gone.
bool IsTweening(int id) {
  return forEachTween([id](const TweenCore& c) { return hasId(c, id) && !c.complete; },
                      [](TweenCore&) { return true; }) > 0;
}

bool IsTweeningTarget(const Object* target) {
  return forEachTween([target](const TweenCore& c) { return sameTarget(c, target) && !c.complete; },
                      [](TweenCore&) { return true; }) > 0;
}

// A sequence counts as one, whatever it holds, and tweens still in their delay are included.
int TotalPlaying() {
  return forEachTween([](const TweenCore& c) { return c.playing && !c.complete; }, [](TweenCore&) { return true; });
}

}  // namespace engine::tween
