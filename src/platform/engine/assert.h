#pragma once
// The engine's own invariants and fatal errors, reported through one handler.
//
//   ENGINE_ASSERT(list.items.size() == count, "a hook list gained entries while it ran");
//   ENGINE_FATAL("no engine runtime is running");
//
// ENGINE_ASSERT is checked unless NDEBUG is defined (a plain release): the optimised preset and the sanitizer build
// keep it. The condition must have no side effect, as it is not evaluated where assertions are off. ENGINE_FATAL is
// always on. Game logic does not assert: it ignores or applies bad requests as its rules say.
#include <string_view>

namespace engine {

struct AssertFailure {
  const char* file;
  int line;
  const char* condition;  // null for a fatal error
  std::string_view message;
  // Nonzero for a fault of the installation or the data rather than of the engine: the default handler exits with
  // it (one line, never a signal) instead of aborting.
  int exitStatus;
};

// The handler must not return normally; if it does, the process aborts. A handler that throws unwinds from the
// failed check (tests use this to fail the current test).
using AssertHandler = void (*)(const AssertFailure&);

// Null restores the default, which prints one line on stderr and aborts. Returns the previous handler.
AssertHandler SetAssertHandler(AssertHandler handler);
AssertHandler GetAssertHandler();
void DefaultAssertHandler(const AssertFailure& failure);

[[noreturn]] void AssertFailed(const char* file, int line, const char* condition, std::string_view message,
                               int exitStatus = 0);

}  // namespace engine

#ifdef NDEBUG
#define ENGINE_ASSERTS_ENABLED 0
// Still compiled, never evaluated: a condition that stops compiling is found in every build.
#define ENGINE_ASSERT(condition, message) static_cast<void>(sizeof(static_cast<bool>(condition) ? 1 : 0))
#else
#define ENGINE_ASSERTS_ENABLED 1
#define ENGINE_ASSERT(condition, message) \
  (static_cast<bool>(condition) ? static_cast<void>(0) : ::engine::AssertFailed(__FILE__, __LINE__, #condition, message))
#endif

#define ENGINE_FATAL(message) ::engine::AssertFailed(__FILE__, __LINE__, nullptr, message)
// A fatal error that exits with status (see AssertFailure::exitStatus).
#define ENGINE_FATAL_EXIT(status, message) ::engine::AssertFailed(__FILE__, __LINE__, nullptr, message, status)
