// A plain release (NDEBUG) compiles assertions out: the condition is not evaluated and the handler never hears of
// it. Fatal errors stay. Only the assertion header is built this way here: the engine itself is not.
#ifndef NDEBUG
#define NDEBUG
#endif
#include "platform/engine/assert.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/assert_handler.h"

namespace {

TEST(AssertOffTest, WithoutAssertionsOnlyFatalErrorsReachTheHandler) {
  static_assert(!ENGINE_ASSERTS_ENABLED);
  int evaluated = 0;
  ENGINE_ASSERT(++evaluated == 0, "never checked");
  EXPECT_EQ(evaluated, 0);
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          ENGINE_FATAL("still fatal");
        } catch (const test_support::AssertFired&) {
        }
      },
      "engine fatal error: still fatal");
}

}  // namespace
