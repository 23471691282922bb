#pragma once
// The engine's assertions and fatal errors in tests: each fails the test that is running, at the line that failed,
// instead of aborting the whole executable. The test executables' main installs it.
#include <stdexcept>
#include <string>

#include "platform/engine/assert.h"

namespace test_support {

// Thrown by the handler after it records the failure, so that the failed check does not carry on. A test that
// expects an assertion catches it (inside EXPECT_NONFATAL_FAILURE).
class AssertFired : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void FailCurrentTest(const engine::AssertFailure& failure);

}  // namespace test_support
