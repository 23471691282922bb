/*
 * Runs one HTTP exchange on a worker thread and hands its answer to a callback in EarlyUpdate. The
 * worker stores the answer and sets m_Answered under m_Mutex. EarlyUpdate then takes it, joins the
 * worker and clears m_Busy, and until that happens Start refuses another request.
 */
#include "platform/services/remote_fetch.h"

#include <utility>

namespace engine::services {

RemoteFetch::~RemoteFetch() {
  join();
}

RemoteFetch& RemoteFetch::Current() {
  return Runtime::Current().Service<RemoteFetch>();
}

void RemoteFetch::join() {
  if (m_Worker.joinable()) m_Worker.join();
}

bool RemoteFetch::Start(HttpRequest i_Request, Done i_Done) {
  if (m_Busy) return false;
  join();  // the previous worker has already handed its answer over
  m_Busy = true;
  ++m_Started;
  m_Done = std::move(i_Done);
  m_Answered = false;
  m_Worker = std::thread([this, request = std::move(i_Request)] {
    HttpResponse answer = HttpSend(request);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answer = std::move(answer);
    m_Answered = true;
    m_AnswerCame.notify_all();
  });
  return true;
}

void RemoteFetch::WaitForAnswer() {
  if (!m_Busy) return;
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_AnswerCame.wait(lock, [this] { return m_Answered.load(); });
}

void RemoteFetch::EarlyUpdate() {
  if (!m_Answered) return;
  std::optional<HttpResponse> answer;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    answer.swap(m_Answer);
    m_Answered = false;
  }
  join();
  // Moved to a local because the callback may call Start, which assigns m_Done while this function
  // object is still running.
  Done done = std::move(m_Done);
  m_Done = nullptr;
  m_Busy = false;  // before the callback, so that it may start the next exchange
  if (done && answer) done(*answer);
}

}  // namespace engine::services
