#include "platform/engine/routine.h"

#include <algorithm>

#include "platform/engine/component.h"
#include "platform/engine/internal/routine_scheduler.h"
#include "platform/engine/runtime.h"

namespace engine {

using detail::RoutineState;
using detail::WaitKind;

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine) {
  auto h = routine.Release();
  if (!h) return {};
  auto st = std::make_unique<RoutineState>();
  st->id = nextId++;
  st->root = h;
  st->current = h;
  st->owner = owner;
  h.promise().state = st.get();
  RoutineState* raw = st.get();
  states.push_back(std::move(st));
  byId[raw->id] = raw;
  ++owner->m_RoutineCount;
  RoutineHandle handle{raw->id};
  resume(raw);
  return handle;
}

void RoutineScheduler::resume(RoutineState* st) {
  st->kind = WaitKind::None;
  st->predicate = nullptr;
  st->running = true;
  st->current.resume();
  st->running = false;
  std::exception_ptr error = st->root.promise().exception;
  if (st->root.done() || st->stopped) finish(st);
  if (error) std::rethrow_exception(error);
}

void RoutineScheduler::finish(RoutineState* st) {
  if (st->finished) return;
  st->finished = true;
  if (st->root) st->root.destroy();  // destroys awaited child routines with it
  st->root = {};
  if (st->owner) --st->owner->m_RoutineCount;
  st->owner = nullptr;
  byId.erase(st->id);
  dirty = true;
}

void RoutineScheduler::stop(RoutineState* st) {
  if (st->finished) return;
  if (st->running) {
    st->stopped = true;  // destroyed as soon as it hands control back
    // Its owner may be gone by then (a routine that destroys its own object), so it lets go of the owner now.
    if (st->owner) --st->owner->m_RoutineCount;
    st->owner = nullptr;
  } else {
    finish(st);
  }
}

void RoutineScheduler::stopAllOf(Component* owner) {
  if (owner->m_RoutineCount == 0) return;
  for (size_t i = 0; i < states.size(); ++i) {
    RoutineState* st = states[i].get();
    if (st->owner == owner) stop(st);
  }
}

void RoutineScheduler::compact() {
  if (!dirty) return;
  bool anyRunning = false;
  for (auto& s : states) anyRunning |= s->running;
  if (anyRunning) return;  // a routine is mid-resume further up the stack
  std::erase_if(states, [](const std::unique_ptr<RoutineState>& s) { return s->finished; });
  dirty = false;
}

void RoutineScheduler::destroyAll() {
  for (auto& s : states) {
    s->stopped = true;
    if (!s->running) finish(s.get());
  }
  compact();
}

namespace detail {
void RecordWait(RoutineState* st, std::coroutine_handle<> h, WaitKind kind, double seconds,
                std::function<bool()> predicate) {
  TimeState& t = Runtime::Current().time();
  st->current = h;
  st->kind = kind;
  st->frame = t.frameCount;
  st->predicate = std::move(predicate);
  st->until = kind == WaitKind::Seconds ? t.time + seconds : t.unscaledTime + seconds;
  // Stamp so that a wait begun during a phase is not resumed by that same phase.
  st->stamp = Runtime::Current().Internal_RoutineStamp();
}
}  // namespace detail

bool RoutineHandle::IsRunning() const {
  if (!Runtime::HasCurrent() || id == 0) return false;
  return Runtime::Current().Internal_RoutineAlive(id);
}

}  // namespace engine
