// The engine's assertions and fatal errors: each goes through the one handler, which in the tests fails the test
// that is running, and by default prints one line and aborts (or exits with the status a fatal error asks for).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>

#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "tests/support/assert_handler.h"

using namespace engine;

namespace {

class Probe : public Component {};
class OtherProbe : public Component {};

// Runs a fault that must reach the handler; the handler's throw ends it where it failed.
void RunFault(const std::function<void()>& fault) {
  try {
    fault();
  } catch (const test_support::AssertFired&) {
  }
}

TEST(AssertTest, EngineFaultsFailTheCurrentTest) {
  ASSERT_EQ(GetAssertHandler(), &test_support::FailCurrentTest) << "the test main installs the handler";
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* says;
    bool assertion = true;  // compiled out of a plain release; fatal errors are not
  };
  const Case cases[] = {
      {"a failed assertion", [] { ENGINE_ASSERT(1 + 1 == 3, "arithmetic holds"); },
       "engine assertion failed: 1 + 1 == 3: arithmetic holds"},
      {"an empty Ref dereferenced",
       [] {
         Ref<Probe> empty;
         Probe& p = *empty;
         (void)p;
       },
       "dereferenced an empty Ref"},
      {"a Ref whose target was destroyed, dereferenced",
       [] {
         Runtime rt;
         Ref<Probe> gone = GameObject::Create("Probe")->AddComponent<Probe>();
         DestroyImmediate(&gone->gameObject());
         (void)*gone;
       },
       "dereferenced an empty Ref"},
      {"the runtime asked for with none running", [] { Runtime::Current(); },
       "engine fatal error: no engine runtime is running", false},
      {"two classes under one short name",
       [] {
         TypeRegistry::Add(TypeEntry{"AssertTestProbe", "assert_test.Probe", typeid(Probe), 0, false, nullptr, nullptr});
         TypeRegistry::Add(
             TypeEntry{"AssertTestProbe", "assert_test.OtherProbe", typeid(OtherProbe), 0, false, nullptr, nullptr});
       },
       "two classes registered under the name AssertTestProbe (assert_test.Probe, assert_test.OtherProbe)", false},
  };
  for (const Case& c : cases) {
    if (c.assertion && !ENGINE_ASSERTS_ENABLED) continue;
    SCOPED_TRACE(c.name);
    EXPECT_NONFATAL_FAILURE(RunFault(c.fault), c.says);
  }
  // The registry kept the first class and refused the second.
  ASSERT_NE(TypeRegistry::FindByName("AssertTestProbe"), nullptr);
  EXPECT_EQ(TypeRegistry::FindByName("AssertTestProbe")->type, std::type_index(typeid(Probe)));
}

TEST(AssertTest, AHeldAssertionEvaluatesItsConditionOnce) {
  int evaluated = 0;
  ENGINE_ASSERT(++evaluated == 1, "evaluated once");
  EXPECT_EQ(evaluated, ENGINE_ASSERTS_ENABLED ? 1 : 0);
}

using AssertDeathTest = testing::Test;

TEST_F(AssertDeathTest, TheDefaultHandlerPrintsOneLineThenAbortsOrExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetAssertHandler(nullptr);
        ENGINE_FATAL("the engine cannot go on");
      },
      "^[^\n]*assert_test\\.cpp:[0-9]+: fatal: the engine cannot go on\n$");
  if (ENGINE_ASSERTS_ENABLED) {
    EXPECT_DEATH(
        {
          SetAssertHandler(nullptr);
          ENGINE_ASSERT(sizeof(int) == 0, "ints take room");
        },
        "^[^\n]*assert_test\\.cpp:[0-9]+: assertion failed: sizeof\\(int\\) == 0: ints take room\n$");
    // The objects a runtime tears down reach it through Current(), which would be the later one.
    EXPECT_DEATH(
        {
          SetAssertHandler(nullptr);
          auto* first = new Runtime();
          new Runtime();
          delete first;
        },
        "assertion failed: g_Current == this: a runtime ended while one created after it was still running");
  }
  // A fault of the installation or the data keeps the program's promise: its status and one line, not a signal.
  EXPECT_EXIT(
      {
        SetAssertHandler(nullptr);
        ENGINE_FATAL_EXIT(2, "cannot read font /nowhere/DejaVuSans.ttf");
      },
      testing::ExitedWithCode(2), "^[^\n]*assert_test\\.cpp:[0-9]+: fatal: cannot read font /nowhere/DejaVuSans.ttf\n$");
}

}  // namespace
