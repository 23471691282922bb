// The menu framework: screens by class name, V2 screens waiting for their elements' hide animations, the game
// reset, and the menu objects' show and hide animations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game_manager_base.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_object.h"
#include "ui/menu_screen_base.h"
#include "ui/menu_screens_refs.h"

namespace menu_test {

using TovrinSDKSlim::MenuManagerV1::MenuManagerBase;
using TovrinSDKSlim::MenuManagerV1::MenuObject;
using TovrinSDKSlim::MenuManagerV1::MenuScreenBase;
using TovrinSDKSlim::MenuManagerV1::MenuScreenBaseV2;

// A JSON scene gives the menu manager three test screens, and the tests open and close them by
// class name. Opening activates the screen's object and adds an entry to OpenedScreens. Closing a
// V2 screen first plays the hide animations of its menu objects and deactivates it after the
// longest, whereas a plain screen goes at once. The game reset event bypasses this and sets the
// screens directly. The last test starts the animations on single elements to check their start,
// end and completion.
class Screen_TestAnimated : public MenuScreenBaseV2 {};
class Screen_TestPlain : public MenuScreenBase {};
// Known to the engine but used by no object in the scene, so looking it up must give null.
class Screen_TestUnregistered : public MenuScreenBase {};

constexpr float k_Frame = 1.f / 60.f;

// Two V2 screens of one class (the first found is registered) and a plain screen that stays up over a reset.
constexpr const char* k_Scene = R"({"name": "Root", "children": [
  {"name": "Menu", "components": [{"type": "MenuManagerBase"}]},
  {"name": "Screens", "components": [{"type": "MenuScreensRefs"}], "children": [
    {"name": "Animated", "active": false, "components": [{"type": "Screen_TestAnimated"}], "children": [
      {"name": "E1", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "MenuObject", "m_HideAnimation": {"Time": 0.2, "Delay": 0}}]},
      {"name": "E2", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "MenuObject", "m_HideAnimation": {"Time": 0.3, "Delay": 0.1}}]},
      {"name": "E3", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "MenuObject", "m_HideAnimation": {"Time": 0.1, "Delay": 0.5}}]},
      {"name": "Grouped", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "CanvasGroup"},
        {"type": "MenuObject"}]}]},
    {"name": "AnimatedTwin", "active": false, "components": [{"type": "Screen_TestAnimated"}]},
    {"name": "Plain", "active": false, "components": [{"type": "Screen_TestPlain", "m_HideOnReset": false}]}]}]})";

class MenuTest : public ::testing::Test {
 protected:
  // The fixture's runtime already exists here. One frame after the instantiation lets the
  // components start before a test uses the manager.
  void SetUp() override {
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Scene), "menu.json"));
    menus = MenuManagerBase::Instance();
    Frames(k_Frame);
  }
  void TearDown() override { rt.DestroyAll(); }
  void Frames(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / k_Frame)); i < n; ++i) rt.RunFrame(k_Frame);
  }
  // The path is relative to the root. It must exist, since the result of Find is dereferenced
  // without a check; inactive objects are found too.
  engine::GameObject& Object(const char* path) { return root->transform().Find(path)->gameObject(); }
  MenuObject& Element(const char* path) { return *Object(path).GetComponent<MenuObject>(); }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  MenuManagerBase* menus = nullptr;
};

TEST_F(MenuTest, ScreensOpenAndCloseByClassNameAndUnknownNamesDoNothing) {
  EXPECT_EQ(menus->GetMenuScreen<Screen_TestAnimated>(), Object("Screens/Animated").GetComponent<MenuScreenBase>())
      << "of two screens of one class the first found is registered";
  EXPECT_EQ(menus->GetMenuScreen<Screen_TestUnregistered>(), nullptr);

  menus->OpenMenuScreen("Screen_TestPlain");
  EXPECT_TRUE(Object("Screens/Plain").activeSelf());
  EXPECT_TRUE(menus->IsScreenOpened("Screen_TestPlain"));
  menus->OpenMenuScreen("Screen_TestPlain");
  // The calls take class names, but the list holds the names of the screens' objects, hence Plain
  // and not Screen_TestPlain.
  EXPECT_EQ(menus->OpenedScreens, (std::vector<std::string>{"Plain", "Plain"})) << "opened twice, listed twice";
  menus->CloseMenuScreen("Screen_TestPlain");
  EXPECT_FALSE(Object("Screens/Plain").activeSelf());
  EXPECT_EQ(menus->OpenedScreens, std::vector<std::string>{"Plain"}) << "a close takes one entry away";

  // An unknown name is ignored on both calls: the entry left over from the double opening is still
  // the only one.
  menus->OpenMenuScreen("Screen_Nope");
  menus->CloseMenuScreen("Screen_Nope");
  EXPECT_FALSE(menus->IsScreenOpened("Screen_Nope"));
  EXPECT_EQ(menus->OpenedScreens, std::vector<std::string>{"Plain"});
}

TEST_F(MenuTest, AV2ScreenStaysOpenUntilItsLongestHideAnimationHasFinished) {
  menus->OpenMenuScreen("Screen_TestAnimated");
  // Lets the show animations finish, so that the hides start from the resting look.
  Frames(0.7f);  // shown
  menus->CloseMenuScreen("Screen_TestAnimated");
  // The wait is the largest sum of delay and time: 0.2 s for E1, 0.4 s for E2 and 0.6 s for E3. At
  // 0.55 s the screen must still be up.
  Frames(0.55f);
  EXPECT_TRUE(Object("Screens/Animated").activeSelf()) << "0.1 + 0.5 s is the longest hide";
  EXPECT_TRUE(menus->IsScreenOpened("Screen_TestAnimated"));
  // Closing again restarts the wait with freshly started hide animations.
  menus->CloseMenuScreen("Screen_TestAnimated");
  // This is 0.85 s after the first close. Had that wait kept running, the screen would already
  // have gone at 0.6 s. Another 0.35 s makes 0.65 s since the second close, just past the new
  // wait.
  Frames(0.3f);
  EXPECT_TRUE(Object("Screens/Animated").activeSelf());
  Frames(0.35f);
  EXPECT_FALSE(Object("Screens/Animated").activeSelf());
  EXPECT_FALSE(menus->IsScreenOpened("Screen_TestAnimated"));
  EXPECT_TRUE(menus->OpenedScreens.empty());

  // Already closed: the close notification comes at once (there is no entry left to take away, and none is added).
  menus->CloseMenuScreen("Screen_TestAnimated");
  EXPECT_TRUE(menus->OpenedScreens.empty());

  // Without close animations it goes at once.
  auto* screen = menus->GetMenuScreen<Screen_TestAnimated>();
  // Even then the close is given a frame to take effect before it is checked.
  screen->m_IsUseAnimationClose = false;
  menus->OpenMenuScreen("Screen_TestAnimated");
  menus->CloseMenuScreen("Screen_TestAnimated");
  Frames(k_Frame);
  EXPECT_FALSE(Object("Screens/Animated").activeSelf());
  EXPECT_FALSE(menus->IsScreenOpened("Screen_TestAnimated"));
}

TEST_F(MenuTest, AGameResetForgetsOpenScreensAndGivesEachItsResetLook) {
  menus->OpenMenuScreen("Screen_TestAnimated");
  ASSERT_TRUE(menus->IsScreenOpened("Screen_TestAnimated"));
  // No frame runs between the event and the checks, so the reset does not wait for hide
  // animations. Plain was never opened, yet becomes active without an entry in the list.
  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
  EXPECT_FALSE(menus->IsScreenOpened("Screen_TestAnimated"));
  EXPECT_FALSE(Object("Screens/Animated").activeSelf()) << "hidden on reset";
  EXPECT_TRUE(Object("Screens/Plain").activeSelf()) << "m_HideOnReset false: shown on reset";
  EXPECT_FALSE(menus->IsScreenOpened("Screen_TestPlain")) << "no open notification is sent by a reset";
}

TEST_F(MenuTest, MenuObjectsShowFromTheirStartAndRestTheirLook) {
  menus->OpenMenuScreen("Screen_TestAnimated");
  MenuObject& e1 = Element("Screens/Animated/E1");
  auto* image = Object("Screens/Animated/E1").GetComponent<engine::canvas::Image>();
  auto* rect = Object("Screens/Animated/E1").GetComponent<engine::canvas::RectTransform>();
  // Read before any frame has run: opening the screen has already made the image transparent, so
  // the resting look does not flash up first.
  EXPECT_LT(image->color().a, 0.01f) << "a fade-in starts transparent";
  Frames(0.1f);
  // About halfway through the fade. The wide bounds leave the exact curve and a frame of offset
  // open.
  EXPECT_GT(image->color().a, 0.3f);
  EXPECT_LT(image->color().a, 0.7f);
  auto* group = Object("Screens/Animated/Grouped").GetComponent<engine::canvas::CanvasGroup>();
  auto* groupImage = Object("Screens/Animated/Grouped").GetComponent<engine::canvas::Image>();
  EXPECT_GT(group->alpha(), 0.3f);
  EXPECT_LT(group->alpha(), 0.7f);
  EXPECT_FLOAT_EQ(groupImage->color().a, 1) << "with a group alpha, only the group fades";
  // 0.25 s in all, enough for the fade to end.
  Frames(0.15f);
  EXPECT_FLOAT_EQ(image->color().a, 1) << "up to the resting alpha";

  // MoveAnchor always starts from the animation's position, even when the element is already on screen.
  e1.m_ShowAnimation.Type = MenuObject::eType::MoveAnchor;
  e1.m_ShowAnimation.Position = {0, -500};
  // The empty callback means nobody is told about the end. The start position is applied within
  // the call, so it can be checked before the next frame.
  e1.StartShowAnimation({});
  EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{0, -500}));
  Frames(0.25f);
  EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{0, 0})) << "to the resting position";

  // Switching another object creates no tween, so the completion never comes and the element stays active.
  e1.m_HideAnimation.Type = MenuObject::eType::DisableGO;
  // E1's hide now switches E2 off, so the two objects can be checked separately.
  e1.m_HideAnimation.Object = &Object("Screens/Animated/E2");
  e1.StartHideAnimationAndDisable();
  Frames(0.5f);
  EXPECT_FALSE(Object("Screens/Animated/E2").activeSelf());
  EXPECT_TRUE(Object("Screens/Animated/E1").activeSelf());

  // A hide that tweens does disable the element at its end.
  MenuObject& e3 = Element("Screens/Animated/E3");
  e3.StartHideAnimationAndDisable();
  // E3 hides for 0.1 s after a delay of 0.5 s, so it ends at 0.6 s: still active at 0.55 s and
  // gone at 0.65 s.
  Frames(0.55f);
  EXPECT_TRUE(Object("Screens/Animated/E3").activeSelf());
  Frames(0.1f);
  EXPECT_FALSE(Object("Screens/Animated/E3").activeSelf());
}

}  // namespace menu_test

// Registration lets the type strings in k_Scene create these classes. The scene uses the class
// name without its namespace, which is also the name the menu manager's calls take.
ENGINE_REGISTER_COMPONENT(menu_test::Screen_TestAnimated);
ENGINE_REGISTER_COMPONENT(menu_test::Screen_TestPlain);
ENGINE_REGISTER_COMPONENT(menu_test::Screen_TestUnregistered);
