// The cross-promotion window: when the level events bring it up, close it and bring it back, its slide-in, and its
// buttons. The scene carries the real storage and game manager; the level events are raised as the game manager
// raises them, and its own start is the first level load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/cross_promo_vid.h"
#include "analytics/analytics_manager.h"
#include "core/game_manager_base.h"
#include "core/storage_manager.h"
#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/tween/tween.h"
#include "platform/video/video_player.h"

namespace cross_promo_test {

using TovrinSDKSlim::CrossPromoVid;
using GM = TovrinSDKSlim::GameManagerV1::GameManagerBase;

// Keeps the store link's reports as the window makes them.
class RecordingAnalytics : public QB::Game::Managers::AnalyticsManager {
 public:
  std::vector<std::string> events;
  void LogEvent(const std::string& i_Name, const std::string& i_Label, const std::string& i_Value, int64_t i_Number,
                const std::vector<TovrinSDKSlim::kv>& i_Parameters) override {
    events.push_back(i_Name + " " + i_Label + " " + i_Value + " " + std::to_string(i_Number) + " " +
                     std::to_string(i_Parameters.size()));
  }
};

std::string window(bool showOnFirstLaunch, const std::string& configs = "[]") {
  return R"({"name": "Promo", "components": [{"type": "RectTransform"}, {"type": "CrossPromoVid",
      "m_PlayBtn": "Panel/Play", "m_CloseBtn": "Panel/Close", "m_Parent": "Panel", "m_Promotext": "Panel/Slogan",
      "m_PromoTexts": ["Play it now"], "m_AdConfigs": )" +
         configs + R"(,
      "ShowOnFirstLaunch": )" +
         (showOnFirstLaunch ? "true" : "false") + R"(}],
    "children": [{"name": "Panel", "components": [{"type": "RectTransform", "m_AnchoredPosition": [300, 40]}],
      "children": [
        {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Slogan", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})";
}

class CrossPromoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(std::string(ASSETS_DIR));
    engine::Assets::ClearCache();
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    engine::Time::SetTimeScale(1);
  }
  // A launch: the storage counts it at wake; i_Launch sets the count the window reads at its first frame.
  void Launch(int i_Launch, bool i_ShowOnFirstLaunch) {
    const std::string scene = R"({"name": "Root", "children": [
      {"name": "Storage", "components": [{"type": "StorageManager", "DefaultStartlevel": 1}]},
      {"name": "GameManager", "components": [{"type": "GameManager"}]}, )" +
                              window(i_ShowOnFirstLaunch) + "]}";
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(scene), "promo.json"));
    auto* storage = root->transform().Find("Storage")->gameObject().GetComponent<QB::Game::Managers::StorageManager>();
    storage->SetGameLaunchCount(i_Launch);
    promo = root->transform().Find("Promo")->gameObject().GetComponent<CrossPromoVid>();
    rt.RunFrame(1 / 60.f);
  }
  bool Shown() const { return promo->gameObject().activeSelf(); }
  engine::canvas::RectTransform* Panel() const {
    return root->transform().Find("Promo/Panel")->gameObject().GetComponent<engine::canvas::RectTransform>();
  }
  void Tap(const char* i_Button) {
    root->transform()
        .Find(std::string("Promo/Panel/") + i_Button)
        ->gameObject()
        .GetComponent<engine::canvas::Button>()
        ->onClick()
        .Raise();
  }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  CrossPromoVid* promo = nullptr;
};

// Steps: S level started, W completed, F failed with no continue, f failed with a continue offered, L next level
// loaded, C close tapped. After each
// step the window is shown (1) or hidden (0); the first character is after the first frame, the first level's load.
struct Case {
  const char* name;
  int launch;
  bool showOnFirstLaunch;
  const char* steps;
  const char* shown;
};

const Case k_Cases[] = {
    {"first launch: only the third completed level's next load", 1, false, "SWLSWLSWLSL", "000000000100"},
    {"first launch: only the third final failure's next load", 1, false, "SFLSFLSFL", "0000000001"},
    {"wins and failures count apart", 1, false, "SWLSWLSFLSFLSWL", "0000000000000001"},
    {"first launch allowed to show", 1, true, "SL", "100"},
    {"second launch: every load until closed", 2, false, "SLSLC", "101010"},
    {"after a close: three wins, then every load again", 2, false, "CLSWLSWLSWLSL", "10000000000101"},
    {"after a close: three final failures", 2, false, "CSFLSFLSFL", "10000000001"},
    {"a failure with a continue offered is no final failure", 2, false, "CSfLSfLSfL", "10000000000"},
};

TEST_F(CrossPromoTest, LevelEventsBringTheWindowUpAsTheCountersSay) {
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.name);
    Launch(c.launch, c.showOnFirstLaunch);
    std::string shown(1, Shown() ? '1' : '0');
    for (const char* step = c.steps; *step; ++step) {
      switch (*step) {
        case 'S':
          GM::OnLevelStarted.Raise();
          break;
        case 'W':
          GM::OnLevelCompleted.Raise();
          break;
        case 'F':
          GM::OnLevelFailedNoContinue.Raise();
          break;
        case 'f':
          GM::OnLevelFailed.Raise();
          break;
        case 'L':
          GM::OnLevelLoaded.Raise();
          break;
        case 'C':
          Tap("Close");
          break;
      }
      rt.RunFrame(1 / 60.f);
      shown += Shown() ? '1' : '0';
    }
    EXPECT_EQ(shown, c.shown);
    rt.DestroyAll();
  }
}

// The slide runs on real time (the game may be paused under the window) and a second showing during it does not
// restart it from the mirrored side.
TEST_F(CrossPromoTest, TwoShowingsWithinTheSlideSlideOnceOnRealTime) {
  Launch(2, false);  // the first load showed it
  engine::Time::SetTimeScale(0);
  EXPECT_TRUE(engine::tween::IsTweening(promo->SlideId()));
  EXPECT_EQ(Panel()->anchoredPosition().x, -300.f) << "starts from the mirrored side";
  rt.RunFrame(0.1f);
  const float midway = Panel()->anchoredPosition().x;
  EXPECT_GT(midway, -300.f) << "moving with the time scale at 0";
  EXPECT_LT(midway, 300.f);
  GM::OnLevelLoaded.Raise();
  EXPECT_EQ(Panel()->anchoredPosition().x, midway) << "the second showing starts no slide of its own";
  rt.RunFrames(12, 1 / 60.f);
  EXPECT_FALSE(engine::tween::IsTweening(promo->SlideId()));
  EXPECT_EQ(Panel()->anchoredPosition(), engine::Vector2(300, 40));

  GM::OnLevelLoaded.Raise();  // after the slide, a showing slides again
  EXPECT_EQ(Panel()->anchoredPosition().x, -300.f);
  EXPECT_EQ(Panel()->anchoredPosition().y, 40.f);
}

// Both the play button and the clip itself open the promoted game's store page and report it; a game without an
// Android identifier opens nothing. The assets come from a folder of the test's own.
class CrossPromoButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("cross_promo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "promo");
    std::ofstream(dir / "promo" / "a.mp4") << "not played here";
    std::ofstream(dir / "config" / "PromoA.json")
        << R"({"type": "AdConfiguration", "Android": true, "AndroidAppID": "com.example.a", "IOSAppID": "1",
              "VideoClip": "promo/a.mp4"})";
    std::ofstream(dir / "config" / "PromoNoId.json")
        << R"({"type": "AdConfiguration", "IOS": true, "IOSAppID": "2", "VideoClip": "promo/a.mp4"})";
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(dir);
    engine::Assets::ClearCache();
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    std::filesystem::remove_all(dir);
  }
  void Build(const std::string& i_Config) {
    nlohmann::json scene = nlohmann::json::parse(window(false, "[\"" + i_Config + "\"]"));
    scene["components"][1]["m_VideoPlayer"] = "Panel/Video";
    scene["children"][0]["children"].push_back(nlohmann::json::parse(R"({"name": "Video", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "VideoPlayer"}, {"type": "Button"}]})"));
    root = engine::Instantiate(engine::ParseTemplate(scene, "promo.json"));
    analyticsObject = engine::Instantiate(engine::ParseTemplate(
        nlohmann::json::parse(R"({"name": "Analytics", "components": [{"type": "RecordingAnalytics"}]})"),
        "analytics.json"));
    rt.RunFrame(1 / 60.f);
  }
  std::vector<std::string>& Reported() { return analyticsObject->GetComponent<RecordingAnalytics>()->events; }
  engine::canvas::Button* Button(const std::string& i_Path) {
    return root->transform().Find("Panel/" + i_Path)->gameObject().GetComponent<engine::canvas::Button>();
  }

  std::filesystem::path dir;
  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  engine::GameObject* analyticsObject = nullptr;
};

TEST_F(CrossPromoButtonsTest, PlayAndTheClipOpenTheStorePageOfTheGameShown) {
  Build("config/PromoA.json");
  auto* player = root->transform().Find("Panel/Video")->gameObject().GetComponent<engine::video::VideoPlayer>();
  EXPECT_EQ(player->url(), (dir / "promo" / "a.mp4").string()) << "the promoted game's clip";
  EXPECT_EQ(root->transform().Find("Panel/Slogan")->gameObject().GetComponent<engine::canvas::Text>()->text(),
            "Play it now");
  for (const char* path : {"Play", "Video"}) {
    SCOPED_TRACE(path);
    engine::Application::OpenURL("market://details?id=before");
    Button(path)->onClick().Raise();
    EXPECT_EQ(engine::Application::LastOpenedURL(), "market://details?id=com.example.a");
  }
  const std::string report = "OpenCrossPromoUrlStore com.example.a None 0 0";
  EXPECT_EQ(Reported(), (std::vector<std::string>{report, report}));
}

// Each showing leaves the play button only the window's own handler, and closing still closes.
TEST_F(CrossPromoButtonsTest, EachShowingTakesThePlayButtonOver) {
  Build("config/PromoA.json");
  int stray = 0;
  Button("Play")->onClick().AddCallback([&stray] { ++stray; });
  root->SetActive(false);
  root->SetActive(true);
  engine::Application::OpenURL("market://details?id=before");
  Button("Play")->onClick().Raise();
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(engine::Application::LastOpenedURL(), "market://details?id=com.example.a");
  Button("Close")->onClick().Raise();
  EXPECT_FALSE(root->activeSelf());
  root->SetActive(true);
  Button("Close")->onClick().Raise();
  EXPECT_FALSE(root->activeSelf()) << "the close button closes after a new showing too";
}

TEST_F(CrossPromoButtonsTest, AGameWithoutAnAndroidIdentifierOpensNothing) {
  Build("config/PromoNoId.json");
  engine::Application::OpenURL("market://details?id=before");
  Button("Play")->onClick().Raise();
  EXPECT_EQ(engine::Application::LastOpenedURL(), "market://details?id=before");
  EXPECT_TRUE(Reported().empty());
}

TEST_F(CrossPromoButtonsTest, AConfigurationNamingAMissingClipFailsToLoadNamingIt) {
  std::ofstream(dir / "config" / "PromoGone.json")
      << R"({"type": "AdConfiguration", "AndroidAppID": "x", "VideoClip": "promo/gone.mp4"})";
  try {
    Build("config/PromoGone.json");
    ADD_FAILURE() << "loaded";
  } catch (const engine::LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("promo/gone.mp4"), std::string::npos) << e.what();
  }
}

}  // namespace cross_promo_test

ENGINE_REGISTER_COMPONENT(cross_promo_test::RecordingAnalytics);
