/*
 * Collects actions under a per-dispatcher lock and runs them from Update, while a second, static
 * lock guards which dispatcher is current. The vacant place is claimed in Awake, OnEnable or
 * Update and given up in OnDestroy. Update holds neither lock while an action runs, so an action
 * may call Instance or Enqueue without deadlock.
 */
#include "ads/main_thread_dispatcher.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace TovrinSDKSlim {

MainThreadDispatcher* MainThreadDispatcher::Instance() {
  std::lock_guard lock(s_InstanceMutex);
  return s_Instance;
}

void MainThreadDispatcher::Enqueue(Action i_Action) {
  Enqueue(std::move(i_Action), 0.f);
}

void MainThreadDispatcher::Enqueue(Action i_Action, float i_DelaySeconds) {
  // An empty std::function would throw when Update called it, so it never enters the queue.
  if (!i_Action) return;
  std::lock_guard lock(m_Mutex);
  m_Queue.push_back(Item{std::move(i_Action), i_DelaySeconds});
}

void MainThreadDispatcher::claimIfVacant() {
  std::lock_guard lock(s_InstanceMutex);
  if (!s_Instance) s_Instance = this;
}

void MainThreadDispatcher::Awake() {
  bool first = false;
  {
    std::lock_guard lock(s_InstanceMutex);
    if (!s_Instance) {
      s_Instance = this;
      first = true;
    }
  }
  if (first && !transform().parent()) gameObject().SetDontDestroyOnLoad(true);
}

void MainThreadDispatcher::OnEnable() {
  claimIfVacant();
}

void MainThreadDispatcher::Update() {
  claimIfVacant();
  std::vector<Item> batch;
  {
    std::lock_guard lock(m_Mutex);
    batch.swap(m_Queue);
  }
  const double now = engine::Time::unscaledTime();
  // Delayed items due by now run first, in the order they became due; the new ones wait from this Update on.
  std::vector<Action> due;
  // A delay of 0.05 taken from the queue at 10.00 is due at 10.05 and runs in the first Update
  // whose clock has reached that.
  std::erase_if(m_Delayed, [&](Delayed& d) {
    if (d.due > now) return false;
    due.push_back(std::move(d.action));
    return true;
  });
  for (Action& a : due) a();
  for (Item& item : batch) {
    if (item.delay > 0)
      m_Delayed.push_back({std::move(item.action), now + item.delay});
    else
      item.action();
  }
}

void MainThreadDispatcher::OnDestroy() {
  std::lock_guard lock(s_InstanceMutex);
  // Destroying a dispatcher that is not the current one must leave the current one in place.
  if (s_Instance == this) s_Instance = nullptr;
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MainThreadDispatcher);
