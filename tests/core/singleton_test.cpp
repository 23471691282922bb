// Singleton lookup, wake and duplicates; the manager registry.
#include <gtest/gtest.h>

#include <string>

#include "ads/ads_manager.h"
#include "analytics/analytics_manager.h"
#include "core/singleton.h"
#include "core_test_support.h"

namespace core_test {

using QB::Game::Managers::AdsManager;
using QB::Game::Managers::AnalyticsManager;
using QB::Game::Managers::Managers;
using QB::Game::Managers::StorageManager;

// Counts its wakes and enables, so a test can tell whether a duplicate did any work before it was
// destroyed.
class Probe : public TovrinSDKSlim::Singleton<Probe> {
 public:
  // Over every instance, duplicates included.
  inline static int s_AwakeEvents = 0;
  // Shared by the whole process like the wake count, so SetUp has to clear both.
  inline static int s_Enables = 0;

 protected:
  // Runs only for the instance that is kept. The base version is called first so that the
  // singleton's own wake work is still done.
  void OnAwakeEvent() override {
    Singleton::OnAwakeEvent();
    ++s_AwakeEvents;
  }
  void OnEnable() override { ++s_Enables; }
};

// Asks for the Probe from its own wake, before the Probe's object has woken.
class EarlyCaller : public engine::Component {
  // A lower order wakes earlier, so this component runs before the Probe even when it is created
  // after it.
  ENGINE_EXECUTION_ORDER(-300)
 public:
  Probe* Seen = nullptr;
  // Starts as true, so the false expected by the test can only have been written by Awake.
  bool SeenAwake = true;

 protected:
  void Awake() override {
    Seen = Probe::Instance();
    SeenAwake = Seen->Internal_Awoken();
  }
};

// Adds each comparison as 0 or 1 over the objects of the current runtime, so it reveals a second
// object of the same name as well as a missing one.
int countNamed(const std::string& name) {
  int n = 0;
  for (engine::GameObject* go : engine::Runtime::Current().Objects()) n += go->name() == name;
  return n;
}

class SingletonTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Probe::s_AwakeEvents = 0;
    Probe::s_Enables = 0;
  }
  // A bare runtime without the game scene, so the object counts in these tests include only what
  // the tests or the singletons create. It is constructed with the fixture, before SetUp runs.
  engine::Runtime rt;
};

TEST_F(SingletonTest, DuplicateIsDestroyedBeforeItsAwakeEventAndFirstStays) {
  engine::GameObject* root = engine::GameObject::Create("root");
  // Under an inactive parent the two probes do not wake as they are added. Both wake when the root
  // is activated, in child order, which is why the first one wins.
  root->SetActive(false);
  Probe* first = engine::GameObject::Create("first", &root->transform())->AddComponent<Probe>();
  // Held by a Ref because this object is expected to be destroyed.
  engine::Ref<Probe> second = engine::GameObject::Create("second", &root->transform())->AddComponent<Probe>();
  root->SetActive(true);
  rt.RunFrame(k_Frame);

  EXPECT_EQ(Probe::Instance(), first);
  EXPECT_EQ(Probe::s_AwakeEvents, 1);
  EXPECT_FALSE(second) << "the duplicate's object is gone at the end of the frame";
  EXPECT_EQ(root->transform().childCount(), 1);
  EXPECT_EQ(Probe::s_Enables, 1) << "the duplicate never enabled, so it never subscribed to anything";
}

// Asking early must find the sleeping scene object and remember it. When that object wakes later
// it meets itself as the registered instance, and must not take itself for a duplicate.
TEST_F(SingletonTest, InstanceBeforeWakeFindsTheSceneObjectWhichThenKeepsItself) {
  engine::GameObject* root = engine::GameObject::Create("root");
  root->SetActive(false);
  Probe* probe = engine::GameObject::Create("probe", &root->transform())->AddComponent<Probe>();
  EarlyCaller* early = engine::GameObject::Create("early", &root->transform())->AddComponent<EarlyCaller>();
  root->SetActive(true);
  rt.RunFrame(k_Frame);

  EXPECT_EQ(early->Seen, probe);
  EXPECT_FALSE(early->SeenAwake);
  EXPECT_EQ(Probe::Instance(), probe);
  EXPECT_EQ(Probe::s_AwakeEvents, 1) << "its own wake keeps it and does its work";
  // The three are root, probe and early; a Probe created by the early lookup would make four.
  EXPECT_EQ(rt.Objects().size(), 3u) << "nothing was created on demand";
}

TEST_F(SingletonTest, InstanceCreatesANamedObjectWhenNoneExistsAndIsInstanceNullNeverDoes) {
  EXPECT_TRUE(StorageManager::IsInstanceNull());
  EXPECT_TRUE(rt.Objects().empty()) << "IsInstanceNull must not create";

  StorageManager* storage = StorageManager::Instance();
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->name(), "[Singleton] QB.Game.Managers.StorageManager");
  // Already 1 without running a frame, so the wake happened inside Instance().
  EXPECT_EQ(storage->GameLaunchCount(), 1) << "woke while being added";
  EXPECT_FALSE(StorageManager::IsInstanceNull());
  EXPECT_EQ(StorageManager::Instance(), storage);
  EXPECT_EQ(countNamed(storage->name()), 1);

  // A destroyed instance counts as empty; the next lookup makes a new one.
  engine::DestroyImmediate(&storage->gameObject());
  // The stored pointer belongs to a destroyed object here, and has to read as empty without a new
  // object being made.
  EXPECT_TRUE(StorageManager::IsInstanceNull());
  EXPECT_EQ(countNamed("[Singleton] QB.Game.Managers.StorageManager"), 0);
  EXPECT_NE(StorageManager::Instance(), nullptr);
  EXPECT_EQ(countNamed("[Singleton] QB.Game.Managers.StorageManager"), 1);
}

TEST_F(SingletonTest, DontDestroyLoadMovesTheObjectToTheRootAndSurvivesUnload) {
  engine::GameObject* parent = engine::GameObject::Create("parent");
  parent->SetActive(false);
  engine::GameObject* child = engine::GameObject::Create("kept", &parent->transform());
  engine::Ref<Probe> probe = child->AddComponent<Probe>();
  // Must be set before the probe wakes, because the wake acts on it. The inactive parent gives the
  // test time to do so.
  probe->DontDestroyLoad = true;
  parent->SetActive(true);

  // No frame has run yet, so the move to the root is part of the wake itself.
  EXPECT_EQ(child->transform().parent(), nullptr);
  EXPECT_TRUE(child->DontDestroyOnLoad());
  rt.UnloadScene();
  EXPECT_TRUE(probe);
  // The parent went with the scene; had the child stayed below it, nothing would be left.
  EXPECT_EQ(rt.Objects().size(), 1u);
}

TEST_F(SingletonTest, RegistryWakeMutesTheEngineLog) {
  // The object is active, so the registry wakes while being added and the log is already muted
  // when the capture starts.
  engine::GameObject::Create("Managers")->AddComponent<Managers>();
  ::testing::internal::CaptureStderr();
  engine::Debug::Log("a message");
  engine::Debug::LogError("an error");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SingletonTest, RegistryResetFillsOnlyEmptyReferencesFromItsChildren) {
  engine::GameObject* root = engine::GameObject::Create("Managers");
  root->SetActive(false);  // editor time: nothing wakes
  Managers* managers = root->AddComponent<Managers>();
  StorageManager* storage = engine::GameObject::Create("Storage", &root->transform())->AddComponent<StorageManager>();
  engine::GameObject::Create("Ads", &root->transform())->AddComponent<AdsManager>();
  // Not below the registry, so Reset could not have found it there. The child "Ads" is the
  // candidate that would replace it if Reset overwrote references that are set.
  AdsManager* elsewhere = engine::GameObject::Create("OtherAds")->AddComponent<AdsManager>();
  managers->Ads = elsewhere;

  managers->Reset();

  EXPECT_EQ(managers->Storage.Get(), storage);
  EXPECT_EQ(managers->Ads.Get(), elsewhere) << "a set reference stays";
  EXPECT_FALSE(managers->Analytics) << "no analytics manager below the registry";
}

}  // namespace core_test
