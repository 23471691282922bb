// The analytics manager: each trigger's calls to every service, in order and with exact texts and types, read from
// the measurement suite's record; the service flags; the once-per-key user properties; the launch event's timing.
// Each launch is a runtime of its own on a preference file and game settings in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ads_manager_base.h"
#include "analytics/analytics_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/measurement.h"
#include "remote/remote_settings_manager.h"

namespace analytics_test {

namespace fs = std::filesystem;
using engine::prefs::PlayerPrefs;
using engine::services::Measurement;
using engine::services::MeasurementCall;
using engine::services::MeasurementValue;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::AnalyticsManagerBase;
using TovrinSDKSlim::eAnalyticsServices;
using TovrinSDKSlim::IAdNetworkError;
using TovrinSDKSlim::kv;

// The fixed step that both the first frame and Seconds hand to the runtime, so game time depends
// on the number of frames run and not on how fast the machine is.
constexpr float k_Frame = 1.f / 60.f;

// A call as one line: service, kind, name, "=value" when it has one, then each parameter with its type shown
// (texts quoted, whole numbers bare, real numbers with a trailing "d").
std::string Line(const MeasurementCall& c) {
  std::string s = c.service + " " + c.kind + " " + c.name;
  // %g drops trailing zeros, so 0.25 prints as 0.25 but 2.0 prints as 2. That is why a real
  // parameter needs the "d" added below to differ from a whole number.
  auto number = [](double d) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", d);
    return std::string(b);
  };
  // The flag decides, not the number: a call that carries a value of zero still shows "=0", while
  // one without a value shows nothing.
  if (c.hasValue) s += " =" + number(c.value);
  // Parameters are written in the order the call holds them, so an expected text checks their
  // order as well as their content.
  for (const auto& [key, value] : c.params) {
    s += " " + key + "=";
    // The type shown matters to the tests: the same error code appears as ErrCode=-5 for one
    // service and ErrCode="-5" for another. The last branch assumes a double, and std::get throws
    // on anything else, so a further value type would need its own branch here.
    if (const auto* t = std::get_if<std::string>(&value))
      s += "\"" + *t + "\"";
    else if (const auto* l = std::get_if<int64_t>(&value))
      s += std::to_string(*l);
    else
      s += number(std::get<double>(value)) + "d";
  }
  return s;
}

// Gives each test a fresh folder holding the game settings. Launch objects are locals of the test
// body, so they are gone before TearDown deletes the folder with the preference file in it.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "analytics-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs a writable string. The
    // folder is recorded in m_Dir only after this succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    // The folders must exist first, because an output stream creates a file but not its parent
    // directories.
    fs::create_directories(m_Dir / "assets" / "config");
    // These values come back in the launch event: the product name as "Name: Sumo Test" and the
    // two ids joined by a blank as "FbIds: 111 222". Changing them here means changing those
    // expected texts.
    nlohmann::json settings = {
        {"type", "GameSettings"},
        {"General", {{"ProductName", "Sumo Test"}, {"AppsFlyerId", "af-dev-key"}}},
        {"Analytics", {{"FacebookAppIds", {"111", "222"}}}},
    };
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a Launch can read the settings.
    std::ofstream(m_Dir / "assets" / "config" / "GameSettings.json") << settings.dump();
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

 public:
  // Public because Launch, which is not derived from the fixture, builds its asset and preference
  // paths from it.
  fs::path m_Dir;
};

// One run of the program: the managers' registry with storage, analytics (its fields as given) and the remote
// values, woken from scene data, after its first frame. The store is written before the wake as an earlier launch
// left it, the same for every launch.
class Launch {
 public:
  // An aggregate that the tests fill by position, as in {fields, false}, so the order of these
  // members is part of how it is used.
  struct Options {
    nlohmann::json analytics = nlohmann::json::object();
    bool openSuite = true;  // the app opens the suite before the scene wakes
    // The events report one more than this, since the launch under test counts itself: 4 stored
    // gives GameLaunchCount 5.
    int launchesBefore = 4;
  };
  // The runtime is built in the initializer list, so it is in place before the body touches the
  // preferences, the suite or the scene.
  Launch(const AnalyticsTest& i_Test, Options i_Options)
      : rt(engine::RuntimeOptions{i_Test.m_Dir / "assets", 0, i_Test.m_Dir / "prefs.sqlite3"}) {
    // Several launches in one test share the same preference file, so what the previous one stored
    // is cleared before the starting values are written.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("GameLaunchCount", i_Options.launchesBefore);
    PlayerPrefs::SetInt("HighScore", 900);
    PlayerPrefs::SetInt("TotalAttempts", 31);
    PlayerPrefs::SetInt("TotalVideosWatched", 6);
    // When this is skipped, the suite stays closed until the test opens it, which lets a test
    // place the ready report at a chosen moment.
    if (i_Options.openSuite) {
      std::string error;
      EXPECT_TRUE(Measurement::Current().Open(engine::services::MeasurementSettings{}, error)) << error;
    }
    nlohmann::json analytics = i_Options.analytics;
    // Set after the caller's fields are copied in, so they cannot change which component is
    // created.
    analytics["type"] = "AnalyticsManager";
    // The texts in the Managers component match the names of the child objects, and the lookup of
    // the analytics object below uses the same name, so renaming a child means changing these
    // together.
    const nlohmann::json scene = {
        {"name", "Managers"},
        {"components",
         {{{"type", "Managers"},
           {"Storage", "Storage"},
           {"Analytics", "Analytics"},
           {"RemoteSettings", "RemoteSettings"}}}},
        {"children",
         {{{"name", "Storage"}, {"components", {{{"type", "StorageManager"}, {"DefaultStartlevel", 1}}}}},
          {{"name", "Analytics"}, {"components", {analytics}}},
          {{"name", "RemoteSettings"}, {"components", {{{"type", "RemoteSettingsManager"}}}}}}},
    };
    root = engine::Instantiate(engine::ParseTemplate(scene, "analytics_test.json"));
    // Looked up by the game's own class but kept as a base pointer, so the tests drive it through
    // the base interface.
    manager = root->transform().Find("Analytics")->gameObject().GetComponent<QB::Game::Managers::AnalyticsManager>();
    // This frame is part of construction, so a test that reads the calls straight away already
    // sees the start-up ones.
    rt.RunFrame(k_Frame);
  }
  // The scene's objects are destroyed here, while the runtime member is still whole; its own
  // destructor runs only after this body.
  ~Launch() { rt.DestroyAll(); }

  void Seconds(float i_Seconds) {
    // Runs whole frames until their sum reaches the time asked for, so 1.9 s is about 114 frames
    // and 0.2 s about 12. Float rounding may add a frame, so the tests keep 0.1 s away from a
    // limit.
    for (float t = 0; t < i_Seconds; t += k_Frame) rt.RunFrame(k_Frame);
  }
  TovrinSDKSlim::StorageManagerBase& Storage() { return *QB::Game::Managers::Managers::Instance()->Storage; }
  // A level in play: its stored number, score and attempts.
  void AtLevel(int i_Level) {
    // This also moves the high score's level, as the expected events show: after level 5 is set
    // HighScoreLevel is 5, while a launch that sets no level reports 1.
    Storage().SetCurrentLevel(i_Level);
    Storage().SetCurrentScore(120);
    // The attempts are written straight to the preferences rather than through the storage
    // manager; the level events show them as CurrentLevelAttempts=3.
    PlayerPrefs::SetInt("CurrentLevelAttempts", 3);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const MeasurementCall& c : Measurement::Current().Calls()) lines.push_back(Line(c));
    return lines;
  }
  // The calls made by i_Trigger alone.
  std::vector<std::string> LinesOf(const std::function<void()>& i_Trigger) {
    // The record is emptied and not restored, so a later Lines or Sent sees only what came after
    // this point. No frame is run here, so only calls made during the trigger itself are returned.
    Measurement::Current().ClearCalls();
    i_Trigger();
    return Lines();
  }
  bool Sent(const std::string& i_Prefix) const {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    for (const std::string& line : Lines())
      if (line.rfind(i_Prefix, 0) == 0) return true;
    return false;
  }

  engine::Runtime rt;
  // Both pointers refer to objects in the runtime's scene and are not freed by this class; they
  // are of no use after DestroyAll.
  engine::GameObject* root = nullptr;
  AnalyticsManagerBase* manager = nullptr;
};

// Builds options whose stored level is reported unchanged, leaving the suite opened early and 4
// launches before, the defaults.
Launch::Options OneBased(nlohmann::json i_Fields = nlohmann::json::object()) {
  i_Fields["IsCurrentLevelZeroBased"] = false;
  // emplace adds the key only when it is absent, so a test may pass its own value for it, whereas
  // the zero-based flag above is overwritten.
  i_Fields.emplace("SendAdsEventsAppsFlyer", true);
  return {i_Fields};
}

TEST(Kv, ItsFormsAndOperationsHoldOneValueWithItsFlag) {
  struct Case {
    const char* name;
    kv value;
    bool isString, isLong, isDouble;
    std::string text;
    int64_t whole;
    double real;
  };
  // Goes from text to whole number, so the row for it checks that the old text and its flag are
  // dropped and not merely joined by the new value.
  kv replaced("k", "first");
  replaced.SetValueLong(9);
  kv cleared("k", 2.5);
  cleared.ClearValues();
  // The literal row matters because C++ prefers turning a char pointer into bool over building a
  // std::string; without a fitting overload "xyz" would become "True". 1 << 40 does not fit in 32
  // bits, and 0.5 is exact in binary, so plain equality works. Booleans are held as the texts
  // "True" and "False".
  const Case cases[] = {
      {"text", kv("k", std::string("abc")), true, false, false, "abc", 0, 0},
      {"literal", kv("k", "xyz"), true, false, false, "xyz", 0, 0},
      {"int", kv("k", 7), false, true, false, "", 7, 0},
      {"long", kv("k", int64_t(1) << 40), false, true, false, "", int64_t(1) << 40, 0},
      {"float", kv("k", 0.5f), false, false, true, "", 0, 0.5},
      {"true", kv("k", true), true, false, false, "True", 0, 0},
      {"false", kv("k", false), true, false, false, "False", 0, 0},
      {"set after another", replaced, false, true, false, "", 9, 0},
      {"cleared", cleared, false, false, false, "", 0, 0},
  };
  // Checks the slots not in use as well, which must be empty or zero, and that the key survives
  // even ClearValues.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.key, "k");
    EXPECT_EQ(c.value.IsString, c.isString);
    EXPECT_EQ(c.value.IsLong, c.isLong);
    EXPECT_EQ(c.value.IsDouble, c.isDouble);
    EXPECT_EQ(c.value.valueString, c.text);
    EXPECT_EQ(c.value.valueLong, c.whole);
    EXPECT_EQ(c.value.valueDouble, c.real);
  }
}

// Every trigger of the catalogue at stored level 5 (reported as "05"), with the attribution service's ad events on.
TEST_F(AnalyticsTest, EachTriggerSendsItsCatalogueEventsInOrder) {
  Launch game(*this, OneBased());
  game.Seconds(3.5f);  // past the launch event and the remote values' announcement
  game.AtLevel(5);
  AnalyticsManagerBase& a = *game.manager;
  // The code is given as text. The expected lines show it sent to Facebook as the whole number -5
  // and to AppsFlyer as the text "-5".
  const IAdNetworkError error("-5", "no fill");
  const std::string levelParams = " CurrentScore=120 HighScore=900 CurrentLevel=5 HighScoreLevel=5";

  struct Case {
    const char* trigger;
    std::function<void()> run;
    std::vector<std::string> calls;
  };
  // The cases run in this order on one launch, so state carries over: "resumed" relies on "paused"
  // before it.
  const std::vector<Case> cases = {
      {"level loaded", [&] { a.LevelLoaded(); }, {}},
      {"level started",
       [&] { a.LevelStarted(); },
       {"Facebook app_event LevelStarted LevelId=\"05\"" + levelParams + " CurrentLevelAttempts=3",
        "GameAnalytics design LevelStarted:LevelId:05 =0", "GameAnalytics progression Start:05",
        "AppMetrica event level_start level=5"}},
      {"level completed",
       [&] { a.LevelCompleted(); },
       {"Facebook app_event LevelCompleted LevelId=\"05\"" + levelParams + " CurrentLevelAttempts=3",
        "GameAnalytics design LevelCompleted:LevelId:05 =0", "GameAnalytics progression Complete:05",
        "AppMetrica event level_finish level=5 result=\"win\""}},
      {"level failed",
       [&] { a.LevelFailed(); },
       {"Facebook app_event LevelFailed LevelId=\"05\"" + levelParams +
            " GameOverSessionAttempts=0 TotalAttempts=31 CurrentLevelAttempts=3",
        "GameAnalytics design LevelFailed:LevelId:05 =0", "GameAnalytics progression Fail:05",
        "AppMetrica event level_finish level=5 result=\"lose\""}},
      {"level continued",
       [&] { a.LevelContinued(); },
       {"Facebook app_event LevelContinued LevelId=\"05\"" + levelParams + " MaxContinueAmount=1 CurrContinueAmount=0",
        "GameAnalytics design LevelContinued:LevelId:05 =0"}},
      {"level progress",
       [&] {
         // The caller's LevelId of 99 must not get through: the event carries the stored level's
         // "05" in its place, once, followed by the other parameters with their types kept.
         a.LogLevelProgress({kv("LevelId", "99"), kv("Step", 2), kv("Share", 0.25f)});
       },
       {"Facebook app_event LogLevelProgress LevelId=\"05\" Step=2 Share=0.25d",
        "GameAnalytics design LogLevelProgress:LevelId:05 =0"}},
      {"rate us yes",
       [&] { a.LogRateUsEvent("Yes", 4); },
       {"Facebook app_event RateUs RateUs=\"Yes\"", "GameAnalytics design RateUs:Yes:None =0",
        "AppMetrica event rate_us level=5 rate_result=4"}},
      {"rate us later",
       [&] { a.LogRateUsEvent("Later"); },
       {"Facebook app_event RateUs RateUs=\"Later\"", "GameAnalytics design RateUs:Later:None =0",
        "AppMetrica event rate_us level=5 rate_result=\"Later\""}},
      {"open url",
       [&] { a.LogOpenUrlEvent(); },
       {"Facebook app_event OpenUrlAppPage OpenUrlAppPage=\"None\"",
        "GameAnalytics design OpenUrlAppPage:None:None =0"}},
      {"paused",
       [&] { engine::Runtime::Current().SetApplicationPaused(true); },  // as the window reports a switch away
       {"Facebook app_event OnApplicationPause OnApplicationPause=\"True\"",
        "GameAnalytics design OnApplicationPause:True:None =0"}},
      {"resumed",
       [&] { engine::Runtime::Current().SetApplicationPaused(false); },
       {"Facebook app_event OnApplicationPause OnApplicationPause=\"False\"",
        "GameAnalytics design OnApplicationPause:False:None =0", "Facebook activate_app fb_mobile_activate_app"}},
      {"opened from a notification",
       [&] { a.LogOpenFromNotification("daily"); },
       {"Facebook app_event LogOpenFromNotification LogOpenFromNotification=\"daily\"",
        "GameAnalytics design LogOpenFromNotification:daily:None =0"}},
      {"store link",
       [&] { a.LogEvent("OpenStoreURL", "com.test.sumo", "None", 0, {}); },
       {"Facebook app_event OpenStoreURL OpenStoreURL=\"com.test.sumo\"",
        "GameAnalytics design OpenStoreURL:com.test.sumo:None =0"}},
      {"banner shown",
       [&] { AdsManagerBase::BannerEventsGlobal.ShownEvent.Raise("Bottom"); },
       {"Facebook app_event ad_show banner=\"true\" Type=\"banner\" Placement=\"Bottom\" Success=\"true\"",
        "GameAnalytics design ad_show:banner:true =0",
        "AppsFlyer event ad_banner Network=\"ironSource\" Placement=\"Bottom\"",
        "AppsFlyer event ad_show Network=\"ironSource\" Type=\"banner\" Placement=\"Bottom\" Success=\"true\""}},
      {"banner failed",
       [&] { AdsManagerBase::BannerEventsGlobal.FailedEvent.Raise("Bottom", error); },
       {"Facebook app_event ad_show banner=\"false\" Type=\"banner\" Placement=\"Bottom\" Success=\"false\" "
        "ErrCode=-5 ErrDesc=\"no fill\"",
        "GameAnalytics design ad_show:banner:false =0",
        "AppsFlyer event ad_show Network=\"ironSource\" Type=\"banner\" Placement=\"Bottom\" Success=\"false\" "
        "ErrCode=\"-5\" ErrDesc=\"no fill\""}},
      {"interstitial shown",
       [&] { AdsManagerBase::InterstitialEventsGlobal.ShownEvent.Raise("LevelEnd"); },
       {"Facebook app_event ad_show interstitial=\"true\" Type=\"interstitial\" Placement=\"LevelEnd\" "
        "Success=\"true\"",
        "GameAnalytics design ad_show:interstitial:true =0", "GameAnalytics design ad_show:interstitial:LevelEnd =0",
        "AppsFlyer event ad_intersititial Network=\"ironSource\" Placement=\"LevelEnd\"",
        "AppsFlyer event ad_show Network=\"ironSource\" Placement=\"LevelEnd\" Success=\"true\"",
        "AppMetrica event video_ads_watch level=5 ad_type=\"interstitial\" placement=\"LevelEnd\" "
        "result=\"watched\""}},
      {"interstitial failed",
       [&] { AdsManagerBase::InterstitialEventsGlobal.ShownFailEvent.Raise("LevelEnd", error); },
       {"Facebook app_event ad_show interstitial=\"false\" Type=\"interstitial\" Placement=\"LevelEnd\" "
        "Success=\"false\"",
        "GameAnalytics design ad_show:interstitial:false =0",
        "AppsFlyer event ad_show Network=\"ironSource\" Placement=\"LevelEnd\" Success=\"false\" ErrCode=\"-5\" "
        "ErrDesc=\"no fill\"",
        "AppMetrica event video_ads_watch level=5 ad_type=\"interstitial\" placement=\"LevelEnd\" "
        "result=\"failed\""}},
      {"rewarded video rewarded",
       [&] { AdsManagerBase::RewardVideoEventsGlobal.SuccessEvent.Raise("Claim"); },
       {"Facebook app_event ad_show rewardVideo=\"True\" Type=\"reward\" Placement=\"Claim\" Success=\"True\"",
        "GameAnalytics design ad_show:rewardVideo:True =0", "GameAnalytics design ad_show:rewardVideo:Claim =0",
        "AppsFlyer event ad_reward Network=\"ironSource\" Placement=\"Claim\"",
        "AppsFlyer event ad_show Network=\"ironSource\" Type=\"reward\" Placement=\"Claim\" Success=\"true\"",
        "AppMetrica event video_ads_watch level=5 ad_type=\"rewarded\" placement=\"Claim\" result=\"watched\""}},
      {"rewarded video failed",
       [&] { AdsManagerBase::RewardVideoEventsGlobal.FailEvent.Raise("Claim", error); },
       {"Facebook app_event ad_show rewardVideo=\"False\" Type=\"reward\" Placement=\"Claim\" Success=\"False\" "
        "ErrCode=-5 ErrDesc=\"no fill\"",
        "GameAnalytics design ad_show:rewardVideo:False =0",
        "AppsFlyer event ad_show Network=\"ironSource\" Type=\"reward\" Placement=\"Claim\" Success=\"false\" "
        "ErrCode=\"-5\" ErrDesc=\"no fill\"",
        "AppMetrica event video_ads_watch level=5 ad_type=\"rewarded\" placement=\"Claim\" result=\"failed\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    EXPECT_EQ(game.LinesOf(c.run), c.calls);
  }

  // With the attribution service's ad events off, the same ad triggers reach every other service unchanged.
  a.SendAdsEventsAppsFlyer = false;
  // The same launch is used again, so this also shows that the flag is read when an ad event is
  // sent and not just at the wake.
  for (const Case& c : cases) {
    // Ad cases are picked by the words in their names, so renaming one could silently drop it from
    // this second pass.
    if (std::string(c.trigger).find("banner") == std::string::npos &&
        std::string(c.trigger).find("interstitial") == std::string::npos &&
        std::string(c.trigger).find("rewarded") == std::string::npos)
      continue;
    SCOPED_TRACE(std::string(c.trigger) + ", attribution ad events off");
    std::vector<std::string> expected;
    // The expected list is the first pass's list minus its AppsFlyer lines, so the remaining calls
    // must keep both their texts and their order.
    for (const std::string& line : c.calls)
      if (line.rfind("AppsFlyer", 0) != 0) expected.push_back(line);
    EXPECT_EQ(game.LinesOf(c.run), expected);
  }
}

TEST_F(AnalyticsTest, LevelLabelsHaveTwoDigitsAndTheZeroBasedOffsetReachesEveryService) {
  struct Case {
    int stored;
    bool zeroBased;
    std::vector<std::string> calls;
  };
  // The label is the padded text and the level the plain number: for stored level 7 counted from
  // zero they are "08" and 8, and both must show the added one.
  auto calls = [](const std::string& label, int level) {
    return std::vector<std::string>{
        "Facebook app_event LevelStarted LevelId=\"" + label + "\" CurrentScore=120 HighScore=900 CurrentLevel=" +
            std::to_string(level) + " HighScoreLevel=" + std::to_string(level) + " CurrentLevelAttempts=3",
        "GameAnalytics design LevelStarted:LevelId:" + label + " =0", "GameAnalytics progression Start:" + label,
        "AppMetrica event level_start level=" + std::to_string(level)};
  };
  // Covers padding (5 gives "05"), two digits, three digits left uncut, and the offset applied
  // before padding (7 gives "08", not "07").
  for (const Case& c :
       {Case{5, false, calls("05", 5)}, Case{12, false, calls("12", 12)}, Case{124, false, calls("124", 124)},
        Case{7, true, calls("08", 8)}, Case{123, true, calls("124", 124)}}) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.zeroBased ? " zero-based" : ""));
    Launch game(*this, {{{"IsCurrentLevelZeroBased", c.zeroBased}}});
    game.Seconds(3.5f);
    game.AtLevel(c.stored);
    EXPECT_EQ(game.manager->CurrentLevel(), c.stored + (c.zeroBased ? 1 : 0));
    EXPECT_EQ(game.LinesOf([&] { game.manager->LevelStarted(); }), c.calls);
  }
}

// Without the Firebase flag the launch event goes 2 s of game time after the first frame; with it, 2 s after the
// suite reports ready, which it does on the frame after it is opened, and never while it is closed.
TEST_F(AnalyticsTest, TheLaunchEventWaitsForTheSuiteWhenFirebaseIsInUse) {
  // Each number follows from the stored values: 4 launches plus this one, 31 attempts and 6
  // videos, with the names and ids from the settings file.
  const std::string details =
      "GameLaunch: 5 HighScoreLevel: 1 TotalAttempts: 31 TotalVideosWatched: 6 FbIds: 111 222 Name: Sumo Test "
      "Config: 0.1";
  const std::vector<std::string> launchEvent = {
      "Facebook app_event LogAppLaunchEvent LogAppLaunchEvent=\"" + details +
          "\" GameLaunchCount=5 HighScoreLevel=1 TotalAttempts=31 TotalVideosWatched=6 FacebookAppIds=\"111 222\"",
      "GameAnalytics design LogAppLaunchEvent:GameLaunchCount:5 =31",
      "AppsFlyer event app_launch GameLaunchCount=\"5\"",
  };
  const std::string launchName = "Facebook app_event LogAppLaunchEvent";
  {
    SCOPED_TRACE("GameAnalytics and Facebook only");
    // The service set is given as a number in text form. The trailing false leaves the suite
    // closed, so this launch also shows that the event does not wait for it when Firebase is not
    // in the set.
    Launch game(
        *this,
        {{{"AnalyticsServices", "48"}, {"SendGameLaunchEventAppsFlyer", true}, {"IsCurrentLevelZeroBased", false}},
         false});
    EXPECT_EQ(game.Lines(), (std::vector<std::string>{"GameAnalytics user session_start",
                                                      "Facebook activate_app fb_mobile_activate_app"}))
        << "the start-up: the session, then the social network's activation";
    game.Seconds(1.9f);
    EXPECT_FALSE(game.Sent(launchName));
    // Drops the start-up calls, so the exact comparison below covers only what the 2 s mark
    // brings.
    Measurement::Current().ClearCalls();
    game.Seconds(0.2f);
    std::vector<std::string> expected = launchEvent;
    // The id is read from the suite at run time, as it is not a fixed text the test could spell
    // out.
    expected.push_back("Facebook user_properties " + Measurement::Current().InstallId() + " UDID=\"" +
                       Measurement::Current().InstallId() + "\"");
    EXPECT_EQ(game.Lines(), expected);
  }
  {
    SCOPED_TRACE("ALL, the suite opened late");
    Launch game(*this, {{{"SendGameLaunchEventAppsFlyer", true}, {"IsCurrentLevelZeroBased", false}}, false});
    // Well past the 2 s that would be enough without Firebase, so a missing event here can only
    // come from the wait for the suite.
    game.Seconds(5);
    EXPECT_FALSE(game.Sent(launchName)) << "the suite was never opened";
    std::string error;
    ASSERT_TRUE(Measurement::Current().Open(engine::services::MeasurementSettings{}, error)) << error;
    // The 2 s now count from the ready report and not from the launch: nothing after 1.9 s, then
    // sent by 2.1 s, which leaves room for the one frame the report takes.
    game.Seconds(1.9f);
    EXPECT_FALSE(game.Sent(launchName));
    game.Seconds(0.2f);
    EXPECT_TRUE(game.Sent(launchName));
  }
}

// The suite's ready report starts the remote values, whose announcement (here at their timeout: no fetch address)
// brings the config version as a user property, the custom dimension, the design event and the social event.
TEST_F(AnalyticsTest, TheSuitesStartUpLeadsToTheLaunchEventAndTheAnnouncementsReports) {
  Launch game(*this, OneBased({{"SendGameLaunchEventAppsFlyer", false}}));
  game.Seconds(4);
  const std::string id = Measurement::Current().InstallId();
  std::vector<std::string> lines = game.Lines();
  std::vector<std::string> reports;
  // The colon in "LogAppLaunchEvent:" picks the design event alone, since the Facebook event of
  // that name has a blank or an equals sign after it.
  for (const std::string& line : lines)
    if (line.find("ConfigVersion") != std::string::npos || line.find("UDID") != std::string::npos ||
        line.find("LogAppLaunchEvent:") != std::string::npos)
      reports.push_back(line);
  // The second user_properties call repeats UDID beside ConfigVersion: a new property sends the
  // whole set gathered so far, not just the new one.
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "GameAnalytics design LogAppLaunchEvent:GameLaunchCount:5 =31",
                         "Facebook user_properties " + id + " UDID=\"" + id + "\"",
                         "Facebook user_properties " + id + " UDID=\"" + id + "\" ConfigVersion=\"0.1\"",
                         "GameAnalytics custom_dimension custom_01 value=\"ConfigVersion_0.1\"",
                         "GameAnalytics design ConfigVersion_0.1 =0",
                         "Facebook app_event ConfigVersion Version=\"0.1\"",
                     }));
}

TEST_F(AnalyticsTest, AUserPropertyIsSentOncePerKeyInALaunch) {
  Launch game(*this, OneBased({{"SendGameLaunchEvent", false}}));
  const std::string id = Measurement::Current().InstallId();
  // The second Cohort value makes no call and does not replace the first, as the call for Theme
  // still carries "A". With the launch event off, no UDID joins the set.
  EXPECT_EQ(game.LinesOf([&] {
    game.manager->SetProperty("Cohort", "A");
    game.manager->SetProperty("Cohort", "B");
    game.manager->SetProperty("Theme", "dark");
  }),
            (std::vector<std::string>{"Facebook user_properties " + id + " Cohort=\"A\"",
                                      "Facebook user_properties " + id + " Cohort=\"A\" Theme=\"dark\""}));
}

// Which of the two fan-out services hear LogEvent under each service set; AppMetrica hears its events whatever the set.
TEST_F(AnalyticsTest, TheServiceFlagsChooseWhoHearsTheCommonEvent) {
  struct Case {
    const char* services;
    bool facebook, gameAnalytics;
  };
  // Firebase alone is the case where neither service may hear the event, leaving only the
  // AppMetrica line.
  for (const Case& c : {Case{"ALL", true, true}, Case{"Facebook", true, false}, Case{"GameAnalytics", false, true},
                        Case{"Firebase", false, false}}) {
    SCOPED_TRACE(c.services);
    Launch game(*this, OneBased({{"AnalyticsServices", c.services}, {"SendGameLaunchEvent", false}}));
    // A short run is enough, because the launch event is switched off and cannot mix with the
    // calls under test.
    game.Seconds(0.1f);
    game.AtLevel(3);
    const std::vector<std::string> lines = game.LinesOf([&] { game.manager->LogRateUsEvent("No"); });
    std::vector<std::string> expected;
    if (c.facebook) expected.push_back("Facebook app_event RateUs RateUs=\"No\"");
    if (c.gameAnalytics) expected.push_back("GameAnalytics design RateUs:No:None =0");
    expected.push_back("AppMetrica event rate_us level=3 rate_result=\"No\"");
    EXPECT_EQ(lines, expected);
  }
}

// The network grants the reward, then the video closes with the reward granted: one success report, none at close.
TEST_F(AnalyticsTest, ARewardedVideoThatClosesAfterItsRewardIsReportedOnce) {
  Launch game(*this, OneBased());
  game.Seconds(3.5f);
  game.AtLevel(2);
  TovrinSDKSlim::RewardVideoEvents request;
  int closes = 0;
  // Ties this one request to the global reward events, which the manager reports from, and gives
  // it a close callback of its own and a placement name. The callbacks not needed are null.
  request.ResetCallbacks(
      AdsManagerBase::RewardVideoEventsGlobal, nullptr, nullptr, [&](const std::string&, bool) { ++closes; }, nullptr,
      "LevelCompleted_ClaimRV");
  const std::vector<std::string> lines = game.LinesOf([&] {
    request.OnSuccess();
    request.OnClosed(true);
  });
  EXPECT_EQ(closes, 1);
  int successes = 0;
  // This text with the equals sign occurs only in the Facebook line, so the sum counts reports and
  // not the services that received each one.
  for (const std::string& line : lines) successes += line.find("rewardVideo=\"True\"") != std::string::npos;
  EXPECT_EQ(successes, 1);
  // The last call must still be the one made for the reward, which shows that closing added
  // nothing after it.
  EXPECT_EQ(lines.back(),
            "AppMetrica event video_ads_watch level=2 ad_type=\"rewarded\" placement=\"LevelCompleted_ClaimRV\" "
            "result=\"watched\"");
}

TEST_F(AnalyticsTest, AnExceptionIsReportedAsAnErrorWithALargerLimit) {
  Launch game(*this, OneBased({{"SendGameLaunchEvent", false}}));
  EXPECT_EQ(Measurement::Current().GameAnalytics().MaxErrorCount(), 100) << "the start-up's limit";
  // The message joins the name, " Error: ", the text and, on a new line, the stack.
  EXPECT_EQ(game.LinesOf([&] { game.manager->LogGAException("Load", "bad file", "at Load()"); }),
            std::vector<std::string>{"GameAnalytics error critical message=\"Load Error: bad file\nat Load()\""});
  // One reported exception raises the limit by 5, from 100 to 105.
  EXPECT_EQ(Measurement::Current().GameAnalytics().MaxErrorCount(), 105);
}

TEST_F(AnalyticsTest, TheSceneGivesTheServiceSetByNameOrNumber) {
  struct Case {
    nlohmann::json given;
    eAnalyticsServices read;
  };
  // The null row stands for a scene that does not mention the field, which must give ALL. In the
  // last row 24 is the sum of two flags, read as Firebase and GameAnalytics together.
  for (const Case& c : {Case{nullptr, eAnalyticsServices::ALL}, Case{"Facebook", eAnalyticsServices::Facebook},
                        Case{"ALL", eAnalyticsServices::ALL},
                        Case{24, eAnalyticsServices::Firebase | eAnalyticsServices::GameAnalytics}}) {
    SCOPED_TRACE(c.given.dump());
    Launch::Options options;
    // The field is left out altogether instead of being passed as null, so the component's own
    // default is what gets checked.
    if (!c.given.is_null()) options.analytics["AnalyticsServices"] = c.given;
    Launch game(*this, options);
    EXPECT_EQ(game.manager->AnalyticsServices, c.read);
  }
}

}  // namespace analytics_test
