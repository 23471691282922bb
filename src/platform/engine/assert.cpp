#include "platform/engine/assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// Atomic: a fatal error may come from a worker thread (the font is baked on one).
std::atomic<AssertHandler> g_Handler{&DefaultAssertHandler};
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  return g_Handler.exchange(handler ? handler : &DefaultAssertHandler);
}

AssertHandler GetAssertHandler() { return g_Handler.load(); }

void DefaultAssertHandler(const AssertFailure& f) {
  const int size = int(f.message.size());
  if (f.condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s: %.*s\n", f.file, f.line, f.condition, size, f.message.data());
  } else {
    std::fprintf(stderr, "%s:%d: fatal: %.*s\n", f.file, f.line, size, f.message.data());
  }
  std::fflush(stderr);
  if (f.exitStatus != 0) std::exit(f.exitStatus);
  std::abort();
}

void AssertFailed(const char* file, int line, const char* condition, std::string_view message, int exitStatus) {
  g_Handler.load()(AssertFailure{file, line, condition, message, exitStatus});
  std::abort();  // a handler that returned
}

}  // namespace engine
