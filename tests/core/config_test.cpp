// The tuning asset accessor and data, and the remote values over the preference store.
#include <gtest/gtest.h>

#include <string>

#include "core_test_support.h"
#include "remote/firebase_remote_config.h"

namespace core_test {

using engine::prefs::PlayerPrefs;
using QB::Game::Data::GameConfig;

class ConfigTest : public CoreTest {};

TEST_F(ConfigTest, AssetIsFoundInTheConfigFolderOnceAndNeverCreated) {
  GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(GameConfig::Instance(), config);
  EXPECT_EQ(config->Menus.DelayToShowLevelComplete, 1.25f);

  engine::Assets::SetRoot(m_Dir);  // a data folder without any configuration
  engine::Assets::ClearCache();
  EXPECT_EQ(GameConfig::Instance(), nullptr);
  EXPECT_EQ(GameConfig::Current().Menus.DelayToShowLevelComplete, 1.5f) << "game logic reads the defaults then";
}

TEST_F(ConfigTest, ShippedConfigurationLoadsWithDebugOffInEveryBuild) {
  engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
  engine::Assets::ClearCache();
  engine::Application::SetDebugBuild(true);
  const GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_FALSE(config->Debug.DebugMode());
  EXPECT_FALSE(config->Debug.ShowGameLoopButtons());
  EXPECT_EQ(config->Menus.DelayToShowLevelComplete, 1.5f);
  EXPECT_FALSE(config->Menus.OpenLevelFailedScreenAfterReviveScreen);
  EXPECT_EQ(config->Fade.Alpha(), 1.f);
}

TEST_F(ConfigTest, DebugModeNeedsADebugBuild) {
  const GameConfig* config = GameConfig::Instance();  // the test data sets the debug flag
  ASSERT_NE(config, nullptr);
  engine::Application::SetDebugBuild(true);
  EXPECT_TRUE(config->Debug.DebugMode());
  engine::Application::SetDebugBuild(false);
  EXPECT_FALSE(config->Debug.DebugMode());
}

TEST_F(ConfigTest, RemoteValuesReadTheirDefaultUntilStoredUnderTheirExactKey) {
  QB::Game::Data::FirebaseRemoteConfig remote;
  struct IntCase {
    TovrinSDKSlim::FirebaseRemoteConfigBase::FirebaseIntValue& value;
    const char* key;
    int def;
  };
  struct BoolCase {
    TovrinSDKSlim::FirebaseRemoteConfigBase::FirebaseBoolValue& value;
    const char* key;
    bool def;
  };
  struct StringCase {
    TovrinSDKSlim::FirebaseRemoteConfigBase::FirebaseStringValue& value;
    const char* key;
    const char* def;
  };
  IntCase ints[] = {{remote.MaxContinueAmount, "MaxContinueAmount", 1},
                    {remote.InterstitialLevelCompleteCounter, "InterstitialLevelCompleteCounter", 0},
                    {remote.InterstitialLevelFailedCounter, "InterstitialLevelFailedCounter", 0},
                    {remote.InterstitialMinLevel, "InterstitialMinLevel", 0},
                    {remote.RewardVideoCoolDown, "RewardVideoCoolDown", 0},
                    {remote.InterstitialCoolDown, "InterstitialCoolDown", 0}};
  BoolCase bools[] = {{remote.IsAdsEnabled, "IsAdsEnabled", true},
                      {remote.IsBannerEnabled, "IsBannerEnabled", false},
                      {remote.IsInterstitialEnabled, "IsInterstitialEnabled", false},
                      {remote.IsRewardVideosEnabled, "IsRewardVideosEnabled", true},
                      {remote.InterstitalSessionStartEnabled, "InterstitalSessionStartEnabled", false},
                      {remote.IsTestSuiteEnabled, "IsTestSuiteEnabled", false},
                      {remote.IsRateUsEnabled, "IsRateUsEnabled", true}};
  StringCase strings[] = {{remote.ConfigVersion, "ConfigVersion", "0.1"}, {remote.ABTestVersion, "ABTestVersion", ""}};

  for (auto& c : ints) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.value.Value(), c.def);
    c.value.SetValue(7);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 7);
  }
  for (auto& c : bools) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.value.Value(), c.def);
    PlayerPrefs::SetInt(c.key, 1);
    EXPECT_TRUE(c.value.Value()) << "a stored 1 reads true whatever the default";
    c.value.SetValue(false);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 0);
  }
  for (auto& c : strings) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.value.Value(), c.def);
    c.value.SetValue("2.0");
    EXPECT_EQ(PlayerPrefs::GetString(c.key), "2.0");
  }
  EXPECT_TRUE(remote.IsInterstitialTimeBased());
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(remote.IsInterstitialTimeBased()) << "both cool-downs at their default 0";
}

}  // namespace core_test
