// The main of every test executable: googletest's, with the engine's assertions failing the current test.
#include <gtest/gtest.h>

#include "tests/support/assert_handler.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  engine::SetAssertHandler(&test_support::FailCurrentTest);
  return RUN_ALL_TESTS();
}
