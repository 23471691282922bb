// The hidden ad test panel built from the game's template (its tap rule on real time, its remote gate, its dummy
// switch label) and the banner height components: the height rule on the screen's size and density, the panel
// behind the banner and its height in the main canvas's units, the manager that follows the banner announcements.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ads_banner_bg_panel.h"
#include "ads/ads_debug_buttons.h"
#include "ads/ads_manager_base.h"
#include "ads/banner_help_manager.h"
#include "core/ads_mediation.h"
#include "core/game_config_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "remote/firebase_remote_config_base.h"

namespace ads_debug_test {

using TovrinSDKSlim::AdsBannerBgPanel;
using TovrinSDKSlim::AdsDebugButtons;
using TovrinSDKSlim::BannerHelpManager;

// Hands out the live settings object by reference, so a change made through it outlasts the test
// that made it. That is why the panel fixture saves the switch in SetUp and writes it back in
// TearDown.
TovrinSDKSlim::AdsMediation& Switch() {
  return TovrinSDKSlim::GameConfigBase::CurrentBase().AdsMediation;
}

class AdsDebugPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(std::string(ASSETS_DIR));
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(1080, 1920);
    m_DebugBuild = engine::Application::isDebugBuild();
    // Saved through the helper and not with a plain UseDummyAdsOnDevice(): in a release build that
    // call answers false even when the switch is stored on, and TearDown would then write the
    // wrong value back.
    m_StoredSwitch = StoredSwitch();
    // The gate is opened for every test here because a closed one refuses all taps; the test of
    // the gate closes it again itself.
    SetTestSuiteEnabled(true);
    // The scene pulls the panel in from a template file, so the asset root has to be set before
    // this parse.
    root = engine::Instantiate(engine::ParseTemplate(
        nlohmann::json::parse(R"({"name": "Root", "children": [{"template": "templates/AdsDebugPanel.json"}]})"),
        "ads_debug.json"));
    panel = root->transform().Find("AdsDebugPanel/Panel")->gameObject().GetComponent<AdsDebugButtons>();
    rt.RunFrame(k_Tap);
  }
  void TearDown() override {
    rt.DestroyAll();
    // The switch, the build flag and the time scale are global and not part of the scene, so
    // DestroyAll does not reset them and each is put back by hand.
    Switch().SetForceUseDummyAdsOnDevice(m_StoredSwitch);
    engine::Application::SetDebugBuild(m_DebugBuild);
    engine::Time::SetTimeScale(1);
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(540, 960);
  }
  // The stored switch, whatever the build makes of it.
  static bool StoredSwitch() {
    // UseDummyAdsOnDevice() answers true only in a debug build, so the flag is raised for the
    // length of the read. It is then restored, since the release pass of the dummy switch test
    // calls this between its own checks.
    const bool debug = engine::Application::isDebugBuild();
    engine::Application::SetDebugBuild(true);
    const bool stored = Switch().UseDummyAdsOnDevice();
    engine::Application::SetDebugBuild(debug);
    return stored;
  }
  static void SetTestSuiteEnabled(bool i_Value) {
    TovrinSDKSlim::FirebaseRemoteConfigBase stored;  // writes the store the ads manager's reads fall back to
    stored.IsTestSuiteEnabled.SetValue(i_Value);
  }

  static constexpr float k_Tap = 0.01f;  // each of a tap's two frames
  // Real time passes in frames below the runtime's longest frame.
  void Wait(double i_Seconds) {
    // Splits the wait into frames of at most a quarter second: 0.6 becomes 0.25, 0.25 and 0.1. The
    // 1e-9 bound keeps rounding in the subtraction from adding one more, nearly empty frame, and a
    // wait of zero or less runs none.
    for (double left = i_Seconds; left > 1e-9; left -= 0.25) rt.RunFrame(static_cast<float>(std::min(left, 0.25)));
  }
  // A finger on the screen's top-left corner, as a player taps the invisible area.
  void TapCorner() {
    // Screen y grows upwards, so 40 px below the top edge is 1920 - 40. The point is tied to the
    // 1080 x 1920 screen chosen in SetUp.
    const engine::Vector2 corner{40, 1920 - 40};
    engine::canvas::Input::InjectPointerDown(corner);
    // The press gets a frame of its own before the release is injected, so the input sees the
    // pointer down and then up. One tap therefore costs 0.02 s of real time.
    rt.RunFrame(k_Tap);
    engine::canvas::Input::InjectPointerUp(corner);
    rt.RunFrame(k_Tap);
  }
  // Taps i_Count times, each i_Gap seconds after the previous tap's release.
  void Taps(int i_Count, double i_Gap) {
    for (int i = 0; i < i_Count; ++i) {
      // The next tap's own two frames are part of the pause, so they are taken off: for a gap of
      // 1.5 the wait is 1.48 and the tap adds 0.02. There is no wait before the first tap, so a
      // caller that continues a sequence must wait by itself.
      if (i > 0) Wait(i_Gap - 2 * k_Tap);
      TapCorner();
    }
  }
  bool Open() const { return panel->gameObject().activeInHierarchy(); }
  engine::canvas::Text& Label() {
    return *root->transform()
                .Find("AdsDebugPanel/Panel/ForceDummyAds/Label")
                ->gameObject()
                .GetComponent<engine::canvas::Text>();
  }
  // Raises the click event directly, without a pointer or a hit test. It checks what the template
  // has wired to the button, not whether a finger could reach it.
  void Press(const std::string& i_Button) {
    root->transform()
        .Find("AdsDebugPanel/Panel/" + i_Button)
        ->gameObject()
        .GetComponent<engine::canvas::Button>()
        ->onClick()
        .Raise();
  }

  engine::Runtime rt;
  // The scene owns this object and the panel; both pointers are good only until DestroyAll in
  // TearDown.
  engine::GameObject* root = nullptr;
  AdsDebugButtons* panel = nullptr;
  bool m_DebugBuild = false;
  bool m_StoredSwitch = false;
};

TEST_F(AdsDebugPanelTest, ItStartsHiddenWithTheTapAreaLiveInTheTopLeftCorner) {
  EXPECT_FALSE(Open());
  auto* area = root->transform().Find("AdsDebugPanel/TapArea");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->gameObject().activeInHierarchy());
  // Screen rectangles are measured from the bottom left, so the area touches the top when y +
  // height equals the screen's 1920, and the left edge when x is 0.
  const engine::canvas::Rect r =
      engine::canvas::ScreenRectOf(*area->gameObject().GetComponent<engine::canvas::RectTransform>(), nullptr);
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y + r.height, 1920);
  EXPECT_GT(r.width, 0);
  EXPECT_EQ(panel->m_ForceDummyAdsFormat, "Dummy ads: {0}");
  // The count is -1 until a first tap is accepted; after that it runs down from
  // ClickCounterDefault.
  EXPECT_EQ(panel->ClickCounter, -1);
}

// Pauses between taps (seconds of real time) and whether six such taps open the panel.
TEST_F(AdsDebugPanelTest, SixTapsWithNoPauseLongerThanTwoSecondsOpenIt) {
  struct Case {
    double gap;
    bool opens;
  };
  // The gaps of 1.95 and 2.05 stand close on either side of the two-second limit. Above it each
  // tap begins a new sequence, so the count does not get past its first step.
  for (const Case& c : {Case{0.2, true}, Case{1.5, true}, Case{1.95, true}, Case{2.05, false}, Case{2.5, false}}) {
    SCOPED_TRACE(c.gap);
    // The cases share one panel, so one opened by the previous case has to be closed first, or the
    // five-tap check would find it open.
    panel->Close();
    Wait(3);  // a fresh sequence
    Taps(5, c.gap);
    EXPECT_FALSE(Open()) << "five taps never open it";
    Taps(1, c.gap);
    Wait(c.gap);
    EXPECT_EQ(Open(), c.opens);
  }
}

TEST_F(AdsDebugPanelTest, APauseOfTwoAndAHalfSecondsRestartsTheCountWithThatTapAsTheFirst) {
  Taps(5, 1.5);
  // With the tap's two frames this makes exactly 2.5 s since the last release, beyond the limit.
  Wait(2.5 - 2 * k_Tap);
  TapCorner();  // would have been the sixth
  EXPECT_FALSE(Open());
  // The late tap resets the count and then uses up one step itself, so the counter reads one below
  // its default and five more taps are needed.
  EXPECT_EQ(panel->ClickCounter, panel->ClickCounterDefault - 1);
  Wait(1.5 - 2 * k_Tap);
  Taps(4, 1.5);
  EXPECT_FALSE(Open()) << "five taps of the new sequence";
  Wait(1.5 - 2 * k_Tap);
  TapCorner();
  EXPECT_TRUE(Open());
  EXPECT_EQ(panel->ClickCounter, panel->ClickCounterDefault);
}

// The pause counts in real time: a game paused (time scale 0) still opens it, and a slow-motion game does not
// stretch the allowance.
TEST_F(AdsDebugPanelTest, TheTapsCountInRealTimeWhateverTheTimeScale) {
  engine::Time::SetTimeScale(0);
  Taps(6, 1.5);
  EXPECT_TRUE(Open());
  panel->Close();
  engine::Time::SetTimeScale(0.5f);
  Wait(3);
  // At half speed 2.5 real seconds are only 1.25 game seconds. A rule on game time would accept
  // these taps, so the panel staying closed shows that real time is used.
  Taps(6, 2.5);
  EXPECT_FALSE(Open());
  engine::Time::SetTimeScale(1);
}

TEST_F(AdsDebugPanelTest, TheRemoteGateRefusesEveryTapWhileTheTestSuiteIsOff) {
  SetTestSuiteEnabled(false);
  // Twelve taps would be enough for two full sequences if the gate were open.
  Taps(12, 0.5);
  EXPECT_FALSE(Open());
  EXPECT_EQ(panel->ClickCounter, -1);
  EXPECT_LT(panel->m_TimeFromLastClick, 0) << "a refused tap starts nothing";
  SetTestSuiteEnabled(true);
  // The same panel accepts taps as soon as the value changes, so the gate is read at the tap and
  // not kept from start-up.
  Taps(6, 0.5);
  EXPECT_TRUE(Open());
}

TEST_F(AdsDebugPanelTest, CloseHidesItAndTheNextOpeningNeedsSixTapsAgain) {
  Taps(6, 0.5);
  ASSERT_TRUE(Open());
  Press("Close");
  EXPECT_FALSE(Open());
  EXPECT_EQ(panel->ClickCounter, panel->ClickCounterDefault);
  // Half a second is well inside the allowance, so the five taps that follow would carry on an old
  // sequence if closing had not refilled the counter.
  Wait(0.5);
  Taps(5, 0.5);
  EXPECT_FALSE(Open());
  Wait(0.5);
  Taps(1, 0.5);
  EXPECT_TRUE(Open());
}

// The label shows the switch as the build uses it: a release build never shows dummy ads on.
TEST_F(AdsDebugPanelTest, TheDummySwitchButtonFlipsTheSwitchAndItsLabelShowsWhatTheBuildUses) {
  for (bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "debug build" : "release build");
    // Set before the panel opens, because the label is written at opening and depends on the
    // build.
    engine::Application::SetDebugBuild(debug);
    Switch().SetForceUseDummyAdsOnDevice(false);
    Taps(6, 0.5);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Label().text(), "Dummy ads: False") << "written when the panel opens";
    Press("ForceDummyAds");
    // The button flips the stored switch in both builds; only the value in use, and with it the
    // label, stays false in a release build.
    EXPECT_EQ(StoredSwitch(), true);
    EXPECT_EQ(Switch().UseDummyAdsOnDevice(), debug);
    EXPECT_EQ(Label().text(), debug ? "Dummy ads: True" : "Dummy ads: False");
    Press("ForceDummyAds");
    EXPECT_EQ(StoredSwitch(), false);
    EXPECT_EQ(Label().text(), "Dummy ads: False");
    Press("Close");
    Wait(3);
  }
}

TEST(AdsDebugButtonsFormat, TheSwitchGoesWhereverTheFormatSaysZero) {
  struct Case {
    const char* format;
    bool value;
    const char* text;
  };
  // Every literal {0} is replaced, even twice in one format. Another index, an unclosed brace or
  // an empty format passes through unchanged.
  for (const Case& c : {Case{"Dummy ads: {0}", true, "Dummy ads: True"}, Case{"{0}", false, "False"},
                        Case{"{0} / {0}", true, "True / True"}, Case{"no slot", true, "no slot"}, Case{"", false, ""},
                        Case{"{1} {0", true, "{1} {0"}}) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(AdsDebugButtons::FormatSwitch(c.format, c.value), c.text);
  }
}

// Screen height in pixels and dots per inch against the banner's height in pixels, with each band's edges.
TEST(BannerHeight, TheBandOfTheScreenHeightTimesTheDensity) {
  struct Case {
    float dpi;
    int height;
    int pixels;
  };
  // The height is first divided by dpi / 160: up to 400 gives 32, up to 720 gives 50, above that
  // 90, and the result is multiplied back. 1920 px at 480 dpi is 640, so 50 x 3 = 150; 2161 px is
  // just over 720, so 90 x 3 = 270.
  for (const Case& c : {Case{480, 1920, 150}, Case{160, 2048, 90},  // the worked examples
                        Case{160, 721, 90}, Case{160, 720, 50}, Case{160, 401, 50}, Case{160, 400, 32},
                        Case{480, 2161, 270}, Case{480, 2160, 150}, Case{480, 1201, 150}, Case{480, 1200, 96},
                        Case{240, 1920, 135}, Case{200, 700, 63},  // 62.5 rounds up
                        Case{0, 1920, 90}, Case{0, 600, 50}}) {    // no density: 160
    SCOPED_TRACE(testing::Message() << c.height << " px at " << c.dpi << " dpi");
    EXPECT_EQ(BannerHelpManager::getBannerSize(c.dpi, c.height), c.pixels);
  }
}

// A main canvas at half the pixels of the ads canvas: the panel's height reads in the main canvas's units.
constexpr const char* k_BannerScene = R"({"name": "Root", "children": [
  {"name": "Main", "components": [{"type": "RectTransform"},
     {"type": "Canvas", "m_RenderMode": "ScreenSpaceCamera"},
     {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [540, 960]}]},
  {"name": "Ads", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [{"name": "Banner", "components": [
       {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 0], "m_Pivot": [0.5, 0],
        "m_SizeDelta": [0, 10]},
       {"type": "AdsBannerBgPanel", "BannerBgPanelImage": "Bg", "BannerBgPanelRect": "Bg", "m_AdsCanvas": ".."}],
     "children": [{"name": "Bg", "components": [
       {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 0], "m_Pivot": [0.5, 0],
        "m_SizeDelta": [0, 10]},
       {"type": "Image"}]}]}]},
  {"name": "BannerHelp", "components": [{"type": "BannerHelpManager"}]}]})";

class BannerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::canvas::Screen::SetResolution(1080, 1920);
    engine::canvas::Screen::SetDpi(480);
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_BannerScene), "banner.json"));
    panel = root->transform().Find("Ads/Banner")->gameObject().GetComponent<AdsBannerBgPanel>();
    help = root->transform().Find("BannerHelp")->gameObject().GetComponent<BannerHelpManager>();
    // The event is static, so the handler checks which panel raised it. It is added before the
    // first frame, so an update raised by merely starting up would upset the counts in the tests.
    m_Updates.Add(AdsBannerBgPanel::StateUpdatedListeners, [this](AdsBannerBgPanel* p) {
      EXPECT_EQ(p, panel);
      ++updates;
    });
    rt.RunFrame(1.f / 60);
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::canvas::Screen::SetResolution(540, 960);
    engine::canvas::Screen::SetDpi(0);
  }
  engine::GameObject& Bg() { return root->transform().Find("Ads/Banner/Bg")->gameObject(); }
  float BgHeight() { return Bg().GetComponent<engine::canvas::RectTransform>()->rect().height; }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  AdsBannerBgPanel* panel = nullptr;
  BannerHelpManager* help = nullptr;
  int updates = 0;
  engine::Subscriptions m_Updates;
};

TEST_F(BannerPanelTest, TheImageBehindTheBannerTakesTheBannersHeightWhileItIsShown) {
  EXPECT_FALSE(Bg().activeSelf()) << "hidden at wake";
  EXPECT_FLOAT_EQ(panel->GetHeight(), 0);
  panel->OnBannerShown("None");
  EXPECT_TRUE(Bg().activeSelf());
  EXPECT_FLOAT_EQ(BgHeight(), 150);
  EXPECT_FLOAT_EQ(panel->SizeDeltaDummy().y, 150);
  EXPECT_FLOAT_EQ(panel->DPI(), 480);
  EXPECT_EQ(panel->ScreenHeight(), 1920);
  EXPECT_FLOAT_EQ(panel->GetHeight(), 75) << "960 of 1920 units: half of 150";
  EXPECT_FLOAT_EQ(panel->MainHeight(), 75);
  EXPECT_EQ(updates, 1);

  panel->OnBannerHidden("None");
  EXPECT_FALSE(Bg().activeSelf());
  EXPECT_FLOAT_EQ(panel->GetHeight(), 0) << "a hidden panel takes no room";
  EXPECT_EQ(updates, 2);
  EXPECT_FLOAT_EQ(panel->GetHeight(nullptr), 0);
}

TEST_F(BannerPanelTest, TheEditorFillsEmptyReferencesFromBelowAndAbove) {
  // The wired references are kept for comparison: after they are cleared, OnValidate must find the
  // very same image and canvas again.
  engine::Ref<engine::canvas::Image> image = panel->BannerBgPanelImage;
  engine::Ref<engine::canvas::Canvas> ads = panel->m_AdsCanvas;
  panel->BannerBgPanelImage = nullptr;
  panel->BannerBgPanelRect = nullptr;
  panel->m_AdsCanvas = nullptr;
  panel->OnValidate();
  EXPECT_EQ(panel->BannerBgPanelImage.Get(), image.Get()) << "found though hidden";
  EXPECT_EQ(panel->BannerBgPanelRect.Get(), Bg().GetComponent<engine::canvas::RectTransform>());
  EXPECT_EQ(panel->m_AdsCanvas.Get(), ads.Get());
}

TEST_F(BannerPanelTest, AChangedScreenResizesAShownBannerOnTheNextFrame) {
  panel->OnBannerShown("None");
  // 2048 px at 160 dpi falls in the top band at a scale of 1, so the banner goes from 150 px to 90
  // px.
  engine::canvas::Screen::SetResolution(1536, 2048);
  engine::canvas::Screen::SetDpi(160);
  rt.RunFrame(1.f / 60);
  EXPECT_FLOAT_EQ(BgHeight(), 90);
  EXPECT_EQ(updates, 2);
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(updates, 2) << "an unchanged screen re-sizes nothing";

  panel->OnBannerHidden("None");
  engine::canvas::Screen::SetResolution(1080, 1920);
  rt.RunFrame(1.f / 60);
  EXPECT_FALSE(Bg().activeSelf()) << "no banner, nothing re-shown";
  // Three updates are the show, the resize and the hide; the screen change after the hide adds
  // none.
  EXPECT_EQ(updates, 3);
}

TEST_F(BannerPanelTest, TheHelperFollowsTheBannerAnnouncementsOnlyWhileEnabled) {
  auto* main = root->transform().Find("Main")->gameObject().GetComponent<engine::canvas::RectTransform>();
  EXPECT_FLOAT_EQ(help->GetBannerSize(main), 0) << "no banner yet";
  // The announcement is a static event, so it can be raised without any ads manager in the scene.
  TovrinSDKSlim::AdsManagerBase::OnBannerShown.Raise();
  EXPECT_FLOAT_EQ(help->GetBannerSize(main), 75) << "150 px at 2 px per unit";
  // The same 150 px banner measured against the ads canvas, which has no scaler and so counts one
  // unit per pixel.
  EXPECT_FLOAT_EQ(
      help->GetBannerSize(root->transform().Find("Ads")->gameObject().GetComponent<engine::canvas::RectTransform>()),
      150);
  TovrinSDKSlim::AdsManagerBase::OnBannerHidden.Raise();
  EXPECT_FLOAT_EQ(help->GetBannerSize(main), 0);

  help->SetEnabled(false);
  TovrinSDKSlim::AdsManagerBase::OnBannerShown.Raise();
  EXPECT_FLOAT_EQ(help->GetBannerSize(main), 0) << "disabled, it hears nothing";
  help->SetEnabled(true);
  // Raised afresh after enabling, to show that the helper listens again and not just once.
  TovrinSDKSlim::AdsManagerBase::OnBannerShown.Raise();
  EXPECT_FLOAT_EQ(help->GetBannerSize(main), 75);
}

}  // namespace ads_debug_test
