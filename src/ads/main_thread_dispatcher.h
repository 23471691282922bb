#pragma once
// Hands work from any thread to the main thread: the network wrappers post the kit's notifications here before any
// holder event is raised. Enqueue takes a lock and adds; the per-frame Update takes the lock, takes every queued
// item in order and empties the queue, then starts them outside the lock (an action may enqueue again; that one
// runs at the next Update). A delayed item waits that long in real time (the game's time scale does not touch it),
// counted from the Update that starts it.
//
// The ads manager adds one to its own object when there is none. The first to wake becomes the current instance; one
// that finds the place empty later (the current one was destroyed with its scene) takes it over.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class MainThreadDispatcher : public engine::Component {
 public:
  using Action = std::function<void()>;

  // The current instance; null when none woke (or it is gone). Any thread. A thread that posts must stop before the
  // dispatcher it holds is destroyed (the kit's workers end with the kit).
  static MainThreadDispatcher* Instance();

  // Any thread.
  void Enqueue(Action i_Action);
  void Enqueue(Action i_Action, float i_DelaySeconds);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Item {
    Action action;
    float delay = 0;
  };
  struct Delayed {
    Action action;
    double due = 0;  // on the unscaled clock
  };
  void claimIfVacant();

  std::mutex m_Mutex;
  std::vector<Item> m_Queue;
  std::vector<Delayed> m_Delayed;  // main thread only
  // A raw pointer behind a lock rather than a Ref: worker threads read it, and a Ref's handle is written on the main
  // thread when its target dies.
  inline static std::mutex s_InstanceMutex;
  inline static MainThreadDispatcher* s_Instance = nullptr;
};

}  // namespace TovrinSDKSlim
