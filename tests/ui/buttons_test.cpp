// The screens' buttons through real pointer events on a real canvas: the extended button's handlers and its
// set-up per showing, the disabled look, the fade-in, the rewarded-video button's availability, the sliding toggle,
// the vibration and settings buttons, and a screen's operations on all its buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/storage_manager.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/buttons/extended_button.h"
#include "ui/buttons/extended_button_fade_anim.h"
#include "ui/buttons/extended_button_rv.h"
#include "ui/buttons/image_toggle.h"
#include "ui/buttons/settings_button.h"
#include "ui/buttons/toggle_button.h"
#include "ui/buttons/vibration_button.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_screen_base.h"
#include "ui/menu_screens_refs.h"

namespace buttons_test {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::canvas::PointerEventData;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::eRewardVideoCallResult;
using TovrinSDKSlim::TweenData;
using TovrinSDKSlim::MenuManagerV1::MenuManagerBase;
using TovrinSDKSlim::MenuManagerV1::MenuScreenBase;
using TovrinSDKSlim::MenuManagerV1::MenuScreensRefs;
using TovrinSDKSlim::UI::ExtendedButton;
using TovrinSDKSlim::UI::ExtendedButton_FadeAnim;
using TovrinSDKSlim::UI::ExtendedButton_RV;
using TovrinSDKSlim::UI::ImageToggle;
using TovrinSDKSlim::UI::RewardVideoAds;
using TovrinSDKSlim::UI::SettingsButton;
using TovrinSDKSlim::UI::ToggleButton;
using TovrinSDKSlim::UI::VibrationButton;
namespace Input = engine::canvas::Input;

// The using-declarations make the base's two button lists public, so that a test can count them.
// Otherwise it is a plain screen.
class Screen_TestButtons : public MenuScreenBase {
 public:
  using MenuScreenBase::m_AllExtendedButtons;
  using MenuScreenBase::m_AllStandardButtons;
};
// An empty screen that starts inactive in the scene. Tests register it as the settings screen and
// see by its active state whether it was opened.
class Screen_TestTarget : public MenuScreenBase {};

// One step of the simulated clock, at 60 frames a second. Time moves on only through Frames, so
// delays and tweens do not depend on the machine.
constexpr float k_Frame = 1.f / 60.f;

// A 540 x 960 overlay canvas, one unit to the pixel; the buttons sit in a row across the middle, 80 units apart.
constexpr const char* k_Scene = R"({"name": "Root", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
 "children": [
  {"name": "Menu", "components": [{"type": "MenuManagerBase"}]},
  {"name": "Storage", "components": [{"type": "StorageManager"}]},
  {"name": "Screens", "components": [{"type": "RectTransform"}, {"type": "MenuScreensRefs"}], "children": [
    {"name": "Shop", "components": [{"type": "RectTransform"}, {"type": "Screen_TestButtons"}], "children": [
      {"name": "Press", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [-240, 0], "m_SizeDelta": [70, 70]},
        {"type": "Image", "m_Color": [0.2, 0.4, 0.6, 1]}, {"type": "CanvasGroup"},
        {"type": "ExtendedButton", "m_Colors": {"m_DisabledColor": [0.5, 0.5, 0.5, 0.5], "m_FadeDuration": 0}}],
       "children": [
        {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "m_Color": [1, 0.8, 0.6, 1]}]},
        {"name": "Label", "components": [{"type": "RectTransform"},
          {"type": "Text", "m_Text": "Go", "m_Color": [0.4, 0.6, 0.8, 1]}]},
        {"name": "Outlined", "components": [{"type": "RectTransform"},
          {"type": "Text", "m_Text": "x3", "m_Color": [1, 1, 1, 1], "m_OutlineWidth": 1,
           "m_OutlineColor": [0.2, 0.2, 0.8, 1]}]}]},
      {"name": "Fade", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [-160, 0], "m_SizeDelta": [70, 70]},
        {"type": "Image"}, {"type": "CanvasGroup"}, {"type": "ExtendedButton_FadeAnim"}]},
      {"name": "Video", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [-80, 0], "m_SizeDelta": [70, 70]},
        {"type": "Image"}, {"type": "CanvasGroup"}, {"type": "ExtendedButton_RV"}]},
      {"name": "Plain", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [0, 0], "m_SizeDelta": [70, 70]},
        {"type": "Image"}, {"type": "Button"}]},
      {"name": "Toggle", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [80, 0], "m_SizeDelta": [70, 70]}, {"type": "ToggleButton"}],
       "children": [
        {"name": "Switch", "components": [{"type": "RectTransform", "m_SizeDelta": [70, 70]}, {"type": "Image"},
          {"type": "Button"}]},
        {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text", "m_RaycastTarget": false}]},
        {"name": "offPosition", "components": [{"type": "RectTransform", "m_AnchoredPosition": [-20, 0]}]},
        {"name": "onPosition", "components": [{"type": "RectTransform", "m_AnchoredPosition": [20, 0]}]},
        {"name": "Knob", "components": [{"type": "RectTransform"},
          {"type": "ImageToggle", "OnImage": "On", "OffImage": "Off"}], "children": [
          {"name": "On", "components": [{"type": "RectTransform"}, {"type": "Image", "m_RaycastTarget": false}]},
          {"name": "Off", "components": [{"type": "RectTransform"}, {"type": "Image", "m_RaycastTarget": false}]}]}]},
      {"name": "Vibration", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [160, 0], "m_SizeDelta": [70, 70]}, {"type": "VibrationButton"}],
       "children": [
        {"name": "Button", "components": [{"type": "RectTransform", "m_SizeDelta": [70, 70]}, {"type": "Image"},
          {"type": "ExtendedButton"}], "children": [
          {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "ImageToggle", "OnImage": "On",
            "OffImage": "Off"}], "children": [
            {"name": "On", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "Off", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]},
      {"name": "Settings", "components": [
        {"type": "RectTransform", "m_AnchoredPosition": [240, 0], "m_SizeDelta": [70, 70]}, {"type": "SettingsButton"}],
       "children": [{"name": "Button", "components": [{"type": "RectTransform", "m_SizeDelta": [70, 70]},
          {"type": "Image"}, {"type": "ExtendedButton"}]}]},
      {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "ExtendedButton"}]}]},
    {"name": "Target", "active": false, "components": [{"type": "RectTransform"}, {"type": "Screen_TestTarget"}]}]}]})";

// Screen pixels of each button's centre.
constexpr Vector2 k_Press{30, 480}, k_Fade{110, 480}, k_Video{190, 480}, k_Plain{270, 480}, k_Toggle{350, 480},
    k_Vibration{430, 480}, k_Settings{510, 480};

// Gives each test a new scene, in-memory preferences and an empty log, so that no setting or
// handler record carries over from the test before.
class ButtonsTest : public ::testing::Test {
 protected:
  // Preferences and resolution come before the scene, so that components already find them while
  // they are being created. The closing frame lets the new scene run once before a test touches
  // it.
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::canvas::Screen::SetResolution(540, 960);
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Scene), "buttons.json"));
    Frames(k_Frame);
  }
  // The scene goes while the fixture's members still exist, because handlers made by Note and
  // Click point back to the fixture.
  void TearDown() override { rt.DestroyAll(); }

  // Rounds to whole frames instead of cutting off: 0.3 s is 18 frames and 1.9 s is 114, even if
  // the float division lands just below. Less than half a frame runs nothing.
  void Frames(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / k_Frame)); i < n; ++i) rt.RunFrame(k_Frame);
  }
  // Press and release get a frame each, so a tap also moves the clock on by two frames, about
  // 0.033 s. Tests that measure a delay have to count that in.
  void Tap(Vector2 p) {
    Input::InjectPointerDown(p);
    Frames(k_Frame);
    Input::InjectPointerUp(p);
    Frames(k_Frame);
  }
  // The path starts below Root and must name an object of k_Scene, since the result is used at
  // once. Inactive objects such as Screens/Target are reached this way too.
  GameObject& Object(const char* path) { return root->transform().Find(path)->gameObject(); }
  template <class T>
  T& Get(const char* path) {
    // The component must be there. T may be a base class: Button also finds an ExtendedButton, and
    // MenuScreenBase finds Screen_TestTarget.
    return *Object(path).GetComponent<T>();
  }
  // Records into the log under a name.
  ExtendedButton::PointerAction Note(std::string what) {
    // The name is captured by value, so the handler keeps its own copy after this call has
    // returned.
    return [this, what](PointerEventData&) { log.push_back(what); };
  }
  ExtendedButton::Action Click(std::string what = "click") {
    return [this, what] { log.push_back(what); };
  }
  // In the scene offPosition is at x -20 and onPosition at x 20, so this reads (-20, 0) for off,
  // (20, 0) for on, and something between during a slide.
  Vector2 KnobPosition() { return Get<engine::canvas::RectTransform>("Screens/Shop/Toggle/Knob").anchoredPosition(); }

  engine::Runtime rt;
  // Points into the runtime's scene and is not owned here; DestroyAll in TearDown ends its life.
  GameObject* root = nullptr;
  // Names in the order the handlers ran, so comparing the whole vector checks order and count
  // together.
  std::vector<std::string> log;
};

// Two kinds of listener are mixed here: the handlers given to Setup and the button's own onDown
// and onUp events. The expected logs fix the order between them.
TEST_F(ButtonsTest, ExtendedButtonRunsItsHandlersAndKeepsTheFirstSetUp) {
  auto& button = Get<ExtendedButton>("Screens/Shop/Press");
  button.onDown.AddCallback([this] { log.push_back("onDown"); });
  button.onUp.AddCallback([this] { log.push_back("onUp"); });
  button.Setup(Click(), Note("down"), Note("up"), Note("begin"), Note("drag"), Note("end"));
  // Comes while the button is still set up, so it changes nothing: neither "second click" nor
  // "second down" shows up in the logs below.
  button.Setup(Click("second click"), Note("second down"));
  EXPECT_TRUE(button.IsSetup());
  EXPECT_TRUE(button.interactable());

  Tap(k_Press);
  // The Setup handler runs before the event of the same phase, and the click comes last, after the
  // release has been handled.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "onDown", "up", "onUp", "click"}));

  log.clear();
  Input::InjectPointerDown(k_Press);
  Frames(k_Frame);
  // The button's centre is at x 30 and it is 70 wide, so it ends at x 65. This move to x 70 leaves
  // it and starts the drag, giving "begin" and the first "drag".
  Input::InjectPointerMove(k_Press + Vector2{40, 0});
  Frames(k_Frame);
  // Now at x 90, over the neighbouring Fade button, which spans 75 to 145. The drag still belongs
  // to Press, which logs the second "drag".
  Input::InjectPointerMove(k_Press + Vector2{60, 0});
  Frames(k_Frame);
  Input::InjectPointerUp(k_Press + Vector2{60, 0});
  Frames(k_Frame);
  // The release goes to the pressed button although the pointer is elsewhere, and "end" follows
  // "up" and "onUp".
  EXPECT_EQ(log, (std::vector<std::string>{"down", "onDown", "begin", "drag", "drag", "up", "onUp", "end"}))
      << "a drag takes no click";
}

TEST_F(ButtonsTest, HidingASetUpButtonDropsItsHandlersUntilTheNextSetUp) {
  auto& button = Get<ExtendedButton>("Screens/Shop/Press");
  // Kept from before the hiding, to compare with the tinted colour and again with the restored
  // one.
  const Color icon = Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color();
  button.Setup(Click(), Note("down"));
  // Hiding is what drops the set-up. Showing the object again does not bring it back; the screen
  // has to call Setup for each showing.
  Object("Screens/Shop/Press").SetActive(false);
  Object("Screens/Shop/Press").SetActive(true);
  Frames(k_Frame);
  EXPECT_FALSE(button.IsSetup());
  EXPECT_FALSE(button.interactable());
  EXPECT_NE(Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color(), icon) << "shown in the disabled look";
  Tap(k_Press);
  EXPECT_TRUE(log.empty());

  // Setup alone makes the button tappable again and takes the disabled tint off; no call to
  // SetInteractable is needed.
  button.Setup(Click("again"));
  Tap(k_Press);
  // The first set-up also had a "down" handler and this one has none, so a lone "again" shows that
  // nothing of the old set survived.
  EXPECT_EQ(log, std::vector<std::string>{"again"}) << "only the new showing's handlers";
  EXPECT_EQ(Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color(), icon);
}

// The tint is the scene's m_DisabledColor, 0.5 in all four channels, multiplied into each
// graphic's own colour.
TEST_F(ButtonsTest, TheDisabledLookTintsImagesAndTextsButNotTheButtonsOwnImage) {
  auto& button = Get<ExtendedButton>("Screens/Shop/Press");
  auto& own = Get<engine::canvas::Image>("Screens/Shop/Press");
  auto& icon = Get<engine::canvas::Image>("Screens/Shop/Press/Icon");
  auto& label = Get<engine::canvas::Text>("Screens/Shop/Press/Label");
  auto& outlined = Get<engine::canvas::Text>("Screens/Shop/Press/Outlined");

  button.SetInteractable(false);
  // Channel by channel: 1 x 0.5, 0.8 x 0.5, 0.6 x 0.5 and alpha 1 x 0.5.
  EXPECT_EQ(icon.color(), (Color{0.5f, 0.4f, 0.3f, 0.5f}));
  EXPECT_EQ(label.color(), (Color{0.2f, 0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(outlined.color(), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  // The outline has a colour of its own and is tinted apart from the text: 0.2, 0.2, 0.8 becomes
  // 0.1, 0.1, 0.4. Without that, a disabled text would keep a bright edge.
  EXPECT_EQ(outlined.outlineColor(), (Color{0.1f, 0.1f, 0.4f, 0.5f}));
  EXPECT_EQ(own.color(), (Color{0.2f, 0.4f, 0.6f, 1}));

  // Enabling must give back the scene's exact colours, alpha included, or repeated switching would
  // slowly darken the button.
  button.SetInteractable(true);
  EXPECT_EQ(icon.color(), (Color{1, 0.8f, 0.6f, 1}));
  EXPECT_EQ(label.color(), (Color{0.4f, 0.6f, 0.8f, 1}));
  EXPECT_EQ(outlined.outlineColor(), (Color{0.2f, 0.2f, 0.8f, 1}));

  // Works through the CanvasGroup's alpha, so the graphics' own colours stay as they are.
  button.SetGraphicsVisibility(false);
  EXPECT_EQ(Get<engine::canvas::CanvasGroup>("Screens/Shop/Press").alpha(), 0.f);
  button.SetGraphicsVisibility(true);
  EXPECT_EQ(Get<engine::canvas::CanvasGroup>("Screens/Shop/Press").alpha(), 1.f);
}

TEST_F(ButtonsTest, AFadingButtonAppearsAndBecomesTappableAfterItsDelay) {
  auto& button = Get<ExtendedButton_FadeAnim>("Screens/Shop/Fade");
  auto& group = Get<engine::canvas::CanvasGroup>("Screens/Shop/Fade");
  // The first number is the delay, 2 s, and the second the length of the fade, 1 s. The fade
  // therefore runs from 2 s to 3 s after this call.
  button.Setup(TweenData(2, 1, engine::tween::Ease::Linear, 0), Click());
  // Stops at 1.9 s. The tap below ends at about 1.93 s, still inside the delay, so it must go
  // unheard.
  Frames(1.9f);
  EXPECT_EQ(group.alpha(), 0.f);
  Tap(k_Fade);
  EXPECT_TRUE(log.empty());
  // Brings the clock to about 2.23 s: the delay is over and the fade is roughly a quarter done, so
  // alpha lies strictly between 0 and 1.
  Frames(0.3f);
  EXPECT_TRUE(button.interactable());
  EXPECT_GT(group.alpha(), 0.f);
  EXPECT_LT(group.alpha(), 1.f);
  Tap(k_Fade);
  EXPECT_EQ(log, std::vector<std::string>{"click"}) << "tappable while it fades in";
  // Past 3 s even without counting the tap's two frames, so the fade has finished.
  Frames(1.f);
  EXPECT_EQ(group.alpha(), 1.f);

  // Reset during the delay: its timer never makes it tappable later.
  button.ResetState();
  button.Setup(TweenData(2, 1, engine::tween::Ease::Linear, 0), Click());
  // Half of the 2 s delay, so the reset that follows finds the timer still running.
  Frames(1.f);
  button.ResetState();
  // Reaches 3 s after Setup, well past the moment when the cancelled timer would have fired.
  Frames(2.f);
  EXPECT_FALSE(button.interactable());
  EXPECT_FALSE(button.IsSetup());
}

TEST_F(ButtonsTest, ARewardedVideoButtonIsTappableOnlyWhileAVideoIsReported) {
  auto& button = Get<ExtendedButton_RV>("Screens/Shop/Video");
  std::vector<eRewardVideoCallResult> results;
  // Taken inside the callback, because after the tap it is too late to see whether the button was
  // still tappable at the moment of the report.
  bool interactableWhenReported = false;
  button.Setup(
      [&](eRewardVideoCallResult r) {
        results.push_back(r);
        interactableWhenReported = button.interactable();
      },
      Click("success"), Click("fail"), "Test");
  EXPECT_FALSE(button.interactable()) << "no video is loaded";
  Tap(k_Video);
  EXPECT_TRUE(results.empty());

  // Stands in for the ads manager's announcement. The event is static, so it can be raised with no
  // manager in the scene.
  AdsManagerBase::OnRewardVideoAvailabilityChange.Raise(true);
  EXPECT_TRUE(button.interactable());
  Tap(k_Video);
  ASSERT_EQ(results.size(), 1u);
  // The scene has no ads manager, so the request fails at once with this result instead of showing
  // a video.
  EXPECT_EQ(results[0], eRewardVideoCallResult::AdsMediationNotInitialized);
  EXPECT_TRUE(interactableWhenReported) << "the result is reported first";
  // After the report the button switches itself off, which stops a second tap from asking for
  // another video.
  EXPECT_FALSE(button.interactable());

  // Also clears the first set-up, so that the fading one below starts afresh.
  button.ResetState();
  AdsManagerBase::OnRewardVideoAvailabilityChange.Raise(true);
  EXPECT_FALSE(button.interactable()) << "a reset button no longer follows the announcement";

  // Fading in: it follows the announcement only from the end of its delay.
  button.Setup(TweenData(1, 0.5f, engine::tween::Ease::Linear, 0), {}, {}, {}, "Test");
  // Raised during the 1 s delay, this is neither obeyed nor remembered: when the delay ends the
  // button is still off.
  AdsManagerBase::OnRewardVideoAvailabilityChange.Raise(true);
  EXPECT_FALSE(button.interactable());
  // Just past the 1 s delay, in the middle of the 0.5 s fade.
  Frames(1.1f);
  EXPECT_FALSE(button.interactable()) << "the delay ended with no video loaded";
  // The same announcement now counts, as the button has begun to listen. The next one, with false,
  // shows that it follows in both directions.
  AdsManagerBase::OnRewardVideoAvailabilityChange.Raise(true);
  EXPECT_TRUE(button.interactable());
  AdsManagerBase::OnRewardVideoAvailabilityChange.Raise(false);
  EXPECT_FALSE(button.interactable());
  // "success" and "fail" belong to a video that was shown. The failed request above reported its
  // result without calling either of them.
  EXPECT_TRUE(log.empty()) << "no video ever closed";
}

TEST_F(ButtonsTest, TheToggleSlidesItsKnobAndSwapsItsImages) {
  auto& toggle = Get<ToggleButton>("Screens/Shop/Toggle");
  std::vector<bool> heard;
  toggle.OnToggle.AddCallback([&](bool on) { heard.push_back(on); });
  // The toggle starts off, with the knob already at offPosition before the first tap.
  EXPECT_EQ(KnobPosition(), (Vector2{-20, 0}));
  EXPECT_FALSE(Object("Screens/Shop/Toggle/Knob/On").activeSelf());
  EXPECT_TRUE(Object("Screens/Shop/Toggle/Knob/Off").activeSelf());

  Tap(k_Toggle);
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(Object("Screens/Shop/Toggle/Knob/On").activeSelf());
  EXPECT_FALSE(Object("Screens/Shop/Toggle/Knob/Off").activeSelf());
  // Three frames into the slide the knob is between its ends. The images above had already
  // swapped, so they do not wait for the slide.
  Frames(3 * k_Frame);
  EXPECT_GT(KnobPosition().x, -20.f) << "on its way";
  EXPECT_LT(KnobPosition().x, 20.f);
  Frames(0.3f);
  EXPECT_EQ(KnobPosition(), (Vector2{20, 0}));

  // The taps end two frames apart, sooner than a slide takes, so each one interrupts the slide
  // before it. A leftover slide would pull the knob to the wrong end.
  Tap(k_Toggle);
  Tap(k_Toggle);
  Tap(k_Toggle);
  Frames(0.3f);
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_EQ(KnobPosition(), (Vector2{-20, 0})) << "the final state's position";
  // One call for each of the four taps so far: on, then off, on and off again.
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));

  // The old handler hears the state Set puts in; the new one only later taps.
  std::vector<bool> fresh;
  // Set replaces the title, the state and the handler in one call. Telling the old handler before
  // swapping it is why heard grows and fresh stays empty.
  toggle.Set("Sound", true, [&](bool on) { fresh.push_back(on); });
  EXPECT_EQ(Get<engine::canvas::Text>("Screens/Shop/Toggle/Title").text(), "Sound");
  // No frame has run since Set, so the knob jumped here; only taps slide it.
  EXPECT_EQ(KnobPosition(), (Vector2{20, 0}));
  EXPECT_EQ(heard.back(), true);
  EXPECT_TRUE(fresh.empty());
  Tap(k_Toggle);
  EXPECT_EQ(fresh, std::vector<bool>{false});
  // Four taps and one Set make five. The last tap went to fresh alone, so the old handler is
  // really gone.
  EXPECT_EQ(heard.size(), 5u);

  // Hidden, its switch takes no taps.
  Object("Screens/Shop/Toggle").SetActive(false);
  Object("Screens/Shop/Toggle").SetActive(true);
  Frames(k_Frame);
  // If hiding left the old listener in place, showing would make two, and one tap would flip the
  // toggle twice and seem to do nothing.
  EXPECT_EQ(Get<engine::canvas::Button>("Screens/Shop/Toggle/Switch").onClick().Count(), 1u)
      << "one listener per showing";
}

TEST_F(ButtonsTest, TheVibrationButtonFlipsTheStoredSettingAndTheSettingsButtonOpensSettings) {
  // The scene's Storage object provides this instance. With empty in-memory preferences, vibration
  // starts on.
  auto* storage = QB::Game::Managers::StorageManager::Instance();
  auto& icon = Get<ImageToggle>("Screens/Shop/Vibration/Button/Icon");
  EXPECT_TRUE(storage->IsVibrationOn());
  EXPECT_TRUE(icon.State());
  Tap(k_Vibration);
  EXPECT_FALSE(storage->IsVibrationOn());
  EXPECT_FALSE(icon.State());
  EXPECT_TRUE(Object("Screens/Shop/Vibration/Button/Icon/Off").activeSelf());
  Tap(k_Vibration);
  EXPECT_TRUE(storage->IsVibrationOn());
  EXPECT_TRUE(Object("Screens/Shop/Vibration/Button/Icon/On").activeSelf());

  // The settings button opens its screen by this name, while the scene calls the object Target, so
  // the name has to be registered first.
  Get<MenuScreensRefs>("Screens").AddScreen("Screen_Settings", &Get<MenuScreenBase>("Screens/Target"));
  Tap(k_Settings);
  EXPECT_TRUE(Object("Screens/Target").activeSelf());
  EXPECT_TRUE(MenuManagerBase::Instance()->IsScreenOpened("Screen_Settings"));
}

// A component that listens to a button it does not own takes away only its own handler when disabled: another
// listener on the same button keeps hearing, and the component hears once again when it comes back.
TEST_F(ButtonsTest, ADisabledListenerDropsOnlyItsOwnHandlerOnTheButton) {
  // Needed for the settings case below, whose effect is that Target becomes active.
  Get<MenuScreensRefs>("Screens").AddScreen("Screen_Settings", &Get<MenuScreenBase>("Screens/Target"));
  struct Case {
    engine::Component* listener;
    const char* button;
    Vector2 at;
    // False before the first tap in all three cases: the toggle is off, Target is inactive and
    // vibration is on. A true result can therefore come only from the listener.
    std::function<bool()> acted;  // what the listener's own handler does to the scene
  };
  const Case cases[] = {
      {&Get<ToggleButton>("Screens/Shop/Toggle"), "Screens/Shop/Toggle/Switch", k_Toggle,
       [this] { return Get<ToggleButton>("Screens/Shop/Toggle").IsOn(); }},
      {&Get<SettingsButton>("Screens/Shop/Settings"), "Screens/Shop/Settings/Button", k_Settings,
       [this] { return Object("Screens/Target").activeSelf(); }},
      {&Get<VibrationButton>("Screens/Shop/Vibration"), "Screens/Shop/Vibration/Button", k_Vibration,
       [] { return !QB::Game::Managers::StorageManager::Instance()->IsVibrationOn(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    int heard = 0;
    engine::Subscriptions other;
    // Plays the unrelated listener: it sits on the same onClick as the component's own handler,
    // and its count shows whether it was removed along with it.
    other.Add(Get<engine::canvas::Button>(c.button).onClick(), [&heard] { ++heard; });

    // Disables the listening component and not the button, so the button still takes the tap.
    c.listener->SetEnabled(false);
    Tap(c.at);
    EXPECT_EQ(heard, 1) << "the other handler survives the listener's disabling";
    EXPECT_FALSE(c.acted()) << "a disabled listener hears nothing";

    c.listener->SetEnabled(true);
    Tap(c.at);
    EXPECT_EQ(heard, 2);
    // For the toggle and the vibration setting this also rules out a doubled handler, since two
    // flips would leave the state unchanged.
    EXPECT_TRUE(c.acted()) << "heard once after coming back";
  }
}

TEST_F(ButtonsTest, AScreenSwitchesAndResetsAllItsButtonsInactiveOnesIncluded) {
  auto& screen = Get<Screen_TestButtons>("Screens/Shop");
  auto& hidden = Get<ExtendedButton>("Screens/Shop/Hidden");
  auto& plain = Get<engine::canvas::Button>("Screens/Shop/Plain");
  auto& press = Get<ExtendedButton>("Screens/Shop/Press");
  // Press, Fade, Video, the vibration and settings buttons and Hidden; the standard ones add Plain and the switch.
  EXPECT_EQ(screen.m_AllExtendedButtons.size(), 6u);
  // An extended button is a Button too, so the six are counted here again, plus Plain and the
  // toggle's Switch.
  EXPECT_EQ(screen.m_AllStandardButtons.size(), 8u);
  // Hidden is inactive in the scene, so finding it shows that the screen's search does not stop at
  // active objects.
  EXPECT_NE(std::find(screen.m_AllExtendedButtons.begin(), screen.m_AllExtendedButtons.end(), &hidden),
            screen.m_AllExtendedButtons.end());

  const Color icon = Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color();
  screen.SetButtonsInteractivity(false);
  EXPECT_FALSE(plain.interactable());
  EXPECT_FALSE(hidden.interactable());
  EXPECT_FALSE(press.interactable());
  EXPECT_NE(Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color(), icon) << "extended ones recoloured";
  // Hidden was never set up, yet it becomes tappable here: this call changes only the interactable
  // state and does not ask for handlers.
  screen.SetButtonsInteractivity(true);
  EXPECT_TRUE(plain.interactable());
  EXPECT_TRUE(hidden.interactable());
  EXPECT_EQ(Get<engine::canvas::Image>("Screens/Shop/Press/Icon").color(), icon);

  press.Setup(Click());
  // Goes further than switching off: extended buttons also lose their set-up, while a plain button
  // has just its interactable state to reset.
  screen.ResetButtonsState();
  EXPECT_FALSE(plain.interactable());
  EXPECT_FALSE(press.IsSetup());
  EXPECT_FALSE(press.interactable());
  // Made tappable again on purpose. With the button off, an empty log would prove only that the
  // tap was refused, not that the click handler was dropped.
  press.SetInteractable(true);
  Tap(k_Press);
  EXPECT_TRUE(log.empty()) << "its handlers are gone";
}

}  // namespace buttons_test

// Registration lets the scene text create the class by name. The macro takes the qualified name,
// while k_Scene uses the bare one, "Screen_TestButtons".
ENGINE_REGISTER_COMPONENT(buttons_test::Screen_TestButtons);
ENGINE_REGISTER_COMPONENT(buttons_test::Screen_TestTarget);
