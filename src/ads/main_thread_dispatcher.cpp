#include "ads/main_thread_dispatcher.h"

#include <utility>

#include "platform/engine/game_object.h"

namespace TovrinSDKSlim {

MainThreadDispatcher* MainThreadDispatcher::Instance() {
  std::lock_guard lock(s_InstanceMutex);
  return s_Instance;
}

void MainThreadDispatcher::Enqueue(Action i_Action) {
  Enqueue(std::move(i_Action), 0.f);
}

void MainThreadDispatcher::Enqueue(Action i_Action, float i_DelaySeconds) {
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
  for (Item& item : batch) {
    if (item.delay > 0)
      StartCoroutine(runLater(std::move(item.action), item.delay));
    else
      item.action();
  }
}

engine::Routine MainThreadDispatcher::runLater(Action i_Action, float i_DelaySeconds) {
  co_await engine::WaitForSecondsRealtime(i_DelaySeconds);
  i_Action();
}

void MainThreadDispatcher::OnDestroy() {
  std::lock_guard lock(s_InstanceMutex);
  if (s_Instance == this) s_Instance = nullptr;
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MainThreadDispatcher);
