// The reset overlay's fades, the dynamic canvas scaler's match and the sorting switch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game_manager_base.h"
#include "core/tween_ids.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_scaler.h"
#include "platform/canvas/image.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/tween/tween.h"
#include "ui/canvas_fade.h"
#include "ui/dynamic_canvas_scaler.h"

namespace fade_test {

using TovrinSDKSlim::UI::CanvasFade;
using TovrinSDKSlim::UI::DynamicCanvasScaler;
namespace Screen = engine::canvas::Screen;

// These tests build small scenes from inline JSON, step a real runtime at 60 frames a second and
// read the Image, CanvasScaler or Canvas that the component under test drives. The fade tests call
// CanvasFade directly or raise the game reset event, then look at the alpha before and after the
// expected end. The scaler test changes the global screen size between frames. The sorting test
// runs no frames, because the switch acts as its object is enabled or disabled.
constexpr float k_Frame = 1.f / 60.f;

class UiFitTest : public ::testing::Test {
 protected:
  // The screen size is global state that outlives the test's runtime, so the portrait default is
  // put back for whatever test runs next.
  void TearDown() override {
    rt.DestroyAll();
    Screen::SetResolution(540, 960);
  }
  engine::GameObject* Make(const std::string& json) {
    return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
  }
  // The frame count is rounded, not truncated: 0.35 s must give 21 frames even if the float
  // division lands just below 21.
  void Frames(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / k_Frame)); i < n; ++i) rt.RunFrame(k_Frame);
  }
  engine::Runtime rt;
};

// Configured defaults: 0.2 s before a fade to transparent, 0.1 s fades, cover alpha 1, black.
TEST_F(UiFitTest, TheOverlayCoversAtStartUncoversAfterItsDelayAndSwitchesItselfOffWhenClear) {
  // The image starts white and clear, so the black opaque result one frame later can only come
  // from the fade component.
  engine::GameObject* go = Make(R"({"name": "Fade", "components": [{"type": "RectTransform"},
                                    {"type": "Image", "m_Color": [1, 1, 1, 0]}, {"type": "CanvasFade"}]})");
  auto* fade = go->GetComponent<CanvasFade>();
  auto* image = go->GetComponent<engine::canvas::Image>();
  Frames(k_Frame);
  EXPECT_EQ(image->color(), (engine::Color{0, 0, 0, 1})) << "covering in the configured colour";
  // With the first frame this makes about 0.17 s, still inside the 0.2 s delay. The next 0.2 s
  // brings it to about 0.37 s, past the end at 0.2 + 0.1 = 0.3 s.
  Frames(0.15f);
  EXPECT_FLOAT_EQ(image->color().a, 1) << "waits 0.2 s before uncovering";
  Frames(0.2f);
  EXPECT_FLOAT_EQ(image->color().a, 0);
  EXPECT_FALSE(image->enabled()) << "a clear overlay blocks no touch";

  // One after the other: cover; to 0.3 (not above half the cover alpha, so switched off, with no delay); to nearly
  // clear, which waits the delay; the same again, seen once it has finished.
  struct Case {
    // Each case starts from the alpha the one before left, so their order matters: the third
    // expects 0.3 because the second ended there.
    float end, at, alpha;  // the alpha seen `at` seconds after the call
    bool enabledAfter;
  };
  for (const Case& c : {Case{1, 0.12f, 1, true}, Case{0.3f, 0.12f, 0.3f, false}, Case{0.05f, 0.12f, 0.3f, false},
                        Case{0.05f, 0.35f, 0.05f, false}}) {
    SCOPED_TRACE(c.end);
    bool done = false;
    // The callback writes to this iteration's local flag. The third case leaves its fade pending,
    // and the next iteration's call replaces it before another frame runs, so the old callback
    // never touches a flag that is gone.
    fade->Fade(c.end, [&] { done = true; });
    Frames(c.at);
    EXPECT_NEAR(image->color().a, c.alpha, 1e-3f);
    // Picks the cases that should have finished: a long enough look, or a target that needs no
    // delay. Only the 0.05 target seen at 0.12 s goes to the other branch.
    if (c.at > 0.3f || c.end > 0.1f) {
      EXPECT_TRUE(done);
      EXPECT_EQ(image->enabled(), c.enabledAfter);
    } else {
      EXPECT_FALSE(done) << "a fade to clear waits its delay";
    }
  }
}

TEST_F(UiFitTest, AFadeCalledAgainReplacesTheFirstWhoseCompletionNeverRuns) {
  engine::GameObject* go = Make(R"({"name": "Fade", "components": [{"type": "RectTransform"},
                                    {"type": "Image"}, {"type": "CanvasFade"}]})");
  auto* fade = go->GetComponent<CanvasFade>();
  // Lets the uncovering at start finish (0.3 s in all), so the fades below begin from a clear
  // image.
  Frames(0.5f);
  int first = 0, second = 0;
  fade->Fade(1, [&] { ++first; });
  // Half of the 0.1 s fade: the first call is still running when the second replaces it.
  Frames(0.05f);
  fade->Fade(1, [&] { ++second; });
  Frames(0.3f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // The reset event uncovers it.
  TovrinSDKSlim::GameManagerV1::GameManagerBase::OnGameReset.Raise();
  // A reset uncovers with the usual delay, so the wait must exceed 0.2 + 0.1 s.
  Frames(0.35f);
  EXPECT_FLOAT_EQ(go->GetComponent<engine::canvas::Image>()->color().a, 0);
}

// A reset kills every tween but the excluded ones: a cover under way still finishes and hands over.
TEST_F(UiFitTest, AResetWhileTheOverlayCoversLetsTheCoverFinish) {
  engine::GameObject* go = Make(R"({"name": "Fade", "components": [{"type": "RectTransform"},
                                    {"type": "Image"}, {"type": "CanvasFade"}]})");
  auto* fade = go->GetComponent<CanvasFade>();
  Frames(0.5f);
  int covered = 0;
  fade->Fade(1, [&] { ++covered; });
  // The kill must come while the cover is still running, here halfway through its 0.1 s. The 0.1 s
  // after it is enough for the remaining half.
  Frames(0.05f);
  engine::tween::KillAllExcept(QB::Game::Managers::TweenIds::ExclusionList());
  Frames(0.1f);
  EXPECT_EQ(covered, 1);
  EXPECT_FLOAT_EQ(go->GetComponent<engine::canvas::Image>()->color().a, 1);
}

// A match of 0 scales by width and 1 by height. Between the two ends, width / height runs from 900
// / 1950 = 0.46 to 1500 / 2000 = 0.75 and the match grows with it. The 2000x1000 case shows that a
// wider screen stays at 1.
TEST_F(UiFitTest, TheCanvasMatchesWidthOnTallPhonesAndHeightOnTablets) {
  engine::GameObject* go = Make(R"({"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize"}, {"type": "DynamicCanvasScaler"}]})");
  auto* scaler = go->GetComponent<engine::canvas::CanvasScaler>();
  struct Case {
    int w, h;
    float match;
  };
  for (const Case& c : {Case{900, 1950, 0}, Case{1000, 2000, 0.190f}, Case{900, 1600, 0.501f}, Case{1000, 1500, 0.778f},
                        Case{1500, 2000, 1}, Case{2000, 1000, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Screen::SetResolution(c.w, c.h);
    // The scaler notices the new size during a frame, so one has to run before the match is read.
    Frames(k_Frame);
    EXPECT_NEAR(scaler->matchWidthOrHeight(), c.match, 0.002f);
  }
  // Only a change of size recomputes it.
  scaler->SetMatchWidthOrHeight(0.33f);
  // Six frames at an unchanged size must leave the value set by hand alone.
  Frames(0.1f);
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0.33f);
}

TEST_F(UiFitTest, TheSortingSwitchSetsTheNestedCanvasAsItsObjectComesAndGoes) {
  engine::GameObject* go = Make(R"({"name": "Popup", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "SetCanvasOverrideSorting", "m_Canvas": ".", "m_OnEnable": {"IsWork": true, "IsOverride": true},
       "m_OnDisable": {"IsWork": true, "IsOverride": false}}]})");
  auto* canvas = go->GetComponent<engine::canvas::Canvas>();
  // No frame has run yet: enabling during Instantiate has already applied the m_OnEnable setting.
  EXPECT_TRUE(canvas->overrideSorting());
  go->SetActive(false);
  EXPECT_FALSE(canvas->overrideSorting());
  go->SetActive(true);
  EXPECT_TRUE(canvas->overrideSorting());
}

}  // namespace fade_test
