// The HUD on the real runtime with the game's own HUD and flying-coin templates and tuning: the reward animation's
// arithmetic and its one completion, coins borrowed from the pool and given back, the counters and the texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "core/game_manager_base.h"
#include "core/storage_manager.h"
#include "game/managers/timer_to_battle_manager.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/hud/coin_group.h"
#include "ui/hud/formatted_text.h"
#include "ui/hud/hours_minutes_time.h"
#include "ui/hud/hud_manager.h"
#include "ui/hud/sprite_lerp_anim.h"
#include "ui/hud/timer_to_balls.h"
#include "ui/input_manager.h"
#include "ui/pool_manager.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::canvas::RectTransform;
using engine::canvas::Text;
using QB::Game::Managers::PoolManager;
using QB::Game::Managers::StorageManager;
using TovrinSDKSlim::ePoolType;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;
using namespace TovrinSDKSlim::UI;

// Builds a scene with a coin pool, the shipped HUD and a spawn point, then drives it by calling
// HUDManager, changing StorageManager or raising game events. An award travels from AnimateCoins
// through pooled coins that fly to the counter; each landing credits the storage, whose change
// event updates the text. The tests watch that event, the pool's two lists and the completion
// callback. The text and ring tests instantiate a single object of their own instead of the scene.
constexpr float k_Frame = 1.f / 60;

class HudTest : public ::testing::Test {
 protected:
  // The tests write coins and levels, so preferences live in memory. The screen has the same size
  // as the canvas's reference resolution, which makes the canvas scale 1 and keeps positions and
  // sizes easy to compare.
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(std::string(TEST_DATA_DIR) + "/../../../assets");
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(1080, 1920);
  }
  // The resolution and the asset cache outlive the runtime, so both are reset here after the
  // objects are gone.
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(540, 960);
  }

  // The pool with five coins made ahead, and the HUD in a 1080x1920 canvas beside a spawn point at its centre.
  HUDManager& Launch() {
    const char* scene = R"({ "name": "Scene", "children": [
      { "name": "PoolManager", "components": [ { "type": "PoolManager", "PoolItemsDefinition": {
          "CoinUI": { "Template": "templates/CoinUI.json", "InitialQuantity": 5 } } } ] },
      { "name": "UI", "components": [ { "type": "RectTransform" }, { "type": "Canvas" },
          { "type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [1080, 1920] } ],
        "children": [
          { "template": "templates/HUD.json" },
          { "name": "Spawn", "components": [ { "type": "RectTransform", "m_SizeDelta": [200, 200] } ] } ] } ] })";
    // One frame runs before the HUD is handed out, so that the components have started and the
    // canvas is laid out. Launch may be called again in the same test once DestroyAll has removed
    // the previous scene.
    m_Scene = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(scene), "scene.json"));
    rt.RunFrame(k_Frame);
    return *HUDManager::Instance();
  }
  RectTransform* Spawn() const {
    return m_Scene->transform().Find("UI/Spawn")->gameObject().GetComponent<RectTransform>();
  }
  Text* CounterText() const {
    return m_Scene->transform().Find("UI/HUD/Top Coins/Amount")->gameObject().GetComponent<Text>();
  }
  // Adds up frame times until they reach s, so it runs at least that long and can overshoot by a
  // frame. Use it for waits with some slack, not for exact frame counts.
  void Seconds(float s) {
    for (float t = 0; t < s; t += k_Frame) rt.RunFrame(k_Frame);
  }
  // Coins on loan from the pool. Together with Available it accounts for the pool's coins: a
  // borrowed one moves from one list to the other and back.
  static size_t Out() { return PoolManager::Instance()->ActiveObjects[ePoolType::CoinUI].List.size(); }
  static size_t Available() { return PoolManager::Instance()->AvailableObjects[ePoolType::CoinUI].List.size(); }
  // A reference into the current game config, so a test changes the tuning by assigning to it
  // before it calls AnimateCoins.
  static TovrinSDKSlim::CoinUIAnimData& Tuning() { return QB::Game::Data::GameConfig::Current().HUD.CoinUIAnimData; }

  engine::Runtime rt;
  GameObject* m_Scene = nullptr;
};

TEST_F(HudTest, AnAwardSplitsOverItsCoinsCreditsExactlyItsAmountAndCompletesOnce) {
  struct Case {
    int amount, amountCoins;
    std::vector<int> credits;  // per landing, in order
  };
  // The share of a coin is the amount divided by the coin count, rounded up to a whole number. For
  // 25 over 10 coins, 2.5 becomes 3: eight coins bring 24 and a ninth the last 1, so the tenth is
  // not needed. For 7 the share is 1, which makes seven coins.
  const std::vector<Case> cases = {
      {90, 10, std::vector<int>(10, 9)},
      {270, 10, std::vector<int>(10, 27)},
      {25, 10, {3, 3, 3, 3, 3, 3, 3, 3, 1}},
      {7, 10, std::vector<int>(7, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    HUDManager& hud = Launch();
    Tuning().AmountCoins = c.amountCoins;
    Tuning().DelayBetweenCoins = 0.1f;
    StorageManager* storage = StorageManager::Instance();
    // Set before the callback below is added, so this change is not recorded as a credit. It must
    // equal the starting value of last.
    storage->SetCoinsAmount(40);
    std::vector<int> credits;
    int last = 40;
    // The event passes the new total, so a credit is the difference from the previous one. From
    // 40, totals of 43 and 46 are recorded as 3 and 3. The counter's text must already be updated
    // when this callback runs.
    uint64_t token = StorageManager::OnCoinsAmountChanged.AddCallback([&](int v) {
      credits.push_back(v - last);
      last = v;
      EXPECT_EQ(CounterText()->text(), std::to_string(v)) << "the counter shows the running total";
    });
    int completions = 0;
    size_t mostOut = 0;
    // Compares the landings recorded so far at the moment of completion, so the last credit has to
    // be stored before the award reports that it is done.
    hud.AnimateCoins(c.amount, Spawn(), [&] {
      ++completions;
      EXPECT_EQ(credits.size(), c.credits.size()) << "only once the last coin is in";
    });
    RectTransform* target = hud.TopCoins()->CoinTarget();
    // Stops at the completion, or after 300 frames (5 s) so that an award that never completes
    // fails the test instead of hanging it.
    for (int i = 0; i < 300 && completions == 0; ++i) {
      rt.RunFrame(k_Frame);
      mostOut = std::max(mostOut, Out());
      // Before the first launch there may be no coin to look at, hence the null check. An inactive
      // coin is not in flight, so its parent is not checked.
      if (CoinLerpAnim* coin = hud.DummyCoinLerpAnim(); coin && coin->gameObject().activeSelf()) {
        EXPECT_EQ(coin->transform().parent(), &target->transform()) << "flies under the target";
      }
    }
    // Time for a second completion or a surplus credit to show up, if there were one.
    Seconds(2);
    // The event is static while the callback refers to locals of this iteration, so it must be
    // removed before they go out of scope.
    StorageManager::OnCoinsAmountChanged.RemoveToken(token);

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(credits, c.credits);
    EXPECT_EQ(storage->CoinsAmount(), 40 + c.amount);
    EXPECT_EQ(CounterText()->text(), std::to_string(40 + c.amount));
    EXPECT_GT(mostOut, 1u) << "the coins fly one after another, several at once";
    EXPECT_EQ(Out(), 0u) << "every coin went back";
    // Five coins are made ahead. A peak of 3 in flight leaves 5 in the pool, while a peak of 7
    // means two more were made and leaves 7.
    EXPECT_EQ(Available(), std::max<size_t>(5, mostOut)) << "the pool grew only when it ran dry";
    // The next case launches a scene of its own, so this one and its singletons have to go first.
    rt.DestroyAll();
  }
}

TEST_F(HudTest, NoCoinsNoCompletionAndAResetMidFlightReturnsTheCoinsWithoutLanding) {
  HUDManager& hud = Launch();
  int completions = 0;
  // An award of nothing borrows no coin and does not report completion either, so a caller must
  // not wait for the callback when the amount can be 0.
  hud.AnimateCoins(0, Spawn(), [&] { ++completions; });
  Seconds(2);
  EXPECT_EQ(Available(), 5u);

  StorageManager::Instance()->SetCoinsAmount(0);
  hud.AnimateCoins(90, Spawn(), [&] { ++completions; });
  // Long enough for some of the ten coins to be in the air, but not for all of them to have
  // launched.
  Seconds(0.2f);
  size_t flying = Out();
  ASSERT_GT(flying, 0u);
  // The reset acts within the event: the coins in flight are back before another frame runs.
  GameManagerBase::OnGameReset.Raise();
  EXPECT_EQ(Out(), 0u);
  Seconds(2);
  // The coins still to launch fly and land as usual; the award as a whole never completes.
  EXPECT_EQ(StorageManager::Instance()->CoinsAmount(), 9 * int(10 - flying)) << "returned coins never land";
  EXPECT_EQ(completions, 0);
}

TEST_F(HudTest, ASpriteHomesOntoTheTargetsPositionAndScaledSize) {
  Launch();
  GameObject* target =
      engine::canvas::CreateRectObject("Target", &m_Scene->transform().Find("UI")->gameObject().transform());
  auto* targetRect = target->GetComponent<RectTransform>();
  // Anchored to the bottom right corner, away from the centred spawn point, and scaled unevenly. A
  // mix-up of anchored and world positions, or of the two axes, would therefore show.
  targetRect->SetAnchors({1, 0}, {1, 0});
  targetRect->SetAnchoredPosition({-150, 220});
  targetRect->SetSizeDelta({60, 40});
  target->transform().SetLocalScale({2, 1.5f, 1});
  GameObject* coin = PoolManager::Instance()->Dequeue(ePoolType::CoinUI);
  // The coin flies as a child of its target, as the coins of a real award do.
  coin->transform().SetParent(&target->transform());
  auto* sprite = coin->GetComponent<CoinLerpAnim>();

  int landed = 0;
  // The qualified name calls the SpriteLerpAnim version of Animate, although the pointer is to a
  // CoinLerpAnim. This tests the flight alone, without an award around it.
  sprite->SpriteLerpAnim::Animate(
      Spawn(), targetRect, TovrinSDKSlim::TweenData(0, 0.3f, engine::tween::Ease::Linear, 0), [&](SpriteLerpAnim* s) {
        ++landed;
        Vector3 at = s->transform().position(), want = target->transform().position();
        EXPECT_NEAR(at.x, want.x, 1e-3f);
        EXPECT_NEAR(at.y, want.y, 1e-3f);
        // The target's size times its scale: 60 x 2 = 120 wide and 40 x 1.5 = 60 high.
        EXPECT_NEAR(s->Rect()->sizeDelta().x, 120, 1e-3f);
        EXPECT_NEAR(s->Rect()->sizeDelta().y, 60, 1e-3f);
      });
  Vector3 start = coin->transform().position(), spawn = Spawn()->transform().position();
  EXPECT_NEAR(start.x, spawn.x, 1e-3f) << "starts on the spawn point";
  EXPECT_NEAR(start.y, spawn.y, 1e-3f);
  Seconds(0.5f);
  EXPECT_EQ(landed, 1);
  // Read again some frames after landing, because a layout pass could still move a rect whose
  // anchors do not agree with its position.
  Vector3 settled = coin->transform().position(), want = target->transform().position();
  EXPECT_NEAR(settled.x, want.x, 1e-3f) << "the layout keeps it there";
  EXPECT_NEAR(settled.y, want.y, 1e-3f);
}

TEST_F(HudTest, TheCounterFollowsTheStoredCoinsAndPopsAndTheLevelLabelTheStoredLevel) {
  HUDManager& hud = Launch();
  engine::Transform* icon = &hud.TopCoins()->CoinTarget()->transform();
  Text* level = m_Scene->transform().Find("UI/HUD/Level ID")->gameObject().GetComponent<Text>();
  EXPECT_EQ(level->text(), "Level " + std::to_string(StorageManager::Instance()->CurrentLevel()));

  StorageManager::Instance()->SetCoinsAmount(1234);
  // The text changes within the storage event, without a frame. The pop is an animation, so it
  // needs the frames that follow.
  EXPECT_EQ(CounterText()->text(), "1234");
  rt.RunFrame(k_Frame);
  rt.RunFrame(k_Frame);
  EXPECT_GT(icon->localScale().x, 1.f) << "pops on a change";
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(icon->localScale().x, 1.f) << "and settles back";

  // Each of the two reset events gets a level number of its own, 17 and then 18, so a label that
  // ignored either event would show the old number.
  StorageManager::Instance()->SetCurrentLevel(17);
  GameManagerBase::OnLevelReset.Raise();
  EXPECT_EQ(level->text(), "Level 17");
  StorageManager::Instance()->SetCurrentLevel(18);
  GameManagerBase::OnGameReset.Raise();
  EXPECT_EQ(level->text(), "Level 18");
}

TEST_F(HudTest, ThePressCatcherHandsPressAndReleaseToTheInputManager) {
  Launch();
  TovrinSDKSlim::InputManager* input = TovrinSDKSlim::InputManager::Instance();
  // Nothing calls the input manager directly here: the press has to reach it through the HUD's own
  // press catcher. The release comes at another point and must still end the press.
  engine::canvas::Input::InjectPointerDown({300, 900});
  rt.RunFrame(k_Frame);
  EXPECT_TRUE(input->IsInputDown());
  engine::canvas::Input::InjectPointerUp({500, 900});
  rt.RunFrame(k_Frame);
  EXPECT_FALSE(input->IsInputDown());
}

// Texts whose pattern is typed into the scene's text.
class HudTextTest : public HudTest {
 protected:
  // Text and fields are pasted into the JSON unescaped, so they must already be valid there, and
  // fields has to start with a comma. The type string and T must name the same component.
  template <class T>
  T* Make(const std::string& type, const std::string& text, const std::string& fields = "") {
    std::string json = R"({ "name": "T", "components": [ { "type": "RectTransform" }, { "type": "Text", "m_Text": ")" +
                       text + R"(" }, { "type": ")" + type + R"(" )" + fields + "} ] }";
    GameObject* go = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "text.json"));
    return go->GetComponent<T>();
  }
};

TEST_F(HudTextTest, AFormattedTextKeepsItsPatternAcrossUpdates) {
  // Doubled braces stand for literal ones, and D3 pads a number to three digits, so 7 becomes 007.
  auto* text = Make<FormattedText>("FormattedText", "Reward: {0} coins, {{x{1:D3}}}");
  text->SetFormatText(int64_t(120), int64_t(7));
  EXPECT_EQ(text->Text()->text(), "Reward: 120 coins, {x007}");
  // Had the first update overwritten the pattern, there would be no {0} left to fill. With one
  // value given, item 1 stays as written while the doubled braces around it still become single
  // ones.
  text->SetFormatText(int64_t(5));
  EXPECT_EQ(text->Text()->text(), "Reward: 5 coins, {x{1:D3}}") << "the pattern stays; an item without a value stays";
}

TEST_F(HudTextTest, ADurationShowsItsLargestUnits) {
  struct Case {
    int seconds;
    bool letters;
    const char* shown;
  };
  // 3725 s is 1 h 2 min 5 s and loses its seconds. 600 s still shows seconds but 660 s does not.
  // 25 hours shows as 01h, because whole days are dropped. Hours are padded to two digits, whereas
  // leading minutes are not: 545 s gives 9m:05s.
  for (const Case& c : {Case{3725, true, "01h:02m"}, Case{660, true, "11m"}, Case{600, true, "10m:00s"},
                        Case{545, true, "9m:05s"}, Case{59, true, "59s"}, Case{25 * 3600, true, "01h:00m"},
                        Case{3725, false, "01:02"}, Case{545, false, "9:05"}, Case{7, false, "7"}}) {
    SCOPED_TRACE(c.seconds);
    auto* time = Make<HoursMinutesTime>("HoursMinutesTime", "Ends in {0}", c.letters ? "" : R"(, "m_UseText": false)");
    // False shows the bare duration and true puts it into the typed pattern. The bare form comes
    // first, so the second check also proves that the pattern survived being replaced on screen.
    time->SetSeconds(c.seconds, false);
    EXPECT_EQ(time->GetComponent<Text>()->text(), c.shown);
    time->SetSeconds(c.seconds, true);
    EXPECT_EQ(time->GetComponent<Text>()->text(), std::string("Ends in ") + c.shown);
  }
}

TEST_F(HudTest, TheCountdownRingIsFullWhenShownAndEmptiesWithTheProgression) {
  const char* json = R"({ "name": "Ring", "components": [ { "type": "RectTransform" },
      { "type": "Image", "m_Type": "Filled", "m_FillMethod": "Radial360", "m_FillAmount": 0.2 },
      { "type": "TimerToBalls", "m_Progression": "." } ] })";
  GameObject* go = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "ring.json"));
  auto* image = go->GetComponent<engine::canvas::Image>();
  // The template says 0.2, so a full ring shows that the component set it when it was enabled.
  EXPECT_FLOAT_EQ(image->fillAmount(), 1);
  QB::Game::Managers::TimerToBattleManager::OnProgressionUpdated.Raise(0.25f);
  // The ring shows what is left: 1 - 0.25 = 0.75. If the hidden ring still listened, the later 0.5
  // would change it to 0.5.
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f);
  go->SetActive(false);
  QB::Game::Managers::TimerToBattleManager::OnProgressionUpdated.Raise(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f) << "hidden, it no longer listens";
}

}  // namespace
