/*
 * Builds the failure text, where a null condition means a fatal error, records it at the reported
 * place, then throws it.
 */
#include "tests/support/assert_handler.h"

#include <gtest/gtest.h>

namespace test_support {

void FailCurrentTest(const engine::AssertFailure& f) {
  std::string text = f.condition ? std::string("engine assertion failed: ") + f.condition + ": "
                                 : std::string("engine fatal error: ");
  text.append(f.message);
  ADD_FAILURE_AT(f.file, f.line) << text;
  throw AssertFired(text);
}

}  // namespace test_support
