// The tuning assets (accessors, data, lookups) and the remote values over the preference store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/game_settings.h"
#include "core_test_support.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"
#include "remote/firebase_remote_config.h"
#include "remote/remote_settings_manager.h"

namespace core_test {

using engine::prefs::PlayerPrefs;
using QB::Game::Data::GameConfig;
using TovrinSDKSlim::GameSettings;

// Checks the game's tuning asset, its settings asset and the remotely controlled values, partly
// against small test data with known numbers and partly against the shipped assets. Each test
// starts with an empty preference file, the test data as asset root and a cleared cache. A test
// that changes the root clears the cache right after, so that the next Instance() call looks in
// the new folder. Tests that need the managers or a stored level first create a Launch, which
// loads the scene; the others read the assets or build a data object directly.
class ConfigTest : public CoreTest {};

TEST_F(ConfigTest, AssetIsFoundInTheConfigFolderOnceAndNeverCreated) {
  GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(GameConfig::Instance(), config);
  EXPECT_EQ(config->Menus.DelayToShowLevelComplete, 1.25f);

  engine::Assets::SetRoot(m_Dir);  // a data folder without any configuration
  engine::Assets::ClearCache();
  // Instance() reports the missing asset as null, while Current() still gives a usable object. The
  // 1.5 expected next differs from the 1.25 of the test data, so a value left over from the
  // earlier load would fail here.
  EXPECT_EQ(GameConfig::Instance(), nullptr);
  EXPECT_EQ(GameConfig::Current().Menus.DelayToShowLevelComplete, 1.5f) << "game logic reads the defaults then";
}

TEST_F(ConfigTest, ShippedConfigurationLoadsWithDebugOffInEveryBuild) {
  engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
  engine::Assets::ClearCache();
  // With the build flag on, a false DebugMode() must come from the shipped data. In a release
  // build it would be false anyway and the check would prove nothing.
  engine::Application::SetDebugBuild(true);
  const GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_FALSE(config->Debug.DebugMode());
  EXPECT_FALSE(config->Debug.ShowGameLoopButtons());
  EXPECT_EQ(config->Menus.DelayToShowLevelComplete, 1.5f);
  EXPECT_FALSE(config->Menus.OpenLevelFailedScreenAfterReviveScreen);
  EXPECT_EQ(config->Fade.Alpha(), 1.f);
}

// What the game relies on in the shipped tuning, whatever the designer's numbers: every level has the player and at
// least one enemy, enough colours that no two enemies of a level share one, and tables sorted as the lookups need,
// so a bigger crowd is never smaller or faster.
TEST_F(ConfigTest, ShippedTuningKeepsTheRulesTheLookupsAndTheArenaRelyOn) {
  engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
  engine::Assets::ClearCache();
  GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);

  const auto& counts = config->Levels.Counts();
  ASSERT_FALSE(counts.empty());
  // Running maximum of Max over the levels. Only Min is required not to fall from level to level,
  // so the last entry need not hold the largest crowd.
  int most = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    EXPECT_GE(counts[i].Min, 2);
    EXPECT_LE(counts[i].Min, counts[i].Max);
    if (i > 0) {
      EXPECT_GE(counts[i].Min, counts[i - 1].Min) << "levels never get fewer collectors";
    }
    most = std::max(most, counts[i].Max);
  }

  const auto& colors = config->Settings.EnemyCharacter.Colors.Colors();
  // A vector of the four channels gives the set an ordering to work with. Two equal colours
  // collapse into one entry, so a size below that of the list reveals a duplicate.
  std::set<std::vector<float>> distinct;
  for (const engine::Color& c : colors) distinct.insert({c.r, c.g, c.b, c.a});
  EXPECT_EQ(distinct.size(), colors.size());
  // One collector is the player and takes no enemy colour: a level of up to 6 collectors needs 5
  // colours.
  EXPECT_GE(int(colors.size()), most - 1) << "enemies of the busiest level";

  // Both elements of the braced list must have the same type for the loop to deduce it, hence the
  // casts to the common base.
  for (const QB::Game::Data::CharacterData* who :
       {static_cast<QB::Game::Data::CharacterData*>(&config->Settings.PlayerCharacter),
        static_cast<QB::Game::Data::CharacterData*>(&config->Settings.EnemyCharacter)}) {
    const auto& scale = who->PickupScale.PickupScaleOneDatas();
    const auto& kof = who->PickupVelocityKof.PickupVelocityKofOneDatas();
    // These are assertions that stop the test, because back() further down must not be called on
    // an empty table.
    ASSERT_GE(scale.size(), 2u);
    ASSERT_GE(kof.size(), 2u);
    for (size_t i = 1; i < scale.size(); ++i) {
      // Counts must rise strictly, as two points at one count would make a step, but neighbouring
      // scales may be equal.
      EXPECT_LT(scale[i - 1].Count, scale[i].Count);
      EXPECT_LE(scale[i - 1].Scale, scale[i].Scale);
    }
    for (size_t i = 1; i < kof.size(); ++i) {
      EXPECT_LT(kof[i - 1].Count, kof[i].Count);
      EXPECT_GE(kof[i - 1].Scale, kof[i].Scale);
    }
    // The factors never rise along the table, so a positive last one means that all of them are
    // positive.
    EXPECT_GT(kof.back().Scale, 0.f);
    EXPECT_GT(who->Movement.Velocity, 0.f);
    EXPECT_GT(who->Movement.RotationVelocity, 0.f);
  }
  EXPECT_TRUE(config->GamePlay.TimerToBalls.IsWork);
  EXPECT_GT(config->GamePlay.TimerToBalls.Time, 0.f);
}

TEST_F(ConfigTest, CollectorCountFollowsTheStoredLevelAndTheTableEnds) {
  Launch launch;
  const GameConfig* config = GameConfig::Instance();  // counts (3..3), (5..6)
  ASSERT_NE(config, nullptr);
  // Levels 0 and 1 both use the first row and level 2 the second; level 7 lies past the end of the
  // table and stays on the last row.
  struct Case {
    int level;
    std::set<int> expected;
  } cases[] = {{0, {3}}, {1, {3}}, {2, {5, 6}}, {7, {5, 6}}};
  engine::Random::InitState(11);
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    launch.Storage().SetCurrentLevel(c.level);
    std::set<int> seen;
    // Comparing the whole set of 200 draws checks two things at once: nothing falls outside the
    // row's range, and both ends are reached, so Max is inclusive. The fixed seed makes the draws
    // repeatable.
    for (int i = 0; i < 200; ++i) seen.insert(config->Levels.GetNewRandomCharacterCount());
    EXPECT_EQ(seen, c.expected);
  }
  EXPECT_EQ(QB::Game::Data::LevelsVariablesEditor{}.GetNewRandomCharacterCount(), 4) << "no table";
}

TEST_F(ConfigTest, DragTutorialShowsUpToItsLevel) {
  Launch launch;
  const auto& gameplay = GameConfig::Current().Menus.GameplaySceen;  // default: up to level 3
  launch.Storage().SetCurrentLevel(3);
  EXPECT_TRUE(gameplay.ShowTutorialDragBalls());
  // The limit is inclusive: 3 still shows the tutorial, 4 does not. The same reference gives the
  // new answer, so the stored level is read at each call.
  launch.Storage().SetCurrentLevel(4);
  EXPECT_FALSE(gameplay.ShowTutorialDragBalls());
}

TEST_F(ConfigTest, PickupTablesInterpolateAndHoldBeyondTheirEnds) {
  const GameConfig* config = GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  const auto& scale = config->Settings.PlayerCharacter.PickupScale;          // (0 -> 1), (10 -> 2)
  const auto& kof = config->Settings.PlayerCharacter.PickupVelocityKof;      // (0 -> 1), (20 -> 0.8)
  const auto& emptyScale = config->Settings.EnemyCharacter.PickupScale;      // no points
  const auto& emptyKof = config->Settings.EnemyCharacter.PickupVelocityKof;  // no points
  // Count 5 is half way from 0 to 10, so the scale is 1 + 0.5 * (2 - 1) = 1.5. It is a quarter of
  // the way from 0 to 20, so the factor is 1 - 0.25 * 0.2 = 0.95. Counts -1 and 99 take the value
  // of the nearest end.
  struct Case {
    int count;
    float scale, kof;
  } cases[] = {{-1, 1.f, 1.f}, {0, 1.f, 1.f}, {5, 1.5f, 0.95f}, {10, 2.f, 0.9f}, {20, 2.f, 0.8f}, {99, 2.f, 0.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    EXPECT_FLOAT_EQ(scale.GetScale(c.count, 0.7f), c.scale);
    EXPECT_FLOAT_EQ(kof.GetVelocityKof(c.count), c.kof);
    EXPECT_EQ(emptyScale.GetScale(c.count, 0.7f), 0.7f) << "the caller's default";
    EXPECT_EQ(emptyKof.GetVelocityKof(c.count), 1.f);
  }
  // Two points at one count: the step is taken at once, from the first of them.
  QB::Game::Data::PickupScaleData step({{0, 1}, {10, 2}, {10, 3}, {20, 4}});
  EXPECT_FLOAT_EQ(step.GetScale(10, 0), 2.f);
  // Past the step the second point at 10 counts: half way from (10, 3) to (20, 4) is 3.5. Starting
  // from the first point would give 3.
  EXPECT_FLOAT_EQ(step.GetScale(15, 0), 3.5f);
}

TEST_F(ConfigTest, EnemyColoursComeWithoutRepeatsUntilThePoolRefills) {
  GameConfig* config = GameConfig::Instance();  // red, blue, yellow
  ASSERT_NE(config, nullptr);
  // A reference and not a copy, since drawing uses up the colours held in the object itself.
  auto& pool = config->Settings.EnemyCharacter.Colors;
  auto key = [](const engine::Color& c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };
  const std::set<std::vector<float>> all{{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  engine::Random::InitState(5);
  pool.InitNewFreeColors();
  for (int round = 0; round < 2; ++round) {  // the fourth draw refills the pool
    SCOPED_TRACE("round " + std::to_string(round));
    std::set<std::vector<float>> drawn;
    for (int i = 0; i < 3; ++i) drawn.insert(key(pool.GetNewRandomColor()));
    EXPECT_EQ(drawn, all);
  }
  // Takes one colour out of a refilled pool and leaves two. Without the reset that follows, three
  // more draws would use up those two and then start another refill, which could repeat one of
  // them.
  pool.GetNewRandomColor();
  pool.InitNewFreeColors();  // a new level puts every colour back
  std::set<std::vector<float>> drawn;
  for (int i = 0; i < 3; ++i) drawn.insert(key(pool.GetNewRandomColor()));
  EXPECT_EQ(drawn, all);

  QB::Game::Data::EnemyColorsData none;
  // With no colours to draw from, each call returns green; the second call shows that this
  // fallback is not used up.
  EXPECT_EQ(none.GetNewRandomColor(), engine::Color::green());
  EXPECT_EQ(none.GetNewRandomColor(), engine::Color::green());
}

TEST_F(ConfigTest, SkinsAreFoundByNameWithTheFirstSkinAsFallback) {
  const GameConfig* config = GameConfig::Instance();  // skin_a: Red, Blue; skin_b: Green
  ASSERT_NE(config, nullptr);
  const auto& skins = config->Templates.Skins;
  EXPECT_EQ(skins.SkinNames(), (std::vector<std::string>{"Red", "Blue", "Green"}));
  // The root's name tells which template was returned. Names match by exact case: "green" is not
  // "Green" and gets the first skin, SkinA.
  struct Case {
    const char* name;
    const char* root;
  } cases[] = {{"Red", "SkinA"}, {"Blue", "SkinA"}, {"Green", "SkinB"}, {"green", "SkinA"}, {"", "SkinA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TemplateRef skin = skins.GetSkin(c.name);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->Root().name, c.root);
  }
  // SkinB is not the fallback, so this result proves that the configured player skin name was
  // really matched.
  EXPECT_EQ(skins.GetSkin(config->Settings.Skin.PlayerSkinName())->Root().name, "SkinB");
  // The fallback needs at least one skin; an empty list gives null, which a caller has to expect.
  EXPECT_EQ(QB::Game::Data::TemplatesSkinsData{}.GetSkin("Red"), nullptr);
}

TEST_F(ConfigTest, DummyAdsNeedADebugBuildAndForcingThemIsAnnounced) {
  GameConfig* config = GameConfig::Instance();  // the test data switches them on
  ASSERT_NE(config, nullptr);
  auto& ads = config->AdsMediation;
  engine::Application::SetDebugBuild(true);
  EXPECT_TRUE(ads.UseDummyAdsOnDevice());
  engine::Application::SetDebugBuild(false);
  EXPECT_FALSE(ads.UseDummyAdsOnDevice());

  std::vector<bool> announced;
  // The event is static and outlives this test, while the callback holds a reference to the local
  // vector. The token must therefore be removed before the vector goes out of scope.
  uint64_t token = TovrinSDKSlim::AdsMediation::OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.AddCallback(
      [&](bool v) { announced.push_back(v); });
  engine::Application::SetDebugBuild(true);
  // The flag starts out true from the test data, so the toggle turns it off and announces false;
  // the setter below then announces true.
  ads.ToggleForceUseDummyAdsOnDevice();
  EXPECT_FALSE(ads.UseDummyAdsOnDevice());
  ads.SetForceUseDummyAdsOnDevice(true);
  EXPECT_TRUE(ads.UseDummyAdsOnDevice());
  TovrinSDKSlim::AdsMediation::OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.RemoveToken(token);
  EXPECT_EQ(announced, (std::vector<bool>{false, true}));
}

TEST_F(ConfigTest, GameSettingsLoadWithDefaultsForWhatTheDataLeavesOut) {
  const GameSettings* settings = GameSettings::Instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->General.GooglePlayId, "com.test.sumo");
  EXPECT_EQ(settings->RateUs.RateUsPopupMode, TovrinSDKSlim::ePopupMode::LevelLoad);
  EXPECT_EQ(int(settings->RateUs.RateUsPopupMode), 1) << "the mode's values start at 1";
  EXPECT_EQ(settings->RateUs.RateUsLevels, (std::vector<int>{6, 15, 25}));
  EXPECT_EQ(settings->Analytics.GameAnalyticsCustomDimensions02.back(), "LevelComplete_10");
  EXPECT_TRUE(settings->RemoteSettings.FetchAddress.empty());

  engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
  engine::Assets::ClearCache();
  ASSERT_NE(GameSettings::Instance(), nullptr) << "the shipped settings load";
  // The test data says LevelLoad, so LevelComplete here shows that the shipped file was read and
  // not the cached one. The defaults checked at the end differ from the test data in the same way.
  EXPECT_EQ(GameSettings::Instance()->RateUs.RateUsPopupMode, TovrinSDKSlim::ePopupMode::LevelComplete);

  engine::Assets::SetRoot(m_Dir);
  engine::Assets::ClearCache();
  EXPECT_EQ(GameSettings::Instance(), nullptr);
  EXPECT_EQ(GameSettings::Current().RateUs.RateUsPopupMode, TovrinSDKSlim::ePopupMode::LevelComplete);
}

TEST_F(ConfigTest, RateUsSwitchIsTheRemoteValue) {
  Launch launch;
  // A freshly built object is enough, because the switch keeps no value of its own: it follows
  // what is written to the preferences below.
  GameSettings::RateUsEditor rateUs;
  EXPECT_TRUE(rateUs.IsRateUsEnabled()) << "the remote default";
  PlayerPrefs::SetInt("IsRateUsEnabled", 0);  // a fetched value
  EXPECT_FALSE(rateUs.IsRateUsEnabled());
  rateUs.SetIsRateUsEnabled(true);
  // The -1 is what GetInt returns for a missing key, so it would show that the setter had stored
  // nothing.
  EXPECT_EQ(PlayerPrefs::GetInt("IsRateUsEnabled", -1), 1);
  EXPECT_TRUE(
      QB::Game::Managers::Managers::Instance()->RemoteSettings->FirebaseRemoteConfig.IsRateUsEnabled.DefaultValue());
}

TEST_F(ConfigTest, DebugModeNeedsADebugBuild) {
  const GameConfig* config = GameConfig::Instance();  // the test data sets the debug flag
  ASSERT_NE(config, nullptr);
  engine::Application::SetDebugBuild(true);
  EXPECT_TRUE(config->Debug.DebugMode());
  // Only the build flag changes, with no reload of the asset: DebugMode() needs both the data's
  // flag and a debug build, and checks the build when called.
  engine::Application::SetDebugBuild(false);
  EXPECT_FALSE(config->Debug.DebugMode());
}

TEST_F(ConfigTest, RemoteValuesReadTheirDefaultUntilStoredUnderTheirExactKey) {
  QB::Game::Data::FirebaseRemoteConfig remote;
  // Each row holds a reference to the field in remote, so SetValue acts on the object under test.
  // The key is written out again because values already stored on a device are found only under
  // that exact spelling.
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
    // The preference file is still empty for this key, so the read falls back to the default.
    EXPECT_EQ(c.value.Value(), c.def);
    c.value.SetValue(7);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 7);
  }
  for (auto& c : bools) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.value.Value(), c.def);
    // Booleans are stored as the integers 0 and 1. Writing the integer directly stands for a
    // fetched value and checks reading apart from SetValue, which is checked next.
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
  // The loop over the integers left 7 in both cool-downs. Once the store is emptied the same
  // object reads 0 for them, so it keeps no copy of the stored values.
  EXPECT_TRUE(remote.IsInterstitialTimeBased());
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(remote.IsInterstitialTimeBased()) << "both cool-downs at their default 0";
}

}  // namespace core_test
