// Singleton<T> reached from code that sees T only declared, as framework code sees the game's classes.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "singleton_probe.h"

namespace {

using boundary_test::ProbeBase;

class SingletonWithoutTheGameClass : public ::testing::Test {
 protected:
  // The instance is reached through static calls rather than the fixture, so each test clears its
  // objects before the next one expects to find none.
  void TearDown() override { rt.DestroyAll(); }
  size_t ObjectCount() { return rt.Objects().size(); }
  engine::Runtime rt;
};

TEST_F(SingletonWithoutTheGameClass, InstanceAsCreatesTheGameClassOnceWhenTheSceneHasNone) {
  ASSERT_TRUE(ProbeBase::IsInstanceNull());
  // Asked before InstanceAs, because afterwards an instance exists and this could no longer show
  // that looking creates nothing.
  EXPECT_EQ(ProbeBase::ExistingAs<ProbeBase>(), nullptr);
  EXPECT_EQ(ObjectCount(), 0u) << "Existing never creates";

  ProbeBase* made = ProbeBase::InstanceAs<ProbeBase>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Awakened, 1);
  // Finding the prefix at position 0 means the name starts with it, which tells a created object
  // from one placed in the scene.
  EXPECT_EQ(made->gameObject().name().rfind("[Singleton] ", 0), 0u) << made->gameObject().name();
  EXPECT_EQ(ProbeBase::InstanceAs<ProbeBase>(), made);
  EXPECT_EQ(ProbeBase::ExistingAs<ProbeBase>(), made);
  EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(SingletonWithoutTheGameClass, TheSceneInstanceIsFoundAndADuplicateNeverWakes) {
  ProbeBase* inScene = boundary_test::AddProbeToNewObject("Probe");
  ProbeBase* duplicate = boundary_test::AddProbeToNewObject("Second Probe");
  EXPECT_EQ(ProbeBase::InstanceAs<ProbeBase>(), inScene);
  EXPECT_EQ(inScene->Awakened, 1);
  EXPECT_EQ(duplicate->Awakened, 0);
  // The duplicate is switched off at once, but its object is only gone after the frame below has
  // run.
  EXPECT_FALSE(duplicate->gameObject().activeSelf());
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(ObjectCount(), 1u) << "the duplicate is gone at the end of the frame";
  EXPECT_EQ(ProbeBase::ExistingAs<ProbeBase>(), inScene);
}

}  // namespace
