#pragma once
// Routines: C++20 coroutines that wait and resume on the frame loop.
//
//   engine::Routine blink() {
//     co_await engine::WaitForSeconds(0.5f);     // game time
//     co_await engine::NextFrame();
//     co_await otherRoutine();                   // runs it to completion first
//   }
//   StartCoroutine(blink());
//
// A routine runs synchronously until its first wait. It belongs to the component that started it and stops when that
// component's object is deactivated or destroyed, or when stopped through its handle.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct NextFrame {};
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
};
struct WaitForFixedUpdate {};
struct WaitForEndOfFrame {};
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
};

namespace detail {
enum class WaitKind { None, NextFrame, Seconds, Realtime, FixedUpdate, EndOfFrame, Until };
struct RoutineState;
void RecordWait(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double seconds,
                std::function<bool()> predicate);
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          auto next = h.promise().continuation;
          return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return Final{};
    }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    struct WaitAwaiter {
      promise_type* promise;
      detail::WaitKind kind;
      double seconds;
      std::function<bool()> predicate;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) {
        detail::RecordWait(promise->state, h, kind, seconds, std::move(predicate));
      }
      void await_resume() const noexcept {}
    };
    WaitAwaiter await_transform(NextFrame) { return {this, detail::WaitKind::NextFrame, 0, {}}; }
    WaitAwaiter await_transform(WaitForSeconds w) { return {this, detail::WaitKind::Seconds, w.seconds, {}}; }
    WaitAwaiter await_transform(WaitForSecondsRealtime w) { return {this, detail::WaitKind::Realtime, w.seconds, {}}; }
    WaitAwaiter await_transform(WaitForFixedUpdate) { return {this, detail::WaitKind::FixedUpdate, 0, {}}; }
    WaitAwaiter await_transform(WaitForEndOfFrame) { return {this, detail::WaitKind::EndOfFrame, 0, {}}; }
    WaitAwaiter await_transform(WaitUntil w) {
      return {this, detail::WaitKind::Until, 0, std::move(w.predicate)};
    }

    // Owns the awaited child: destroying the parent (a stopped routine) destroys the child with it.
    struct ChildAwaiter {
      std::coroutine_handle<promise_type> child;
      promise_type* parent;
      ChildAwaiter(std::coroutine_handle<promise_type> c, promise_type* p) : child(c), parent(p) {}
      ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})), parent(o.parent) {}
      ~ChildAwaiter() {
        if (child) child.destroy();
      }
      bool await_ready() const noexcept { return !child; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> h) {
        auto& p = child.promise();
        p.state = parent->state;
        p.continuation = h;
        return child;
      }
      void await_resume() {
        if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
      }
    };
    ChildAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : m_Handle(std::exchange(o.m_Handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (m_Handle) m_Handle.destroy();
      m_Handle = std::exchange(o.m_Handle, {});
    }
    return *this;
  }
  ~Routine() {
    if (m_Handle) m_Handle.destroy();
  }

  // Hands the coroutine over to the scheduler.
  std::coroutine_handle<promise_type> Release() { return std::exchange(m_Handle, {}); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : m_Handle(h) {}
  std::coroutine_handle<promise_type> m_Handle;
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter(child.Release(), this);
}

// Names a started routine; stays valid (and reads as not running) after the routine ends.
struct RoutineHandle {
  uint64_t id = 0;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
};

}  // namespace engine
