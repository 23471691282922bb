// The rate-us popup: when it is offered, what each answer stores and reports, and the stars; then the game's own
// popup template tapped through pointer events on a 1080x1920 canvas, and its offer on the level hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics_manager.h"
#include "core/game_settings.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/canvas/button.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/interaction_manager.h"
#include "ui/rate_us_popup.h"

namespace rate_us_test {

using engine::prefs::PlayerPrefs;
using TovrinSDKSlim::ePopupMode;
using TovrinSDKSlim::RateUsPopUp;

// Keeps what the popup reports, as the popup put it, before the catalogue turns it into events.
class RecordingAnalytics : public QB::Game::Managers::AnalyticsManager {
 public:
  // One string for each report, in the order made, such as "Later", "Yes 4" or "OpenStoreURL
  // com.example.sumo None".
  std::vector<std::string> events;
  // None of these overrides calls the base, so a report ends in the list.
  void LogRateUsEvent(const std::string& i_Result) override { events.push_back(i_Result); }
  void LogRateUsEvent(const std::string& i_Result, int i_Stars) override {
    events.push_back(i_Result + " " + std::to_string(i_Stars));
  }
  // The number and the extra pairs are dropped, so a test cannot check them through events.
  void LogEvent(const std::string& i_Name, const std::string& i_Label, const std::string& i_Value, int64_t,
                const std::vector<TovrinSDKSlim::kv>&) override {
    events.push_back(i_Name + " " + i_Label + " " + i_Value);
  }
};

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string button(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"},
                      {"type": "Button"}]})";
}

// The RateUsPopUp component sits on its own active node, apart from the "Popup" canvas it shows
// and hides. The canvas can therefore start inactive while the component is already awake.
std::string scene(bool starsOnByDefault) {
  std::string stars;
  for (int i = 0; i < 5; ++i)
    stars += std::string(i ? "," : "") + R"({"name": "S)" + std::to_string(i) +
             R"(", "components": [{"type": "RectTransform"}, {"type": "Image", "m_Sprite": "star"}, {"type": "Button"}]})";
  std::string refs;
  // Each star's image and button share a node, so the one list of paths serves both Stars and
  // StarsButtons. The paths climb with "../" because they start from the RateUs node.
  for (int i = 0; i < 5; ++i) refs += std::string(i ? "," : "") + "\"../Popup/Stars/S" + std::to_string(i) + "\"";
  return R"({"name": "Root", "children": [
    {"name": "Managers", "components": [{"type": "Managers", "RemoteSettings": "RemoteSettings"}],
     "children": [{"name": "RemoteSettings", "components": [{"type": "RemoteSettingsManager"}]}]},
    {"name": "Analytics", "components": [{"type": "RecordingAnalytics"}]},
    {"name": "RateUs", "components": [{"type": "RateUsPopUp", "CanvasRoot": "../Popup",
       "ButtonLater": "../Popup/Later", "ButtonNo": "../Popup/No", "ButtonYes": "../Popup/Yes",
       "StarsOnByDefault": )" + std::string(starsOnByDefault ? "true" : "false") + R"(,
       "Stars": [)" + refs + R"(], "StarsButtons": [)" + refs + R"(]}]},
    {"name": "Popup", "active": false, "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
      )" + button("Later") + "," + button("No") + "," + button("Yes") + R"(,
      {"name": "Stars", "components": [{"type": "RectTransform"}], "children": [)" + stars + "]}]}]}";
}

class RateUsTest : public ::testing::Test {
 protected:
  // The levels already offered and the permission to ask again both live in PlayerPrefs; keeping
  // them in memory stops one test's answers from reaching another.
  void SetUp() override { PlayerPrefs::UseInMemory(); }
  // Kept out of SetUp because a test may have to load its settings first, and because the stars'
  // default is chosen per scene.
  void Build(bool starsOnByDefault = true) {
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(scene(starsOnByDefault)), "rate_us.json"));
    popup = root->transform().Find("RateUs")->gameObject().GetComponent<RateUsPopUp>();
    analytics = root->transform().Find("Analytics")->gameObject().GetComponent<RecordingAnalytics>();
    rt.RunFrame(1 / 60.f);
  }
  // Clearing the cache also drops the settings asset that the store page test loads, so later
  // tests do not see its identifier.
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }
  // Looks at the canvas node, because the node that carries the component stays active whether the
  // popup is shown or not.
  bool Shown() { return root->transform().Find("Popup")->gameObject().activeSelf(); }
  engine::canvas::Button* Button(const std::string& path) {
    return root->transform().Find("Popup/" + path)->gameObject().GetComponent<engine::canvas::Button>();
  }
  // Raises the click event directly, with no pointer or hit test, so these tests cover the
  // handlers alone. Real taps are left to the template tests below.
  void Tap(const std::string& path) { Button(path)->onClick().Raise(); }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  RateUsPopUp* popup = nullptr;
  RecordingAnalytics* analytics = nullptr;
};

TEST_F(RateUsTest, OfferedOnceOnEachListedLevelAtCompletionAndNeverAfterAnAnswer) {
  Build();
  // A refused offer must not mark the level: if this call did, the completion of the same level 6
  // two checks later would be refused as well.
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelLoad)) << "the settings say at completion";
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(5, ePopupMode::LevelComplete)) << "not a listed level";
  EXPECT_TRUE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  EXPECT_TRUE(Shown());
  Tap("Later");
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete)) << "a replay of 6 offers nothing";
  // The level is marked when it is offered, whatever the answer. "Later" therefore rules out level
  // 6 alone, and level 15 is still offered next.
  EXPECT_EQ(PlayerPrefs::GetString(RateUsPopUp::k_BlackListKey, ""), "_6_");

  EXPECT_TRUE(popup->TryShowRateUsOnSpecificLevel(15, ePopupMode::LevelComplete));
  Tap("No");
  // Read with a default of 1, so a 0 can only be a stored value and not a missing key.
  EXPECT_EQ(PlayerPrefs::GetInt(RateUsPopUp::k_IsAllowedToShowKey, 1), 0);
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(25, ePopupMode::LevelComplete)) << "never again after a no";
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"Later", "No"}));
}

TEST_F(RateUsTest, SwitchedOffRemotelyItIsNeverShownAndMarksNothing) {
  Build();
  TovrinSDKSlim::GameSettings::RateUsEditor remote;  // the switch is the remote value, whoever writes it
  remote.SetIsRateUsEnabled(false);
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  // The switch is tested before the level is marked, so level 6 could still be offered once the
  // popup is enabled again.
  EXPECT_EQ(PlayerPrefs::GetString(RateUsPopUp::k_BlackListKey, ""), "");
  // Leaves the switch on, as the other tests expect the popup to be offered.
  remote.SetIsRateUsEnabled(true);
}

TEST_F(RateUsTest, FourStarsAndYesReportFourFiveStarsOpenTheStorePage) {
  // A build with a store identifier.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("rate_us_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before LoadAsset reads it.
  std::ofstream(dir / "settings.json") << R"({"type": "GameSettings", "General": {"GooglePlayId": "com.example.sumo"}})";
  engine::Assets::LoadAsset((dir / "settings.json").string());
  // Built only after the settings are loaded, so the popup finds the store identifier. With the
  // stars off by default, "Yes" starts disabled.
  Build(/*starsOnByDefault=*/false);

  ASSERT_TRUE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  EXPECT_FALSE(Button("Yes")->interactable()) << "no answer before a star";
  // The scene numbers its stars from zero, so tapping S3 gives four stars and S4 gives five.
  Tap("Stars/S3");
  EXPECT_TRUE(Button("Yes")->interactable());
  EXPECT_EQ(popup->NumberOfStars(), 4);
  EXPECT_FALSE(popup->IsFiveStars());
  Tap("Yes");
  EXPECT_EQ(analytics->events, std::vector<std::string>{"Yes 4"}) << "four stars open no store page";
  EXPECT_EQ(PlayerPrefs::GetInt(RateUsPopUp::k_IsAllowedToShowKey, 1), 0);

  // The "Yes" above stored 0, which would block any further offer, so the permission is put back
  // by hand. Level 6 has been used up, hence level 15 next.
  PlayerPrefs::SetInt(RateUsPopUp::k_IsAllowedToShowKey, 1);
  analytics->events.clear();
  ASSERT_TRUE(popup->TryShowRateUsOnSpecificLevel(15, ePopupMode::LevelComplete));
  Tap("Stars/S4");
  EXPECT_TRUE(popup->IsFiveStars());
  Tap("Yes");
  EXPECT_EQ(engine::Application::LastOpenedURL(), "market://details?id=com.example.sumo");
  // The answer is reported first and the opening of the store second, the latter with the
  // identifier from the settings.
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"Yes 5", "OpenStoreURL com.example.sumo None"}));
  std::filesystem::remove_all(dir);
}

// Disabled, the popup takes away its own handlers on the buttons and the stars and nothing another listener added.
TEST_F(RateUsTest, DisabledItHearsNoTapAndLeavesOtherHandlersOnItsButtons) {
  Build(/*starsOnByDefault=*/false);
  int heard = 0;
  engine::Subscriptions other;
  // One answer and one star, as the popup listens to both kinds of button.
  for (const char* path : {"Later", "Stars/S2"}) other.Add(Button(path)->onClick(), [&heard] { ++heard; });
  ASSERT_TRUE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));

  // Only the component is disabled. The canvas stays up, so the taps that follow still reach
  // buttons that are on show.
  popup->SetEnabled(false);
  Tap("Stars/S2");
  Tap("Later");
  EXPECT_EQ(heard, 2) << "the other handlers survive";
  EXPECT_FALSE(Button("Yes")->interactable()) << "no star taken";
  EXPECT_TRUE(Shown()) << "no answer taken";
  EXPECT_TRUE(analytics->events.empty());

  popup->SetEnabled(true);
  Tap("Stars/S2");
  // S2 is the third star. The earlier tap on it, made while the popup was disabled, left nothing
  // behind.
  EXPECT_EQ(popup->NumberOfStars(), 3);
  Tap("Later");
  // Two taps before and two after, each heard once by the other handler: disabling and enabling
  // the popup neither removed nor doubled it.
  EXPECT_EQ(heard, 4);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(analytics->events, std::vector<std::string>{"Later"}) << "heard once after coming back";
}

// The game's template under a scaled 1080x1920 canvas, reached from the registry the way the game scene does it. The
// full-screen button comes later in the hierarchy, so only the popup's own sorting order keeps it underneath.
constexpr const char* k_GameScene = R"({"name": "Root", "children": [
  {"name": "Managers", "components": [{"type": "Managers", "RemoteSettings": "RemoteSettings", "Storage": "Storage",
     "Analytics": "Analytics", "InteractionManager": "InteractionManager"}],
   "children": [
     {"name": "RemoteSettings", "components": [{"type": "RemoteSettingsManager"}]},
     {"name": "Storage", "components": [{"type": "StorageManager", "DefaultStartlevel": 1}]},
     {"name": "Analytics", "components": [{"type": "RecordingAnalytics"}]},
     {"name": "InteractionManager", "components": [{"type": "InteractionManager",
        "RateUsPopup": "../../UI/RateUsPopup"}]}]},
  {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [1080, 1920]}],
   "children": [
     {"template": "templates/RateUsPopup.json"},
     {"name": "Behind", "components": [{"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1],
        "m_SizeDelta": [0, 0]}, {"type": "Image"}, {"type": "Button"}]}]}]})";

class RateUsPopupTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::UseInMemory();
    // Points at the game's own assets instead of the test data, since the popup template under
    // test is the shipped one.
    engine::Assets::SetRoot(std::string(TEST_DATA_DIR) + "/../../../assets");
    engine::Assets::ClearCache();
    // Matches the canvas scaler's reference resolution, so the canvas scale is 1.
    engine::canvas::Screen::SetResolution(1080, 1920);
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_GameScene), "rate_us_game.json"));
    analytics = root->transform().Find("Managers/Analytics")->gameObject().GetComponent<RecordingAnalytics>();
    // The callback holds the fixture's address. TearDown destroys the button while the fixture
    // still exists, so it never outlives its counter.
    Object("Behind").GetComponent<engine::canvas::Button>()->onClick().AddCallback([this] { ++behindClicks; });
    rt.RunFrame(k_Frame);
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    // The resolution is set through a static call and does not go away with the runtime, so it is
    // put back here.
    engine::canvas::Screen::SetResolution(540, 960);
  }
  static constexpr float k_Frame = 1.f / 60;
  static constexpr const char* k_Panel = "RateUsPopup/Canvas/Panel/";

  engine::GameObject& Object(const std::string& i_Path) {
    engine::Transform* t = root->transform().Find("UI/" + i_Path);
    EXPECT_NE(t, nullptr) << i_Path;
    return t->gameObject();
  }
  // Follows the InteractionManager's reference instead of searching the UI, so a broken link in
  // the scene would show up here too.
  RateUsPopUp& Popup() {
    auto* interaction = root->transform().Find("Managers/InteractionManager")->gameObject()
                            .GetComponent<TovrinSDKSlim::InteractionManager>();
    return *interaction->RateUsPopup.Get();
  }
  bool Shown() { return Object("RateUsPopup/Canvas").activeSelf(); }
  // The transform's position is used directly as the screen point, so it has to fall inside the
  // element for a tap to hit it.
  engine::Vector2 At(const std::string& i_Path) {
    engine::Vector3 p = Object(i_Path).transform().position();
    return {p.x, p.y};
  }
  // Press and release go into separate frames at the same point, so the input code handles each in
  // turn.
  void TapAt(engine::Vector2 i_Point) {
    engine::canvas::Input::InjectPointerDown(i_Point);
    rt.RunFrame(k_Frame);
    engine::canvas::Input::InjectPointerUp(i_Point);
    rt.RunFrame(k_Frame);
  }
  // Opens the popup without going through a level hook. The extra frame lets it take its place on
  // the canvas before it is tapped.
  void Show() {
    Popup().ShowRateUs();
    rt.RunFrame(k_Frame);
  }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  RecordingAnalytics* analytics = nullptr;
  int behindClicks = 0;
};

TEST_F(RateUsPopupTemplateTest, EachAnswerTappedOnTheTemplateReportsStoresAndCloses) {
  struct Case {
    std::vector<std::string> taps;
    std::vector<std::string> events;
    int allowedAfter;
  };
  // The template numbers its stars from one, so "Star 4" reports four. Only "Later" leaves the
  // permission at 1.
  const Case cases[] = {
      {{"Stars/Star 4", "Yes"}, {"Yes 4"}, 0},
      {{"Later"}, {"Later"}, 1},
      {{"No"}, {"No"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taps.back());
    // All the cases share one scene, so the stored answer and the recorded events of the previous
    // one are wiped first.
    PlayerPrefs::DeleteAll();
    analytics->events.clear();
    Show();
    ASSERT_TRUE(Shown());
    for (const std::string& tap : c.taps) TapAt(At(k_Panel + tap));
    EXPECT_EQ(analytics->events, c.events);
    EXPECT_EQ(PlayerPrefs::GetInt(RateUsPopUp::k_IsAllowedToShowKey, 1), c.allowedAfter);
    EXPECT_FALSE(Shown());
  }
  EXPECT_EQ(behindClicks, 0) << "no tap on the popup reached the button underneath";
}

TEST_F(RateUsPopupTemplateTest, ShownItTakesEveryTapThatWouldReachTheScreenBehind) {
  const engine::Vector2 corner{60, 60};  // on the dim backdrop, off the panel
  // Shows first that a tap in this corner does reach the button behind. Without that, an unchanged
  // count later on would prove nothing.
  TapAt(corner);
  ASSERT_EQ(behindClicks, 1) << "hidden, the popup leaves the screen behind it alone";
  Show();
  TapAt(corner);
  TapAt(At(std::string(k_Panel) + "Subtitle"));  // on the panel, off its buttons
  EXPECT_EQ(behindClicks, 1);
  EXPECT_TRUE(Shown()) << "a tap beside the answers closes nothing";
  EXPECT_TRUE(analytics->events.empty());
}

TEST_F(RateUsPopupTemplateTest, TheLevelHooksOfferItForTheStoredLevelAtTheConfiguredMoment) {
  enum class Hook { Loaded, Completed };
  struct Case {
    Hook hook;
    int level;
    bool shown;
  };
  // The shipped settings offer it on completing 6, 15 and 25.
  for (const Case& c : {Case{Hook::Completed, 6, true}, Case{Hook::Loaded, 6, false}, Case{Hook::Completed, 7, false}}) {
    SCOPED_TRACE(std::to_string(c.level) + (c.hook == Hook::Loaded ? " loaded" : " completed"));
    // Also wipes the mark left by completing level 6. Otherwise the "loaded" case for the same
    // level would be refused for having been offered, not for its moment.
    PlayerPrefs::DeleteAll();
    // The first case leaves the popup open, which would make the next two appear to have been
    // offered it.
    Popup().CloseRateUs();
    // The hooks take no level as an argument; they go by the stored one, so it must be set before
    // either is called.
    QB::Game::Managers::StorageManager::Instance()->SetCurrentLevel(c.level);
    auto* hooks = QB::Game::Managers::Managers::Instance()->Analytics.Get();
    c.hook == Hook::Loaded ? hooks->LevelLoaded() : hooks->LevelCompleted();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Popup().IsShownRateUs(), c.shown);
  }
}

}  // namespace rate_us_test

// Lets scene data create the recorder: the JSON above names it by "type" without its namespace.
ENGINE_REGISTER_COMPONENT(rate_us_test::RecordingAnalytics);
