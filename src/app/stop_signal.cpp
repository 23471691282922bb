#include "app/stop_signal.h"

#include <signal.h>

#include <csignal>

namespace app {

namespace {

volatile std::sig_atomic_t s_Signal = 0;

extern "C" void onStopSignal(int i_Signal) {
  if (s_Signal == 0) s_Signal = i_Signal;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGINT, &fallback, nullptr);
  ::sigaction(SIGTERM, &fallback, nullptr);
}

}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  // Restarted, so a write or a sleep the signal lands in carries on instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal() {
  return s_Signal;
}

int StoppedStatus() {
  return 128 + s_Signal;
}

}  // namespace app
