#pragma once
// How the MAX part wrappers listen to the ad kit. The kit outlives them and raises most notifications on its worker
// threads, so a listener must never run into a wrapper the main thread is destroying: each listener runs under the
// link's lock and only while the link is open, and Close (the wrapper's OnDestroy) removes the listeners and waits
// out one that is running. The lock is recursive because a main-thread notification may lead, through the holders'
// listeners, back into the kit and to another notification on the same thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/ad_kit.h"

namespace TovrinSDKSlim::MaxKit {

// The Android ad unit on Android, the iOS one elsewhere (desktops included).
inline const std::string& PlatformValue(const std::string& i_Android, const std::string& i_IOS) {
#if defined(__ANDROID__)
  return i_Android;
#else
  return i_IOS;
#endif
}

class Link {
 public:
  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() { Close(); }

  // Made on the main thread, with the wrapper (which may be on an inactive object that never wakes).
  bool OnMainThread() const { return std::this_thread::get_id() == m_MainThread; }

  template <class... A, class F>
  void Listen(engine::services::AdNotification<A...>& i_Notification, F i_Handler) {
    const std::uint64_t id = i_Notification.Add([state = m_State, handler = std::move(i_Handler)](A... i_Args) {
      std::lock_guard lock(state->mutex);
      if (state->open) handler(i_Args...);
    });
    m_Removals.push_back([&i_Notification, id] { i_Notification.Remove(id); });
  }

  void Close() {
    {
      std::lock_guard lock(m_State->mutex);
      m_State->open = false;
    }
    for (auto& remove : m_Removals) remove();
    m_Removals.clear();
  }

 private:
  struct State {
    std::recursive_mutex mutex;
    bool open = true;
  };
  std::shared_ptr<State> m_State = std::make_shared<State>();
  std::vector<std::function<void()>> m_Removals;
  std::thread::id m_MainThread = std::this_thread::get_id();
};

}  // namespace TovrinSDKSlim::MaxKit
