#pragma once
// Hands work from any thread to the main thread: the network wrappers post the kit's notifications here before any
// holder event is raised. Enqueue takes a lock and adds; the per-frame Update takes the lock, starts every queued
// item in order and empties the queue. A delayed item waits that long in real time (the game's time scale does not
// touch it), counted from the Update that starts it.
//
// The ads manager adds one to its own object when there is none. The first to wake becomes the current instance.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class MainThreadDispatcher : public engine::Component {
 public:
  using Action = std::function<void()>;

  // The current instance; null when none woke (or it is gone).
  static MainThreadDispatcher* Instance();

  // Any thread.
  void Enqueue(Action i_Action);
  void Enqueue(Action i_Action, float i_DelaySeconds);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Item {
    Action action;
    float delay = 0;
  };
  std::mutex m_Mutex;
  std::vector<Item> m_Queue;
  inline static engine::Ref<MainThreadDispatcher> s_Instance;
};

}  // namespace TovrinSDKSlim
