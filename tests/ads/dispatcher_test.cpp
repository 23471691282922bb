// The main-thread dispatcher on the real runtime: actions posted from many threads while frames run are each run
// once, on the main thread, in each thread's order; delayed items wait on real time, so a paused game still runs
// them; the current instance and its hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "ads/main_thread_dispatcher.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace dispatcher_test {

using TovrinSDKSlim::MainThreadDispatcher;

class DispatcherTest : public ::testing::Test {
 protected:
  void TearDown() override {
    rt.DestroyAll();
    engine::Time::SetTimeScale(1);
  }
  MainThreadDispatcher& Make(const char* i_Name = "Dispatcher") {
    return *engine::GameObject::Create(i_Name)->AddComponent<MainThreadDispatcher>();
  }
  engine::Runtime rt{engine::RuntimeOptions{}};
};

TEST_F(DispatcherTest, ActionsPostedFromManyThreadsRunOnceEachOnTheMainThreadInEachThreadsOrder) {
  MainThreadDispatcher& dispatcher = Make();
  ASSERT_EQ(MainThreadDispatcher::Instance(), &dispatcher);
  constexpr int k_Threads = 8, k_PerThread = 2000;
  const std::thread::id main = std::this_thread::get_id();
  // Touched by the actions only: they must all run on this thread (ThreadSanitizer reports any that does not).
  std::vector<std::vector<int>> seen(k_Threads);
  int offMain = 0;
  std::atomic<int> finished{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < k_Threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < k_PerThread; ++i) {
        MainThreadDispatcher::Instance()->Enqueue([&, t, i] {
          if (std::this_thread::get_id() != main) ++offMain;
          seen[t].push_back(i);
        });
      }
      finished.fetch_add(1);
    });
  }
  // Frames run while the threads post, so the queue is drained under contention.
  int frames = 0;
  while (finished.load() < k_Threads) {
    rt.RunFrame(1.f / 60);
    ++frames;
  }
  for (std::thread& t : posters) t.join();
  rt.RunFrame(1.f / 60);  // what was posted after the last drain
  EXPECT_EQ(offMain, 0);
  for (int t = 0; t < k_Threads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(seen[t].size(), size_t(k_PerThread)) << "each action once";
    for (int i = 0; i < k_PerThread; ++i) ASSERT_EQ(seen[t][i], i) << "in the thread's order";
  }
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(seen[0].size(), size_t(k_PerThread)) << "a drained action does not run again";
}

TEST_F(DispatcherTest, ItemsRunAtTheNextUpdateInOrderAndOneEnqueuedByAnActionWaitsForTheFollowingOne) {
  MainThreadDispatcher& dispatcher = Make();
  std::vector<int> order;
  dispatcher.Enqueue([&] { order.push_back(1); });
  dispatcher.Enqueue([&] {
    order.push_back(2);
    dispatcher.Enqueue([&] { order.push_back(4); });
  });
  dispatcher.Enqueue([&] { order.push_back(3); });
  EXPECT_TRUE(order.empty()) << "nothing runs before an update";
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DispatcherTest, ADelayedItemCountsRealTimeFromTheUpdateThatStartsItAndRunsWhileTheGameIsPaused) {
  MainThreadDispatcher& dispatcher = Make();
  int ran = 0;
  engine::Time::SetTimeScale(0);
  rt.RunFrame(0.5f);  // time before the post does not count
  dispatcher.Enqueue([&] { ++ran; }, 0.05f);
  rt.RunFrame(0.02f);  // starts it
  rt.RunFrame(0.02f);
  rt.RunFrame(0.02f);
  EXPECT_EQ(ran, 0) << "0.04 s since its start";
  EXPECT_EQ(engine::Time::time(), 0) << "the game's clock stood still";
  rt.RunFrame(0.02f);
  EXPECT_EQ(ran, 1) << "0.06 s of real time since its start, at time scale 0";
  rt.RunFrame(0.1f);
  EXPECT_EQ(ran, 1);
}

TEST_F(DispatcherTest, TheFirstToWakeIsTheInstanceAndAnotherTakesOverWhenItIsGone) {
  MainThreadDispatcher& first = Make("First");
  MainThreadDispatcher& second = Make("Second");
  EXPECT_EQ(MainThreadDispatcher::Instance(), &first);
  EXPECT_TRUE(first.gameObject().DontDestroyOnLoad()) << "a root instance survives scene loads";
  EXPECT_FALSE(second.gameObject().DontDestroyOnLoad());
  engine::DestroyImmediate(&first.gameObject());
  EXPECT_EQ(MainThreadDispatcher::Instance(), nullptr);
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(MainThreadDispatcher::Instance(), &second) << "re-registered at its next update";
  engine::DestroyImmediate(&second.gameObject());
  EXPECT_EQ(MainThreadDispatcher::Instance(), nullptr) << "never a dangling instance";
}

}  // namespace dispatcher_test
