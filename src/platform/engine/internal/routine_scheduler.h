#pragma once
// The runtime's routine scheduler: the state of every started routine and the phases of the frame that resume them.
// Shared by the frame loop (runtime.cpp) and the component calls that start and stop routines (component.cpp).
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/routine.h"

namespace engine {

class Component;
class Runtime;

namespace detail {
struct RoutineState {
  uint64_t id = 0;
  std::coroutine_handle<Routine::promise_type> root;
  std::coroutine_handle<> current;
  Component* owner = nullptr;
  WaitKind kind = WaitKind::None;
  double until = 0;
  std::function<bool()> predicate;
  uint64_t frame = 0;
  uint64_t stamp = 0;
  bool running = false;
  bool stopped = false;
  bool finished = false;
};
}  // namespace detail

struct RoutineScheduler {
  explicit RoutineScheduler(Runtime& rt) : runtime(rt) {}
  Runtime& runtime;
  std::vector<std::unique_ptr<detail::RoutineState>> states;
  std::unordered_map<uint64_t, detail::RoutineState*> byId;
  uint64_t nextId = 1;
  uint64_t stamp = 1;
  bool dirty = false;

  RoutineHandle start(Component* owner, Routine routine);
  void resume(detail::RoutineState* st);
  void finish(detail::RoutineState* st);
  void stop(detail::RoutineState* st);
  void stopAllOf(Component* owner);
  void compact();
  void destroyAll();

  template <class Ready>
  void runPhase(Ready&& ready) {
    uint64_t phaseStamp = ++stamp;
    size_t n = states.size();  // routines that start during the phase wait for the next one
    for (size_t i = 0; i < n; ++i) {
      detail::RoutineState* st = states[i].get();
      if (st->finished || st->running || st->kind == detail::WaitKind::None || st->stamp >= phaseStamp) continue;
      if (ready(*st)) resume(st);
    }
    compact();
  }
};

}  // namespace engine
