// The object pool on the real runtime: a manager object from data, coins from a template whose probe counts wakes
// and "lands" half a second after each activation, as a flying coin completes its award.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_manager_base.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "ui/pool_manager.h"

namespace ui_test {

// The pool makes the instances itself, so the totals are static: a test can read them without
// holding a particular coin. They outlive any one runtime, which is why SetUp puts them back to
// zero.
class PoolProbe : public engine::Component {
 public:
  inline static int s_Awakes = 0;
  inline static int s_Landed = 0;

 protected:
  void Awake() override { ++s_Awakes; }
  // Starting the coroutine here rather than in Awake gives a coin taken out of the pool again a
  // new wait of its own.
  void OnEnable() override { StartCoroutine(land()); }

 private:
  // The count rises only if the coroutine is still resumed once the wait is over. The reset test
  // depends on this: a coin switched off in flight must leave s_Landed unchanged.
  engine::Routine land() {
    co_await engine::WaitForSeconds(0.5f);
    ++s_Landed;
  }
};

}  // namespace ui_test

ENGINE_REGISTER_COMPONENT(ui_test::PoolProbe);

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using QB::Game::Managers::PoolManager;
using TovrinSDKSlim::ePoolType;
using ui_test::PoolProbe;

constexpr float k_Frame = 1.f / 60;

// gtest builds a new fixture for each test, so each one gets its own runtime in rt and launches
// its own manager with the data it needs.
class PoolTest : public ::testing::Test {
 protected:
  // The root has to be set before Launch, because template paths such as templates/coin.json are
  // relative to it.
  void SetUp() override {
    engine::Assets::SetRoot(TEST_DATA_DIR);
    engine::Assets::ClearCache();
    PoolProbe::s_Awakes = PoolProbe::s_Landed = 0;
  }
  // Objects go first, while the runtime still lives, and then the cache, so the next test loads
  // its templates afresh.
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }

  // The manager's object with the given component fields and children, woken as a scene would be.
  PoolManager& Launch(const std::string& fields = R"("PoolItemsDefinition": { "CoinUI": {
                          "Template": "templates/coin.json", "InitialQuantity": 5 } })",
                      const std::string& children = "[]") {
    // The fields are spliced in right after the type and its comma, so callers pass bare key and
    // value pairs without outer braces. An empty string would leave a trailing comma, which the
    // JSON parser rejects.
    std::string text = R"({ "name": "Pool", "components": [ { "type": "PoolManager", )" + fields +
                       R"( } ], "children": )" + children + "}";
    engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(text), "pool.json"));
    // The manager needs this frame to start up; the tests look at the prebaked objects straight
    // after Launch.
    rt.RunFrame(k_Frame);
    return *PoolManager::Instance();
  }
  // Time is summed in float, so rounding may add a frame. Callers only need to be well before or
  // well past the probe's half second.
  void Seconds(float s) {
    for (float t = 0; t < s; t += k_Frame) rt.RunFrame(k_Frame);
  }
  // Keeps the pool's own order, which matters to the tests: without a template list, the last
  // entry is the next one handed out.
  static std::vector<GameObject*> Available(PoolManager& pool) {
    std::vector<GameObject*> out;
    for (auto& o : pool.AvailableObjects[ePoolType::CoinUI].List) out.push_back(o.Get());
    return out;
  }
  // This is the pool's record of what is out, not a count of active objects: DequeueObject lists
  // an object here while leaving it inactive.
  static size_t ActiveCount(PoolManager& pool) { return pool.ActiveObjects[ePoolType::CoinUI].List.size(); }
  // In the pool as the pool keeps it: inactive, under the type's holder, at the origin, renamed.
  static void ExpectPooled(PoolManager& pool, GameObject* go) {
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform().parent(), pool.PoolHolderType[ePoolType::CoinUI].Get());
    EXPECT_EQ(go->transform().position(), Vector3::zero());
    EXPECT_EQ(go->transform().rotation(), engine::Quaternion::identity());
    EXPECT_EQ(go->name(), "CoinUI Pool ");
  }

  engine::Runtime rt;
};

TEST_F(PoolTest, PrebakesAtStartUpThenGrowsByOneWheneverDry) {
  PoolManager& pool = Launch();
  Transform* holder = pool.transform().Find("Pool Holder/CoinUI");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(pool.PoolHolder.Get(), holder->parent());
  EXPECT_EQ(pool.PoolHolderType[ePoolType::CoinUI].Get(), holder);
  // Copied before the first Dequeue, since the pool's list shrinks as objects leave it.
  std::vector<GameObject*> prebaked = Available(pool);
  ASSERT_EQ(prebaked.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(prebaked[i]->name(), "CoinUI Pool " + std::to_string(i));
    EXPECT_FALSE(prebaked[i]->activeSelf());
    EXPECT_EQ(prebaked[i]->transform().parent(), holder);
    // The pose is cleared when an object comes back through Queue, not when it is made, so a
    // prebaked coin still has (3, 4, 0).
    EXPECT_EQ(prebaked[i]->transform().localPosition(), Vector3(3, 4, 0)) << "the template's own pose";
  }
  EXPECT_EQ(PoolProbe::s_Awakes, 0) << "made inactive: nothing woke";

  std::vector<GameObject*> out;
  // Ten requests against a stock of five: the first five empty the pool and the other five each
  // make one new object.
  for (int i = 0; i < 10; ++i) out.push_back(pool.Dequeue(ePoolType::CoinUI, Vector3(i, 1, 0)));
  // Taken from the end of the list: out[0] is prebaked[4] and out[4] is prebaked[0].
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], prebaked[4 - i]) << "the last available goes first";
  for (int i = 5; i < 10; ++i) {
    ASSERT_NE(out[i], nullptr);
    EXPECT_EQ(out[i]->name(), "CoinUI Pool ");
    EXPECT_EQ(out[i]->transform().parent(), holder);
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(out[i]->activeInHierarchy());
    EXPECT_EQ(out[i]->transform().position(), Vector3(i, 1, 0));
  }
  // Five prebaked coins wake on their first activation and five new ones on theirs, which makes
  // ten.
  EXPECT_EQ(PoolProbe::s_Awakes, 10);
  EXPECT_EQ(ActiveCount(pool), 10u);
  EXPECT_TRUE(Available(pool).empty());

  // A coin flies on another parent, turned; coming back it is re-parented and reset.
  GameObject* hud = GameObject::Create("HUD");
  hud->transform().SetPosition({5, 5, 5});
  out[0]->transform().SetParent(&hud->transform());
  out[0]->transform().SetRotation(engine::Quaternion::Euler({0, 90, 0}));
  for (GameObject* go : out) pool.Queue(ePoolType::CoinUI, go);
  // Each return is appended, so the list repeats the order of the calls and out[9], the last one
  // back, is the next to leave.
  EXPECT_EQ(Available(pool), out);
  EXPECT_EQ(ActiveCount(pool), 0u);
  for (GameObject* go : out) ExpectPooled(pool, go);
  EXPECT_EQ(pool.Dequeue(ePoolType::CoinUI), out[9]) << "no growth while one is available";
}

TEST_F(PoolTest, ReturningTwiceOrReturningAStrangerListsEachOnce) {
  PoolManager& pool = Launch(R"("PoolItemsDefinition": { "CoinUI": { "Template": "templates/coin.json" } })");
  EXPECT_TRUE(Available(pool).empty()) << "InitialQuantity 0 prebakes nothing";
  GameObject* coin = pool.Dequeue(ePoolType::CoinUI);
  GameObject* stranger = GameObject::Create("Stranger");
  // Four returns, two objects. The coin is already listed at its second return, and the stranger
  // was never handed out by this pool. A double entry would let two later requests receive the
  // same object.
  for (GameObject* go : {coin, coin, stranger, stranger}) pool.Queue(ePoolType::CoinUI, go);
  EXPECT_EQ(Available(pool), (std::vector<GameObject*>{coin, stranger}));
  EXPECT_EQ(ActiveCount(pool), 0u);
  ExpectPooled(pool, stranger);
}

TEST_F(PoolTest, AGameResetTakesBackEverythingOutBeforeItLands) {
  PoolManager& pool = Launch();
  GameObject* hud = GameObject::Create("HUD");
  std::vector<GameObject*> flying;
  // Seven requests use up the five prebaked coins and make two more. With flying[6] returned
  // below, six are out and one is available when the reset comes.
  for (int i = 0; i < 7; ++i) flying.push_back(pool.Dequeue(ePoolType::CoinUI));
  flying[2]->transform().SetParent(&hud->transform());
  pool.Queue(ePoolType::CoinUI, flying[6]);  // one already landed and came back
  // Half of the probe's wait, so the coins' coroutines are running but unfinished when the reset
  // is raised.
  Seconds(0.25f);

  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
  EXPECT_EQ(ActiveCount(pool), 0u);
  EXPECT_EQ(Available(pool).size(), 7u);
  // flying[6] came back earlier by Queue, so the reset itself has only the first six to recall.
  for (int i = 0; i < 6; ++i) ExpectPooled(pool, flying[i]);
  // Walked from the end of the active list: the first handed out comes back last.
  EXPECT_EQ(Available(pool).back(), flying[0]);
  // Long enough for any coroutine that survived the reset to pass its half second and be counted.
  Seconds(1);
  EXPECT_EQ(PoolProbe::s_Landed, 0) << "switched off, so no coin's award completes";

  // A disabled manager no longer answers the reset.
  GameObject* out = pool.Dequeue(ePoolType::CoinUI);
  // The coin is taken out before the manager is disabled, so its staying active and listed shows
  // that the reset went unheard.
  pool.SetEnabled(false);
  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
  EXPECT_TRUE(out->activeSelf());
  EXPECT_EQ(ActiveCount(pool), 1u);
}

TEST_F(PoolTest, HolderNodesInTheSceneAreReusedOnlyWhenTheyMatchTheDefinitions) {
  // Two baked children against an InitialQuantity of 3 in the data, so the count alone tells reuse
  // (2) from a rebuild (3).
  const std::string kept = R"({ "name": "CoinUI", "children": [
      { "name": "Baked A", "active": false }, { "name": "Baked B", "active": false } ] })";
  struct Case {
    const char* name;
    std::string holderField;
    std::string holderChildren;
    bool reused;
  };
  // Reuse needs both the PoolHolder reference and holders that fit the definitions. One holder for
  // one definition is kept, two for one are rebuilt, and without the reference even a fitting
  // holder is replaced.
  const Case cases[] = {
      {"one holder per definition", R"(, "PoolHolder": "Pool Holder")", kept, true},
      {"a holder too many", R"(, "PoolHolder": "Pool Holder")", kept + R"(, { "name": "Gems" })", false},
      {"no holder reference", "", kept, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoolManager& pool =
        Launch(R"("PoolItemsDefinition": { "CoinUI": { "Template": "templates/coin.json", "InitialQuantity": 3 } })" +
                   c.holderField,
               R"([ { "name": "Pool Holder", "children": [ )" + c.holderChildren + " ] } ]");
    std::vector<GameObject*> available = Available(pool);
    Transform* holder = pool.transform().Find("Pool Holder/CoinUI");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(pool.PoolHolderType[ePoolType::CoinUI].Get(), holder);
    // A rebuild replaces the old "Pool Holder" node instead of adding a second one beside it.
    EXPECT_EQ(pool.transform().childCount(), 1);
    if (c.reused) {
      ASSERT_EQ(available.size(), 2u);
      EXPECT_EQ(available[0]->name(), "Baked A");
      EXPECT_EQ(available[1]->name(), "Baked B");
    } else {
      ASSERT_EQ(available.size(), 3u);
      EXPECT_EQ(available[0]->name(), "CoinUI Pool 0");
      EXPECT_EQ(pool.PoolHolder->childCount(), 1) << "the old holders are gone";
    }
    for (GameObject* go : available) EXPECT_EQ(go->transform().parent(), holder);
    EXPECT_EQ(ActiveCount(pool), 0u);
    // Removes this case's manager and holders, so the next Launch starts from its own scene alone.
    rt.DestroyAll();
  }
}

TEST_F(PoolTest, AListMakesOneObjectPerTemplateEachPassAndDrawsAtRandom) {
  PoolManager& pool = Launch(R"("PoolItemsDefinition": { "CoinUI": { "UseList": true, "Template": "templates/coin.json",
      "TemplateList": ["templates/gem.json", null, "templates/coin.json"], "InitialQuantity": 2 } })");
  std::vector<std::string> names;
  for (GameObject* go : Available(pool)) names.push_back(go->name());
  // InitialQuantity counts passes over the list, not objects: two passes over a gem, an empty slot
  // and a coin give four. The single Template adds nothing while UseList is set.
  EXPECT_EQ(names, (std::vector<std::string>{"CoinUI Pool 0", "CoinUI Pool 0", "CoinUI Pool 1", "CoinUI Pool 1"}));
  // The gem sits at the origin and the coin at (3, 4, 0); the tally further down tells them apart
  // in the same way.
  EXPECT_EQ(Available(pool)[0]->transform().localPosition(), Vector3::zero())
      << "the gem first, the empty slot skipped";

  // A fixed seed repeats the same draws on each run, so the order check below cannot fail by
  // chance.
  engine::Random::InitState(7);
  std::vector<GameObject*> before = Available(pool), taken;
  for (int i = 0; i < 4; ++i) taken.push_back(pool.DequeueObject(ePoolType::CoinUI));
  EXPECT_NE(taken, (std::vector<GameObject*>{before[3], before[2], before[1], before[0]}))
      << "not simply the last each time";
  for (GameObject* go : taken) EXPECT_FALSE(go->activeSelf()) << "DequeueObject leaves activation to the caller";
  // Sorted by address so that only membership is compared: each of the four was handed out once,
  // in whatever order.
  std::sort(taken.begin(), taken.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(taken, before);
  EXPECT_EQ(ActiveCount(pool), 4u);

  // Dry: each new one from a uniform draw of the list; the empty slot makes nothing and records nothing.
  int gems = 0, coins = 0, empty = 0;
  // Sixty uniform draws over three slots give about twenty of each, so each kind is expected to
  // turn up.
  for (int i = 0; i < 60; ++i) {
    GameObject* go = pool.DequeueObject(ePoolType::CoinUI);
    if (!go)
      ++empty;
    else if (go->transform().localPosition() == Vector3::zero())
      ++gems;
    else
      ++coins;
  }
  EXPECT_GT(gems, 0);
  EXPECT_GT(coins, 0);
  EXPECT_GT(empty, 0);
  // Four from the stock plus those made since. With 22 gems, 18 coins and 20 empty draws, that
  // would be 44, not 64.
  EXPECT_EQ(ActiveCount(pool), size_t(4 + gems + coins));
}

TEST_F(PoolTest, NothingToMakeGivesEmptyAndRecordsNothing) {
  // With neither Template nor TemplateList the quantity of 4 has nothing to copy. The request then
  // returns null, and that null must not be listed as active.
  PoolManager& pool = Launch(R"("PoolItemsDefinition": { "CoinUI": { "InitialQuantity": 4 } })");
  EXPECT_TRUE(Available(pool).empty());
  EXPECT_EQ(pool.Dequeue(ePoolType::CoinUI), nullptr);
  EXPECT_EQ(ActiveCount(pool), 0u);
}

TEST_F(PoolTest, AnUnknownPoolTypeInTheDataFailsTheLoad) {
  // "CoinUi" differs from the known "CoinUI" only in the case of its last letter, so type names
  // must match exactly.
  std::string text = R"({ "name": "Pool", "components": [ { "type": "PoolManager",
      "PoolItemsDefinition": { "CoinUi": { "InitialQuantity": 1 } } } ] })";
  // Parsing and instantiating are both inside the check, so the error may come from either step.
  EXPECT_THROW(engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(text), "pool.json")), engine::LoadError);
}

}  // namespace
