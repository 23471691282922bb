#pragma once
// One launch of the program for the ads tests: a runtime of its own on a preference file in a temporary folder, the
// managers' registry with storage, analytics, the remote values and the real ads manager on the tests' own network,
// woken from scene data. The remote values are written to the store before the wake, as a fetch of an earlier
// launch would have left them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ads_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "remote/remote_settings_manager.h"
#include "tests/ads/test_network.h"

namespace ads_test {

namespace fs = std::filesystem;
using engine::prefs::PlayerPrefs;

constexpr float k_Frame = 1.f / 60.f;

// Remote values by key: bools as 1/0, as the store keeps them.
using RemoteValues = std::map<std::string, int>;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "ads-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    path = pattern;
    fs::create_directories(path / "assets" / "config");
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

class Launch {
 public:
  // i_Ads: fields of the ads manager beyond the defaults below; i_Extra: more children of the ads object.
  Launch(const TempDir& i_Dir, const RemoteValues& i_Remote, nlohmann::json i_Ads = nlohmann::json::object(),
         nlohmann::json i_Extra = nlohmann::json::array())
      : rt(engine::RuntimeOptions{i_Dir.path / "assets", 0, i_Dir.path / "prefs.sqlite3"}) {
    engine::Application::SetPersistentDataPath(i_Dir.path.string());
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("FlushDeviceConfig", "1");  // the stored values are this build's
    for (const auto& [key, value] : i_Remote) PlayerPrefs::SetInt(key, value);
    i_Ads["type"] = "AdsManager";
    i_Ads.emplace("RemoteConfigTimeoutSeconds", 2);
    i_Ads.emplace("IMediationNetwork", "Network");
    nlohmann::json adsChildren = {{{"name", "Network"}, {"components", {{{"type", "TestNetwork"}}}}}};
    for (auto& extra : i_Extra) adsChildren.push_back(extra);
    const nlohmann::json scene = {
        {"name", "Managers"},
        {"components",
         {{{"type", "Managers"},
           {"Storage", "Storage"},
           {"Analytics", "Analytics"},
           {"RemoteSettings", "RemoteSettings"},
           {"Ads", "Ads"}}}},
        {"children",
         {{{"name", "Storage"}, {"components", {{{"type", "StorageManager"}, {"DefaultStartlevel", 1}}}}},
          {{"name", "Analytics"}, {"components", {{{"type", "AnalyticsManager"}}}}},
          {{"name", "RemoteSettings"},
           {"components", {{{"type", "RemoteSettingsManager"}, {"FirebaseRemoteConfigTimeout", 60}}}}},
          {{"name", "Ads"}, {"components", {i_Ads}}, {"children", adsChildren}}}},
    };
    root = engine::Instantiate(engine::ParseTemplate(scene, "ads_test.json"));
    ads = root->transform().Find("Ads")->gameObject().GetComponent<QB::Game::Managers::AdsManager>();
    network = root->transform().Find("Ads/Network")->gameObject().GetComponent<TestNetwork>();
    rt.RunFrame(k_Frame);
  }
  ~Launch() {
    rt.DestroyAll();
    engine::Time::SetTimeScale(1);
  }

  void Seconds(float i_Seconds) {
    for (float t = 0; t < i_Seconds - 1e-4f; t += k_Frame) rt.RunFrame(k_Frame);
  }
  // Past the start-up timeout and the delayed start: the network is initialised.
  void Started() {
    Seconds(2.f + 1.f + 0.1f);
    ASSERT_TRUE(ads->IsInit);
  }
  TovrinSDKSlim::StorageManagerBase& Storage() { return *QB::Game::Managers::Managers::Instance()->Storage; }
  TovrinSDKSlim::FirebaseRemoteConfigBase& Remote() {
    return QB::Game::Managers::Managers::Instance()->RemoteSettings->FirebaseRemoteConfig;
  }

  // A level ends and the next one loads, as the game manager and the screens do it.
  void Win() {
    Storage().SetGameWonSessionAttempts(Storage().GameWonSessionAttempts() + 1);
    ads->LevelCompleted();
    Storage().SetCurrentLevel(Storage().CurrentLevel() + 1);  // the completed screen advances before the reload
    ads->LevelLoaded();
  }
  void Fail() {
    Storage().SetGameOverSessionAttempts(Storage().GameOverSessionAttempts() + 1);
    ads->LevelFailed();
    ads->LevelLoaded();
  }
  // A rewarded video watched to the end during the level.
  void WatchVideo() {
    const bool was = network->RewardVideoAvailable;
    network->RewardVideoAvailable = true;
    EXPECT_EQ(ads->ShowRewardVideo(std::function<void()>{}, std::function<void()>{},
                                   TovrinSDKSlim::RewardVideoPlacementIDs::LevelFailedRevive_ReviveRV),
              TovrinSDKSlim::eRewardVideoCallResult::Success);
    network->PlayRewardVideo(true);
    network->RewardVideoAvailable = was;
  }
  int Interstitials() const { return network->Count("ShowInterstitial"); }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  QB::Game::Managers::AdsManager* ads = nullptr;
  TestNetwork* network = nullptr;
};

}  // namespace ads_test
