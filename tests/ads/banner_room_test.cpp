// The room a screen leaves for the bottom banner: its rectangle's bottom edge follows the real BannerHelpManager
// through the ads manager's banner announcements, in its canvas's units, and goes back when the banner goes or the
// screen closes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ads_manager_base.h"
#include "ads/banner_help_manager.h"
#include "ads/banner_room.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"

namespace banner_room_test {

using engine::canvas::Rect;
using engine::canvas::RectTransform;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::BannerHelpManager;
using TovrinSDKSlim::BannerRoom;

// An overlay canvas at 2 pixels a unit on a 1080x1920 screen, a screen rectangle given per test, inside it a
// full-size joystick area and a label anchored to the bottom.
nlohmann::json scene(const nlohmann::json& i_ScreenRect, bool i_WithHelper) {
  // A copy, because the type key is added to it and the caller's object, often the shared
  // k_FullScreen, is const.
  nlohmann::json screenRect = i_ScreenRect;
  screenRect["type"] = "RectTransform";
  nlohmann::json s = nlohmann::json::parse(R"({"name": "Root", "children": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
       {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [540, 960]}],
     "children": [{"name": "Screen", "components": [{"type": "BannerRoom"}], "children": [
       {"name": "Joystick", "components": [{"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1],
          "m_SizeDelta": [0, 0]}]},
       {"name": "Label", "components": [{"type": "RectTransform", "m_AnchorMin": [0.5, 0], "m_AnchorMax": [0.5, 0],
          "m_Pivot": [0.5, 0], "m_AnchoredPosition": [0, 20], "m_SizeDelta": [200, 40]}]}]}]}]})");
  // The parsed scene gives the screen only a BannerRoom; the rectangle under test goes in front of
  // it, first in the component list as on the other objects here.
  s["children"][0]["children"][0]["components"].insert(s["children"][0]["children"][0]["components"].begin(),
                                                       screenRect);
  // The helper sits beside the canvas, not under the screen, so closing the screen leaves it
  // active.
  if (i_WithHelper)
    s["children"].push_back({{"name", "BannerHelp"}, {"components", {{{"type", "BannerHelpManager"}}}}});
  return s;
}

const nlohmann::json k_FullScreen = {{"m_AnchorMin", {0, 0}}, {"m_AnchorMax", {1, 1}}, {"m_SizeDelta", {0, 0}}};

// Each test calls Build, raises the banner events by hand and runs a frame before it measures.
// Layout fields and Raised() are in canvas units, Pixels() in screen pixels, two to a unit:
// 1080/540 and 1920/960.
class BannerRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::canvas::Screen::SetResolution(1080, 1920);
    engine::canvas::Screen::SetDpi(480);  // a 150-pixel banner: 75 units of this canvas
  }
  void TearDown() override {
    // Several tests end with the banner still shown. The hiding is announced before DestroyAll,
    // while the scene's objects are still there to hear it.
    AdsManagerBase::OnBannerHidden.Raise();
    rt.DestroyAll();
    // The screen's size and density are static settings that outlive the fixture's runtime, so
    // they are set again for whatever runs next in the process.
    engine::canvas::Screen::SetResolution(540, 960);
    engine::canvas::Screen::SetDpi(0);
  }
  // The frame at the end lets the scene settle before a test measures it. A test that builds more
  // than once has to destroy the earlier scene itself.
  void Build(const nlohmann::json& i_ScreenRect = k_FullScreen, bool i_WithHelper = true) {
    root = engine::Instantiate(engine::ParseTemplate(scene(i_ScreenRect, i_WithHelper), "banner_room.json"));
    rt.RunFrame(1.f / 60);
  }
  // The path starts below the root, as in "Canvas/Screen", and must exist, since the result is
  // dereferenced straight away.
  engine::GameObject& Object(const std::string& i_Path) { return root->transform().Find(i_Path)->gameObject(); }
  RectTransform& RectOf(const std::string& i_Path) { return *Object(i_Path).GetComponent<RectTransform>(); }
  // In screen pixels, y up from the bottom.
  Rect Pixels(const std::string& i_Path) { return engine::canvas::ScreenRectOf(RectOf(i_Path), nullptr); }
  BannerRoom& Room() { return *Object("Canvas/Screen").GetComponent<BannerRoom>(); }
  void Frame() { rt.RunFrame(1.f / 60); }

  engine::Runtime rt;
  // Set by Build and good only until rt.DestroyAll().
  engine::GameObject* root = nullptr;
};

TEST_F(BannerRoomTest, WhatTheScreenHoldsStaysAboveAShownBannerAndComesBackWhenItGoes) {
  Build();
  const Rect joystick = Pixels("Canvas/Screen/Joystick"), label = Pixels("Canvas/Screen/Label");
  EXPECT_FLOAT_EQ(joystick.y, 0);
  EXPECT_FLOAT_EQ(Room().Raised(), 0) << "no banner, no room";

  AdsManagerBase::OnBannerShown.Raise();
  Frame();
  // 150 pixels at two pixels a unit.
  EXPECT_FLOAT_EQ(Room().Raised(), 75);
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").y, 150) << "the joystick area starts above the banner";
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").max().y, joystick.max().y) << "the top edge stays";
  // The label hangs from the screen's bottom edge, so it moves up whole, from 40 to 190 pixels,
  // where the stretched joystick area shrinks instead.
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Label").y, label.y + 150);
  // A second frame with the same banner: a height added again to the already raised edge would
  // give 300.
  Frame();
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").y, 150) << "raised once, not every frame";

  AdsManagerBase::OnBannerHidden.Raise();
  Frame();
  EXPECT_EQ(Pixels("Canvas/Screen/Joystick"), joystick);
  EXPECT_EQ(Pixels("Canvas/Screen/Label"), label);
  EXPECT_EQ(RectOf("Canvas/Screen").sizeDelta(), (engine::Vector2{0, 0}));
  EXPECT_EQ(RectOf("Canvas/Screen").anchoredPosition(), (engine::Vector2{0, 0}));
}

// Whatever the rectangle's anchors and pivot, only its bottom edge moves, by the banner's height.
TEST_F(BannerRoomTest, OnlyTheBottomEdgeMovesWhateverTheAnchorsAndPivot) {
  // To lift the bottom by 75 units and hold the top, the height drops by 75 and the anchored
  // position rises by 75 * (1 - pivot y): 75 with the pivot at the bottom, 0 at the top, 60 at
  // 0.2. The last case starts off the screen's bottom edge, at 300 - 200 = 100 units, and still
  // rises by the full 75, from 200 to 350 pixels.
  const struct {
    const char* what;
    nlohmann::json rect;
  } cases[] = {
      {"stretched, pivot at the bottom",
       {{"m_AnchorMin", {0, 0}}, {"m_AnchorMax", {1, 1}}, {"m_Pivot", {0.5, 0}}, {"m_SizeDelta", {0, 0}}}},
      {"stretched, pivot at the top",
       {{"m_AnchorMin", {0, 0}}, {"m_AnchorMax", {1, 1}}, {"m_Pivot", {0.5, 1}}, {"m_SizeDelta", {0, 0}}}},
      {"inset, pivot off centre",
       {{"m_AnchorMin", {0, 0}},
        {"m_AnchorMax", {1, 1}},
        {"m_Pivot", {0.3, 0.2}},
        {"m_AnchoredPosition", {10, 30}},
        {"m_SizeDelta", {-40, -100}}}},
      {"a fixed height at the bottom",
       {{"m_AnchorMin", {0, 0}},
        {"m_AnchorMax", {1, 0}},
        {"m_Pivot", {0.5, 0.5}},
        {"m_AnchoredPosition", {0, 300}},
        {"m_SizeDelta", {0, 400}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.rect);
    const Rect before = Pixels("Canvas/Screen");
    AdsManagerBase::OnBannerShown.Raise();
    Frame();
    const Rect raised = Pixels("Canvas/Screen");
    // A tolerance here, because the pivot's share of the height goes through float arithmetic; the
    // restored rectangle below has to match exactly.
    EXPECT_NEAR(raised.y, before.y + 150, 1e-3);
    EXPECT_NEAR(raised.max().y, before.max().y, 1e-3);
    EXPECT_FLOAT_EQ(raised.x, before.x);
    EXPECT_FLOAT_EQ(raised.width, before.width);
    AdsManagerBase::OnBannerHidden.Raise();
    Frame();
    EXPECT_EQ(Pixels("Canvas/Screen"), before);
    // TearDown runs once, after the whole loop, so each case clears its own scene; otherwise the
    // earlier room and helper would still be around for the next case's banner.
    rt.DestroyAll();
  }
}

TEST_F(BannerRoomTest, AClosedScreenGivesTheRoomBackAndTakesItAgainWhenOpened) {
  Build();
  AdsManagerBase::OnBannerShown.Raise();
  Frame();
  Object("Canvas/Screen").SetActive(false);
  // Read with no frame in between: the room is given back during SetActive(false) itself.
  EXPECT_FLOAT_EQ(Room().Raised(), 0);
  EXPECT_EQ(RectOf("Canvas/Screen").sizeDelta(), (engine::Vector2{0, 0})) << "closed with its own layout";
  // No banner event is raised between closing and opening, so the room has to learn on opening
  // that a banner is already up.
  Object("Canvas/Screen").SetActive(true);
  EXPECT_FLOAT_EQ(Room().Raised(), 75) << "opened above the banner at once, before any frame";
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").y, 150);
}

TEST_F(BannerRoomTest, ANewScreenSizeGivesTheNewBannerHeight) {
  Build();
  AdsManagerBase::OnBannerShown.Raise();
  Frame();
  // Only the density changes and no banner event follows, so the room must notice the new height
  // on its own. The canvas scale still comes from the resolution and stays 2, which makes 90
  // pixels 45 units.
  engine::canvas::Screen::SetDpi(160);  // the same 1920 pixels at one pixel a unit of density: 90 pixels
  Frame();
  EXPECT_FLOAT_EQ(Room().Raised(), 45);
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").y, 90);
}

TEST_F(BannerRoomTest, WithoutAHelperInTheSceneOneIsMadeAndHeard) {
  Build(k_FullScreen, false);
  // Checked before any banner is announced, so the helper must come into being while the scene is
  // built or in its first frame.
  ASSERT_NE(BannerHelpManager::Existing(), nullptr);
  AdsManagerBase::OnBannerShown.Raise();
  Frame();
  EXPECT_FLOAT_EQ(Pixels("Canvas/Screen/Joystick").y, 150);
}

// The game's gameplay screen carries it on its own rectangle.
TEST(BannerRoomPlacement, TheGameplayScreenLeavesRoomForTheBanner) {
  std::ifstream in(std::string(ASSETS_DIR) + "/templates/Screens.json");
  const nlohmann::json screens = nlohmann::json::parse(in);
  // Points into screens, which therefore has to outlive it.
  const nlohmann::json* gameplay = nullptr;
  // Only the root's direct children are searched; the default name lets a child without one pass
  // by.
  for (const nlohmann::json& child : screens.at("children"))
    if (child.value("name", "") == "Screen_Gameplay") gameplay = &child;
  ASSERT_NE(gameplay, nullptr);
  bool rect = false, room = false;
  // Both components must be on the screen object itself, in either order; one on a child would not
  // count.
  for (const nlohmann::json& c : gameplay->at("components")) {
    rect |= c.at("type") == "RectTransform";
    room |= c.at("type") == "BannerRoom";
  }
  EXPECT_TRUE(rect);
  EXPECT_TRUE(room);
}

}  // namespace banner_room_test
