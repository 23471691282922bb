// The rate-us popup: when it is offered, what each answer stores and reports, and the stars.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics_manager.h"
#include "core/game_settings.h"
#include "platform/canvas/button.h"
#include "platform/canvas/image.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/rate_us_popup.h"

namespace rate_us_test {

using engine::prefs::PlayerPrefs;
using TovrinSDKSlim::ePopupMode;
using TovrinSDKSlim::RateUsPopUp;

// Keeps what the popup reports; the measurement clients that would send it come later.
class RecordingAnalytics : public QB::Game::Managers::AnalyticsManager {
 public:
  std::vector<std::string> events;
  void LogRateUsEvent(const std::string& i_Result) override { events.push_back(i_Result); }
  void LogRateUsEvent(const std::string& i_Result, int i_Stars) override {
    events.push_back(i_Result + " " + std::to_string(i_Stars));
  }
  void LogEvent(const std::string& i_Name, const std::string& i_Label, const std::string& i_Value) override {
    events.push_back(i_Name + " " + i_Label + " " + i_Value);
  }
};

std::string button(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"},
                      {"type": "Button"}]})";
}

std::string scene(bool starsOnByDefault) {
  std::string stars;
  for (int i = 0; i < 5; ++i)
    stars += std::string(i ? "," : "") + R"({"name": "S)" + std::to_string(i) +
             R"(", "components": [{"type": "RectTransform"}, {"type": "Image", "m_Sprite": "star"}, {"type": "Button"}]})";
  std::string refs;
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
  void SetUp() override { PlayerPrefs::UseInMemory(); }
  void Build(bool starsOnByDefault = true) {
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(scene(starsOnByDefault)), "rate_us.json"));
    popup = root->transform().Find("RateUs")->gameObject().GetComponent<RateUsPopUp>();
    analytics = root->transform().Find("Analytics")->gameObject().GetComponent<RecordingAnalytics>();
    rt.RunFrame(1 / 60.f);
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
  }
  bool Shown() { return root->transform().Find("Popup")->gameObject().activeSelf(); }
  engine::canvas::Button* Button(const std::string& path) {
    return root->transform().Find("Popup/" + path)->gameObject().GetComponent<engine::canvas::Button>();
  }
  void Tap(const std::string& path) { Button(path)->onClick().Raise(); }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  RateUsPopUp* popup = nullptr;
  RecordingAnalytics* analytics = nullptr;
};

TEST_F(RateUsTest, OfferedOnceOnEachListedLevelAtCompletionAndNeverAfterAnAnswer) {
  Build();
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelLoad)) << "the settings say at completion";
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(5, ePopupMode::LevelComplete)) << "not a listed level";
  EXPECT_TRUE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  EXPECT_TRUE(Shown());
  Tap("Later");
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete)) << "a replay of 6 offers nothing";
  EXPECT_EQ(PlayerPrefs::GetString(RateUsPopUp::k_BlackListKey, ""), "_6_");

  EXPECT_TRUE(popup->TryShowRateUsOnSpecificLevel(15, ePopupMode::LevelComplete));
  Tap("No");
  EXPECT_EQ(PlayerPrefs::GetInt(RateUsPopUp::k_IsAllowedToShowKey, 1), 0);
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(25, ePopupMode::LevelComplete)) << "never again after a no";
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"Later", "No"}));
}

TEST_F(RateUsTest, SwitchedOffRemotelyItIsNeverShownAndMarksNothing) {
  Build();
  TovrinSDKSlim::GameSettings::RateUsEditor remote;  // the switch is the remote value, whoever writes it
  remote.SetIsRateUsEnabled(false);
  EXPECT_FALSE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  EXPECT_EQ(PlayerPrefs::GetString(RateUsPopUp::k_BlackListKey, ""), "");
  remote.SetIsRateUsEnabled(true);
}

TEST_F(RateUsTest, FourStarsAndYesReportFourFiveStarsOpenTheStorePage) {
  // A build with a store identifier.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("rate_us_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"type": "GameSettings", "General": {"GooglePlayId": "com.example.sumo"}})";
  engine::Assets::LoadAsset((dir / "settings.json").string());
  Build(/*starsOnByDefault=*/false);

  ASSERT_TRUE(popup->TryShowRateUsOnSpecificLevel(6, ePopupMode::LevelComplete));
  EXPECT_FALSE(Button("Yes")->interactable()) << "no answer before a star";
  Tap("Stars/S3");
  EXPECT_TRUE(Button("Yes")->interactable());
  EXPECT_EQ(popup->NumberOfStars(), 4);
  EXPECT_FALSE(popup->IsFiveStars());
  Tap("Yes");
  EXPECT_EQ(analytics->events, std::vector<std::string>{"Yes 4"}) << "four stars open no store page";
  EXPECT_EQ(PlayerPrefs::GetInt(RateUsPopUp::k_IsAllowedToShowKey, 1), 0);

  PlayerPrefs::SetInt(RateUsPopUp::k_IsAllowedToShowKey, 1);
  analytics->events.clear();
  ASSERT_TRUE(popup->TryShowRateUsOnSpecificLevel(15, ePopupMode::LevelComplete));
  Tap("Stars/S4");
  EXPECT_TRUE(popup->IsFiveStars());
  Tap("Yes");
  EXPECT_EQ(engine::Application::LastOpenedURL(), "market://details?id=com.example.sumo");
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"Yes 5", "OpenStoreURL com.example.sumo None"}));
  std::filesystem::remove_all(dir);
}

}  // namespace rate_us_test

ENGINE_REGISTER_COMPONENT(rate_us_test::RecordingAnalytics);
