// The game's promotion window on the welcome screen under a scaled 1080x1920 canvas: where it sits beside the
// screen's text, and that a tap on it stays on it, tapped through pointer events as a player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/cross_promo_vid.h"
#include "core/game_manager_base.h"
#include "core/storage_manager.h"
#include "platform/canvas/button.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/video/video_player.h"

namespace promo_window_test {

// The welcome screen (with the window in it) and the level text come from the game's own templates.
constexpr const char* k_Scene = R"({"name": "Root", "children": [
  {"name": "Storage", "components": [{"type": "StorageManager", "DefaultStartlevel": 1}]},
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [1080, 1920],
      "m_MatchWidthOrHeight": 0.5}],
   "children": [{"template": "templates/HUD.json"}, {"template": "templates/Screens.json"}]}]})";

// Relative to the UI object, which Object() puts in front of each path.
const std::string k_Window = "Screens/Screen_Welcome/CrossPromo";

// Sets up the welcome screen as on a second launch, with the window open and at rest, and counts
// level starts. The subscription is declared after the counter its callback raises, so it is
// destroyed before it.
class PromoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the launch count set below in memory, away from any stored preferences.
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(std::string(ASSETS_DIR));
    engine::Assets::ClearCache();
    // Equal to the scaler's reference resolution, so the canvas scale is 1 and the tests can
    // compare rectangles directly with 1080 and 1920.
    engine::canvas::Screen::SetResolution(1080, 1920);
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Scene), "promo_window.json"));
    // The count has to be stored before the welcome screen is activated below, since the window's
    // showing depends on it.
    root->transform()
        .Find("Storage")
        ->gameObject()
        .GetComponent<QB::Game::Managers::StorageManager>()
        ->SetGameLaunchCount(2);  // the second launch shows it
    Object("Screens/Screen_Welcome").SetActive(true);
    // Subscribed before the frames run, so a level started during the slide-in would be counted
    // too.
    m_Starts.Add(TovrinSDKSlim::GameManagerV1::GameManagerBase::OnLevelStarted, [this] { ++starts; });
    // 30 frames are half a second. A rectangle read earlier could still be on its way to its final
    // place.
    rt.RunFrames(30, k_Frame);  // past the slide-in
  }
  // The objects go before the cached assets they were built from, and the resolution is put back
  // because it is shared beyond this fixture.
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(540, 960);
  }
  static constexpr float k_Frame = 1.f / 60;

  // Finds inactive objects as well, which the tap test needs to look at the window after closing
  // it.
  engine::GameObject& Object(const std::string& i_Path) {
    engine::Transform* t = root->transform().Find("UI/" + i_Path);
    EXPECT_NE(t, nullptr) << i_Path;
    return t->gameObject();
  }
  // The rectangle is in screen pixels, the same space as the injected pointer positions, so its
  // center can be passed straight to TapAt.
  engine::canvas::Rect On(const std::string& i_Path) {
    return engine::canvas::ScreenRectOf(*Object(i_Path).GetComponent<engine::canvas::RectTransform>(), nullptr);
  }
  // Press and release fall in separate frames, and the second frame lets the tap take effect
  // before the caller checks anything.
  void TapAt(engine::Vector2 i_Point) {
    engine::canvas::Input::InjectPointerDown(i_Point);
    rt.RunFrame(k_Frame);
    engine::canvas::Input::InjectPointerUp(i_Point);
    rt.RunFrame(k_Frame);
  }
  // The comparisons are strict, so rectangles that merely touch do not overlap: with a from 0 to
  // 100 and b starting at 100, 100 < 100 is false.
  static bool Overlap(const engine::canvas::Rect& a, const engine::canvas::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  int starts = 0;
  engine::Subscriptions m_Starts;
};

TEST_F(PromoWindowTest, ItSitsOnScreenClearOfTapToStartAndTheLevelText) {
  ASSERT_TRUE(Object(k_Window).activeSelf());
  const engine::canvas::Rect panel = On(k_Window + "/Panel");
  EXPECT_GE(panel.x, 0);
  EXPECT_GE(panel.y, 0);
  EXPECT_LE(panel.x + panel.width, 1080);
  EXPECT_LE(panel.y + panel.height, 1920);
  // The two texts come from different templates, Screens and HUD, but both are compared with the
  // panel in screen pixels.
  for (const char* text : {"Screens/Screen_Welcome/Tap To Start/Label", "HUD/Level ID"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Overlap(panel, On(text)));
  }
}

// The window promotes one of the shipped games and plays its clip, a file that exists.
TEST_F(PromoWindowTest, ItPlaysTheClipOfAShippedGame) {
  auto* promo = Object(k_Window).GetComponent<TovrinSDKSlim::CrossPromoVid>();
  ASSERT_EQ(promo->m_AdConfigs.size(), 3u);
  // Which of the three is picked does not matter here; the checks below follow whichever one is
  // current.
  TovrinSDKSlim::AdConfiguration* ad = promo->m_CurrentAd.Get();
  ASSERT_NE(ad, nullptr);
  EXPECT_FALSE(ad->AndroidAppID.empty());
  auto* player = Object(k_Window + "/Panel/Video").GetComponent<engine::video::VideoPlayer>();
  // The player gets the plain resolved path with no scheme in front, which is why the next line
  // can hand it to the filesystem.
  EXPECT_EQ(player->url(), engine::Assets::Resolve(ad->VideoClip).string());
  EXPECT_TRUE(std::filesystem::is_regular_file(player->url()));
  EXPECT_EQ(player->error(), "");
}

TEST_F(PromoWindowTest, ATapOnTheWindowNeverStartsTheLevelAndOneBesideItDoes) {
  for (const std::string& part : {k_Window + "/Panel", k_Window + "/Panel/Slogan", k_Window + "/Panel/Video"}) {
    SCOPED_TRACE(part);
    TapAt(On(part).center());
  }
  const engine::canvas::Rect panel = On(k_Window + "/Panel");
  TapAt({panel.x + 10, panel.y + 10});  // the panel's own corner, off its clip and buttons
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(Object(k_Window).activeSelf());

  // Kept before the tap, so that both taps land on exactly the same point.
  const engine::Vector2 close = On(k_Window + "/Panel/Close").center();
  TapAt(close);
  EXPECT_FALSE(Object(k_Window).activeSelf());
  EXPECT_EQ(starts, 0) << "the close button's tap is the window's";
  // The same point now starts the level, which shows that the zero above came from the window
  // taking the tap and not from a spot that never reacts.
  TapAt(close);
  EXPECT_EQ(starts, 1) << "closed, the window takes no more taps: the welcome screen's own tap starts the level";
}

}  // namespace promo_window_test
