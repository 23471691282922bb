// The standard button through the real event system: click on release over it, the tint of its target graphic for
// the normal, pressed and disabled states, and no click while it or a group above it is not interactable.
#include "platform/canvas/button.h"
#include "canvas_test_support.h"
#include "platform/canvas/canvas_group.h"

using namespace canvas_test;

namespace {

class ButtonTest : public CanvasTest {
 protected:
  ButtonTest() {
    Canvas* root = MakeCanvas();
    group = CreateRectObject("Group", &root->transform())->AddComponent<CanvasGroup>();
    image = MakeImage(group->transform(), "Button", {}, {100, 60});
    button = image->gameObject().AddComponent<Button>();
    ColorBlock colors;
    colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    colors.disabledColor = {0.3f, 0.3f, 0.3f, 0.5f};
    colors.fadeDuration = 0;
    button->SetColors(colors);
    button->onClick().AddCallback([this] { ++clicks; });
  }
  const Vector2 centre{200, 100};
  CanvasGroup* group;
  Image* image;
  Button* button;
  int clicks = 0;
};

TEST_F(ButtonTest, PressTintsAndReleaseOverItClicks) {
  EXPECT_EQ(button->targetGraphic(), image);  // its own graphic when none is set
  EXPECT_EQ(image->tintColor(), Color::white());
  Input::InjectPointerDown(centre);
  Frame();
  EXPECT_EQ(button->currentSelectionState(), Selectable::eSelectionState::Pressed);
  EXPECT_EQ(image->tintColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(image->color(), Color::white());  // the tint never touches the colour the scene set
  EXPECT_EQ(clicks, 0);
  Input::InjectPointerUp(centre);
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(image->tintColor(), Color::white());

  // Released away from it: no click, and the pressed look ends all the same.
  Input::InjectPointerDown(centre);
  Frame();
  Input::InjectPointerUp({390, 190});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->currentSelectionState(), Selectable::eSelectionState::Normal);

  button->onClick().Clear();
  Tap(centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, NotInteractableItShowsDisabledAndTakesNoClick) {
  const Color disabled{0.3f, 0.3f, 0.3f, 0.5f};
  for (bool byGroup : {false, true}) {
    SCOPED_TRACE(byGroup ? "group" : "own flag");
    if (byGroup)
      group->SetInteractable(false);
    else
      button->SetInteractable(false);
    Frame();  // a group's change shows on the next update
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(image->tintColor(), disabled);
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(image->tintColor(), disabled);  // a press does not make it look pressed
    // The button still owns the press: nothing behind it is clicked through it.
    EXPECT_TRUE(EventSystem::current().IsPointerOverGameObject());
    group->SetInteractable(true);
    button->SetInteractable(true);
    Frame();
    EXPECT_EQ(image->tintColor(), Color::white());
  }
  Tap(centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TintFadesOverItsDurationOnRealTime) {
  ColorBlock colors = button->colors();
  colors.fadeDuration = 0.1f;
  button->SetColors(colors);
  Time::SetTimeScale(0);  // a paused game still shows its buttons pressing
  Input::InjectPointerDown(centre);
  Frame();
  Frame();
  Frame();
  Color mid = image->tintColor();
  EXPECT_LT(mid.r, 1.f);
  EXPECT_GT(mid.r, 0.5f);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(image->tintColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
  Time::SetTimeScale(1);
}

TEST_F(ButtonTest, DisablingTheButtonDropsItsPressAndTint) {
  Input::InjectPointerDown(centre);
  Frame();
  button->SetEnabled(false);
  EXPECT_EQ(image->tintColor(), Color::white());
  button->SetEnabled(true);
  Input::InjectPointerUp(centre);
  Frame();
  EXPECT_FALSE(button->isPointerDown());
  EXPECT_EQ(button->currentSelectionState(), Selectable::eSelectionState::Normal);
}

}  // namespace
