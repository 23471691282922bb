#pragma once
// The remote values' fetch: one HTTP(S) or file exchange on a worker thread, its answer handed back on the main
// thread at the start of a frame. One runtime service: RemoteFetch::Current(). At most one exchange runs at a time;
// the game asks again at its next launch, so a queue of them would only repeat the same question.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/engine/runtime.h"
#include "platform/services/http.h"

namespace engine::services {

class RemoteFetch : public System {
 public:
  using Done = std::function<void(const HttpResponse&)>;

  RemoteFetch() = default;
  ~RemoteFetch() override;  // waits for the exchange in flight, which its own time bound ends
  RemoteFetch(const RemoteFetch&) = delete;
  RemoteFetch& operator=(const RemoteFetch&) = delete;
  static RemoteFetch& Current();

  // Sends i_Request on a worker thread; i_Done runs on the main thread in the first EarlyUpdate after the answer.
  // False, and nothing sent, while an earlier exchange has not been handed back yet.
  bool Start(HttpRequest i_Request, Done i_Done);
  // An exchange is running, or its answer waits for the main thread.
  bool InFlight() const { return m_Busy; }
  // Blocks until the exchange in flight, if any, has its answer (its own time bound ends the wait); the answer is
  // still handed over at the next EarlyUpdate. For tools and tests that must not guess how long a frame lasts.
  void WaitForAnswer();
  // Exchanges started since this service was made.
  int Started() const { return m_Started; }

  void EarlyUpdate() override;

 private:
  void join();

  bool m_Busy = false;  // main thread only
  int m_Started = 0;
  Done m_Done;
  std::thread m_Worker;
  std::mutex m_Mutex;
  std::condition_variable m_AnswerCame;
  std::optional<HttpResponse> m_Answer;  // guarded by m_Mutex: written by the worker, taken by the main thread
  std::atomic<bool> m_Answered{false};   // lets a frame skip the lock while nothing came
};

}  // namespace engine::services
