// The game screens from the game's own Screens template, with the real game manager, storage, sound manager, HUD,
// coin pool and ads manager (on the tests' own network), driven by pointer events on a 1080x1920 canvas: start, reward and advance, revive and its decline,
// restart, the settings switches, the gameplay tips and the consent screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ads/test_network.h"
#include "ads/ads_manager.h"
#include "core/game_config.h"
#include "core/game_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_base.h"
#include "platform/audio/audio_system.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/buttons/extended_button.h"
#include "ui/buttons/reward_video_ads.h"
#include "ui/buttons/toggle_button.h"
#include "ui/menu_manager_base.h"
#include "ui/screens/screen_gameplay.h"
#include "ui/screens/screen_gdpr.h"
#include "ui/screens/screen_level_completed.h"
#include "ui/screens/screen_level_failed.h"
#include "ui/screens/screen_level_failedwith_revive.h"
#include "ui/sound_manager.h"

namespace screens_test {

using engine::GameObject;
using engine::Vector2;
using QB::Game::Characters::CharacterBase;
using QB::Game::Data::GameConfig;
using QB::Game::Managers::GameManager;
using QB::Game::Managers::SoundManager;
using QB::Game::Managers::StorageManager;
using QB::Game::Objects::BallBase;
using QB::Game::UI::Screen_GDPR;
using QB::Game::UI::Screen_LevelCompleted;
using QB::Game::UI::Screen_LevelFailed;
using QB::Game::UI::Screen_LevelFailedwithRevive;
using ads_test::TestNetwork;
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::eRewardVideoCallResult;
using TovrinSDKSlim::GameManagerV1::eGameState;
using TovrinSDKSlim::MenuManagerV1::MenuManagerBase;
using TovrinSDKSlim::UI::RewardVideoAds;
using Names = std::vector<std::string>;
namespace Input = engine::canvas::Input;

constexpr float k_Frame = 1.f / 60;
// Each serves two ends: it is the name the menu manager keeps in OpenedScreens, and the name of
// the screen's object under UI/Screens.
const std::string W = "Screen_Welcome", G = "Screen_Gameplay", C = "Screen_LevelCompleted",
                  R = "Screen_LevelFailedwithRevive", F = "Screen_LevelFailed";

// The real ads manager on a network of the tests' own: a video becomes available when the test says (the manager's
// poll tells the buttons within its 2 s), and a shown one ends when the test says.
TestNetwork& Network() {
  // Looked up on each call and never kept, because Launch may have replaced the scene and its
  // network since the last one.
  auto* ads = QB::Game::Managers::Managers::Instance()->Ads.Get();
  return *ads->GetComponentInChildren<TestNetwork>(true);
}
void CloseVideo(bool i_Watched) { Network().PlayRewardVideo(i_Watched); }

// Stands in for a real character where only its type matters. Tests add it from code, so scene
// data never has to name it.
class TestCharacter : public CharacterBase {
 public:
  eType Kind = eType::Crowd;
  eType TypeCharacter() const override { return Kind; }
};

// References such as "Storage" on the Managers node name its own children. A
// RemoteConfigTimeoutSeconds of 0 lets the ads network start without a wait for remote settings.
// The canvas is scaled to 1080x1920, the size SetUp gives the screen.
constexpr const char* k_Scene = R"({ "name": "Scene", "children": [
  { "name": "Managers", "components": [ { "type": "Managers", "SplashScreen": "SplashScreen", "Ads": "Ads",
      "Analytics": "Analytics", "RemoteSettings": "RemoteSettings", "Storage": "Storage",
      "GameManager": "GameManager", "HapticManager": "HapticManager", "InteractionManager": "InteractionManager" } ],
    "children": [
      { "name": "SplashScreen", "components": [ { "type": "SplashScreenManager" } ] },
      { "name": "Storage", "components": [ { "type": "StorageManager", "DefaultStartlevel": 1 } ] },
      { "name": "Analytics", "components": [ { "type": "AnalyticsManager" } ] },
      { "name": "Ads", "components": [ { "type": "AdsManager", "RemoteConfigTimeoutSeconds": 0,
          "IMediationNetwork": "Network" } ],
        "children": [ { "name": "Network", "components": [ { "type": "TestNetwork" } ] } ] },
      { "name": "RemoteSettings", "components": [ { "type": "RemoteSettingsManager" } ] },
      { "name": "GameManager", "components": [ { "type": "GameManager" } ] },
      { "name": "HapticManager", "components": [ { "type": "HapticManager" } ] },
      { "name": "InteractionManager", "components": [ { "type": "InteractionManager" } ] } ] },
  { "name": "MenuManager", "components": [ { "type": "MenuManager" } ] },
  { "name": "SoundManager", "template": "audio/SoundManager.json" },
  { "name": "PoolManager", "components": [ { "type": "PoolManager", "PoolItemsDefinition": {
      "CoinUI": { "Template": "templates/CoinUI.json", "InitialQuantity": 10 } } } ] },
  { "name": "UI", "components": [ { "type": "RectTransform" }, { "type": "Canvas" },
      { "type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [1080, 1920] } ],
    "children": [ { "template": "templates/HUD.json" }, { "template": "templates/Screens.json" } ] } ] })";

// SetUp only prepares the environment and each test calls Launch itself, so a test can store
// preferences before the managers wake and read them.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Assets::SetRoot(std::string(TEST_DATA_DIR) + "/../../../assets");
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(1080, 1920);
  }
  void TearDown() override {
    rt.DestroyAll();
    // The tip test stops time. Putting the scale back here holds even when that test ends early on
    // a failed assertion.
    engine::Time::SetTimeScale(1);
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(540, 960);
  }

  void Launch() {
    // Tests that loop over cases launch several times, and the old managers must be gone before
    // new ones take over as instances. PlayerPrefs are not cleared, so a test has to set or read
    // again any stored value it depends on.
    if (m_Scene) rt.DestroyAll();
    m_Scene = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Scene), "screens.json"));
    Frames(k_Frame);
  }
  static GameManager& Game() { return *GameManager::Instance(); }
  static StorageManager& Storage() { return *StorageManager::Instance(); }
  // Returned by reference, so what a test assigns changes the configuration the screens themselves
  // read.
  static auto& Menus() { return GameConfig::Current().Menus; }
  static Names Open() { return MenuManagerBase::Instance()->OpenedScreens; }
  static bool IsOpen(const std::string& i_Name) { return MenuManagerBase::Instance()->IsScreenOpened(i_Name); }

  void Frames(float i_Seconds) {
    // The small margin absorbs float rounding, so a wait does not gain a frame. Frames(k_Frame)
    // runs one: at t = 0 the loop goes on, and at t = 1/60 it stops.
    for (float t = 0; t < i_Seconds - 1e-4f; t += k_Frame) rt.RunFrame(k_Frame);
  }
  GameObject& Object(const std::string& i_Path) {
    engine::Transform* t = m_Scene->transform().Find("UI/Screens/" + i_Path);
    EXPECT_NE(t, nullptr) << i_Path;
    return t->gameObject();
  }
  template <class T>
  T& Get(const std::string& i_Path) {
    return *Object(i_Path).GetComponent<T>();
  }
  Vector2 At(const std::string& i_Path) {
    engine::Vector3 p = Object(i_Path).transform().position();
    return {p.x, p.y};
  }
  void Tap(const std::string& i_Path) {
    // The point is read once, so the release lands where the press did even if the button moves or
    // its screen closes in between.
    Vector2 p = At(i_Path);
    Input::InjectPointerDown(p);
    Frames(k_Frame);
    Input::InjectPointerUp(p);
    Frames(k_Frame);
  }
  // Leaves the pointer down; the caller must inject the release itself.
  void Press(const std::string& i_Path) {
    Input::InjectPointerDown(At(i_Path));
    Frames(k_Frame);
  }
  // Plays a level into the completed screen.
  void WinLevel() {
    Game().StartGame();
    Frames(k_Frame);
    Game().LevelCompleted();
    // The completed screen opens only after a configured delay, and the extra 0.1 s keeps the
    // check clear of its edge.
    Frames(Menus().DelayToShowLevelComplete + 0.1f);
    ASSERT_TRUE(IsOpen(C));
  }
  // Plays a level into the revive offer.
  void FailWithContinue() {
    Game().StartGame();
    Frames(k_Frame);
    // The argument picks the outcome: false leads to the revive offer, while true, used by the
    // restart tests, goes straight to the failed screen.
    Game().GameOver(false);
    Frames(k_Frame);
    ASSERT_TRUE(IsOpen(R));
  }

  engine::Runtime rt;
  GameObject* m_Scene = nullptr;
};

TEST_F(ScreensTest, WelcomeStartsOnThePressAndOffersSettingsOrVibrationAsConfigured) {
  for (bool useSettings : {false, true}) {
    SCOPED_TRACE(useSettings);
    Launch();
    // Set after Launch on purpose: the welcome screen is already open, so the change shows only
    // once ResetGame has run.
    Menus().UseScreenSettings = useSettings;
    Game().ResetGame();  // the reset applies the choice
    Frames(k_Frame);
    EXPECT_EQ(Object("Screen_Welcome/SettingsButton").activeSelf(), useSettings);
    EXPECT_EQ(Object("Screen_Welcome/VibrationButton").activeSelf(), !useSettings);
    EXPECT_EQ(Get<engine::canvas::Text>("Screen_Welcome/Tap To Start/Label").text(), "Tap To Start");

    Press("Screen_Welcome/Tap To Start");
    EXPECT_EQ(Game().GameState, eGameState::Playing) << "taken on the press, before any release";
    EXPECT_EQ(Open(), Names{G}) << "the welcome screen closed itself on the level's start";
    EXPECT_FALSE(Object("Screen_Welcome").activeSelf());
    // Lets go of the pointer so the next pass starts with it up. The position can still be read
    // although the welcome screen is inactive by now.
    Input::InjectPointerUp(At("Screen_Welcome/Tap To Start"));
    Frames(k_Frame);
  }
}

TEST_F(ScreensTest, CompletedScreenCreditsTheRewardThenAdvancesTheLevelAndResets) {
  enum class Take { NoThanks, Video };
  struct Case {
    Take take;
    int coins;
  };
  // The base reward is 90 and the video triples it to 270. From a balance of 10 the totals are 100
  // and 280.
  for (const Case& c : {Case{Take::NoThanks, 90}, Case{Take::Video, 270}}) {
    SCOPED_TRACE(c.coins);
    Launch();
    Storage().SetCoinsAmount(10);
    // Read again in each case, because the case before has already moved the stored level on.
    int level = Storage().CurrentLevel();
    WinLevel();
    EXPECT_EQ(Get<engine::canvas::Text>("Screen_LevelCompleted/Coin Group/Amount").text(), "90");
    auto& noThanks = Get<engine::canvas::Button>("Screen_LevelCompleted/No Thanks Button");
    auto& claim = Get<engine::canvas::Button>("Screen_LevelCompleted/Claim RV Button");
    EXPECT_FALSE(noThanks.interactable()) << "fades in later";
    EXPECT_FALSE(claim.interactable()) << "no video loaded";
    // The first showing of a fresh scene, when the buttons wake after their screen.
    EXPECT_FLOAT_EQ(Get<engine::canvas::CanvasGroup>("Screen_LevelCompleted/No Thanks Button").alpha(), 0)
        << "hidden until it fades in";
    EXPECT_LT(Get<engine::canvas::Text>("Screen_LevelCompleted/Claim RV Button/Label").color().a, 1)
        << "the disabled look";

    if (c.take == Take::NoThanks) {
      // The button ignores taps until it has faded in, so the tap has to wait for the configured
      // time.
      Frames(Menus().TimeToShowNoThanks + 0.1f);
      Tap("Screen_LevelCompleted/No Thanks Button");
    } else {
      ASSERT_TRUE(AdsManagerBase::Existing()->IsInit) << "the network started on the timeout";
      // Setting the flag tells the button nothing by itself. It hears of the video at the ads
      // manager's next poll, hence the wait of a full period and a little more.
      Network().RewardVideoAvailable = true;
      Frames(AdsManagerBase::k_RVAvailbilityCounterCheckerTimer + 0.1f);
      ASSERT_TRUE(claim.interactable()) << "a video became available";
      Tap("Screen_LevelCompleted/Claim RV Button");
      EXPECT_FALSE(noThanks.interactable()) << "nothing else while the video plays";
      Frames(1);
      EXPECT_EQ(Storage().CoinsAmount(), 10) << "nothing before the video closes";
      CloseVideo(true);
    }
    EXPECT_FALSE(noThanks.interactable()) << "nothing more can be taken while the coins fly";
    int landedFrame = -1;
    // Steps frame by frame and stops on the one that brings the balance to its total, so the waits
    // below are counted from the last coin. The 600 frames cap it at ten seconds.
    for (int i = 0; i < 600 && Storage().CoinsAmount() < 10 + c.coins; ++i) {
      rt.RunFrame(k_Frame);
      landedFrame = i;
    }
    ASSERT_EQ(Storage().CoinsAmount(), 10 + c.coins);
    // The counter stays at -1 if the loop never runs, so this shows that the coins took time to
    // arrive and were not credited on the tap.
    ASSERT_GE(landedFrame, 0);
    // 0.4 s and then 0.2 s more fall on either side of the half second between the last coin and
    // the next level.
    Frames(0.4f);
    EXPECT_EQ(Storage().CurrentLevel(), level) << "waits half a second after the last coin";
    Frames(0.2f);
    EXPECT_EQ(Storage().CurrentLevel(), level + 1);
    EXPECT_EQ(Game().GameState, eGameState::Idle);
    EXPECT_EQ(Open(), Names{W});
    // Time for a second advance or a late coin to show itself, if something were still running.
    Frames(2);
    EXPECT_EQ(Storage().CurrentLevel(), level + 1) << "advanced once";
    EXPECT_EQ(Storage().CoinsAmount(), 10 + c.coins);
  }
}

TEST_F(ScreensTest, AVideoClosedWithoutRewardHandsTheCompletedScreenBack) {
  Launch();
  int level = Storage().CurrentLevel();
  WinLevel();
  auto& screen = Get<Screen_LevelCompleted>("Screen_LevelCompleted");
  // Waits until the button can be tapped, so that its going off and on again below is due to the
  // two callbacks.
  Frames(Menus().TimeToShowNoThanks + 0.1f);
  // Success here means that the video was started, not that it was watched. It locks the screen,
  // and OnRewardVideoFail unlocks it with no reward given.
  screen.OnRewardVideoCallResult(eRewardVideoCallResult::Success);
  EXPECT_FALSE(Get<engine::canvas::Button>("Screen_LevelCompleted/No Thanks Button").interactable());
  screen.OnRewardVideoFail();
  EXPECT_TRUE(Get<engine::canvas::Button>("Screen_LevelCompleted/No Thanks Button").interactable());
  Frames(2);
  EXPECT_EQ(Storage().CurrentLevel(), level);
  EXPECT_TRUE(IsOpen(C));
  Tap("Screen_LevelCompleted/No Thanks Button");
  // Covers the flight of the coins and the half second after the last of them.
  Frames(3);
  EXPECT_EQ(Storage().CurrentLevel(), level + 1) << "the base reward still works";
}

TEST_F(ScreensTest, DecliningOrLettingTheReviveRunOutEndsTheLevelAsConfigured) {
  enum class How { NoThanks, RunOut };
  struct Case {
    How how;
    bool failedScreenAfter;
    eGameState state;
    Names screens;
  };
  // How the offer ends makes no difference; the setting alone decides between the welcome screen
  // with the game idle and the failed screen with the game over.
  const Case cases[] = {
      {How::NoThanks, false, eGameState::Idle, {W}},
      {How::RunOut, false, eGameState::Idle, {W}},
      {How::NoThanks, true, eGameState::GameOver, {F}},
      {How::RunOut, true, eGameState::GameOver, {F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.how) << " " << c.failedScreenAfter);
    Launch();
    Menus().OpenLevelFailedScreenAfterReviveScreen = c.failedScreenAfter;
    FailWithContinue();
    auto& screen = Get<Screen_LevelFailedwithRevive>("Screen_LevelFailedwithRevive");
    // A frame has already passed since the offer opened, so the share is a little under 1.
    EXPECT_NEAR(screen.RemainingShare(), 1, 0.01f);
    Frames(Menus().TimeToAllowRevive / 2);
    EXPECT_NEAR(screen.RemainingShare(), 0.5f, 0.02f);
    EXPECT_NEAR(Get<engine::canvas::Image>("Screen_LevelFailedwithRevive/RV Circle").fillAmount(), 0.5f, 0.02f);
    // Half the time is already gone. Running out takes the other half and a bit more, while
    // declining ends the offer at once.
    if (c.how == How::NoThanks)
      Tap("Screen_LevelFailedwithRevive/No Thanks Button");
    else
      Frames(Menus().TimeToAllowRevive / 2 + 0.1f);
    EXPECT_EQ(Game().GameState, c.state);
    EXPECT_EQ(Open(), c.screens);
    EXPECT_FALSE(Object("Screen_LevelFailedwithRevive").activeSelf());
  }
}

TEST_F(ScreensTest, AWatchedVideoRevivesAndAFailedOneResumesTheCountdown) {
  Launch();
  FailWithContinue();
  auto& screen = Get<Screen_LevelFailedwithRevive>("Screen_LevelFailedwithRevive");
  // Uses up part of the countdown first, which lets the later check tell a resumed count from a
  // restarted one.
  Frames(2);
  screen.OnRewardVideoCallResult(eRewardVideoCallResult::RewardVideoIsNotAvailable);
  EXPECT_TRUE(screen.IsCountingDown()) << "a refused video changes nothing";
  screen.OnRewardVideoCallResult(eRewardVideoCallResult::Success);
  float held = screen.RemainingShare();
  // As long as the whole offer lasts: had the count kept running, the screen would have closed by
  // now.
  Frames(Menus().TimeToAllowRevive);
  EXPECT_FLOAT_EQ(screen.RemainingShare(), held) << "the offer waits while the video plays";
  EXPECT_TRUE(IsOpen(R));
  screen.OnRewardVideoFail();
  EXPECT_TRUE(Get<engine::canvas::Button>("Screen_LevelFailedwithRevive/No Thanks Button").interactable());
  Frames(1);
  // Two seconds were gone before the video and one has passed since. A count begun anew would
  // stand above the held share, so being below it shows that it went on from there.
  EXPECT_LT(screen.RemainingShare(), held);

  screen.OnRewardVideoCallResult(eRewardVideoCallResult::Success);
  screen.OnRewardVideoSuccess();
  Frames(k_Frame);
  EXPECT_EQ(Game().GameState, eGameState::Playing);
  // The revive counts as one continue, and the level goes on instead of starting over.
  EXPECT_EQ(Game().CurrContinueAmount, 1);
  EXPECT_TRUE(Open().empty()) << "a continue opens no screen";
  Frames(Menus().TimeToAllowRevive);
  EXPECT_EQ(Game().GameState, eGameState::Playing) << "the countdown died with the screen";
}

TEST_F(ScreensTest, TapToRestartResetsTheGameToTheSameLevel) {
  Launch();
  int level = Storage().CurrentLevel();
  Game().StartGame();
  Frames(k_Frame);
  // The flag skips the revive offer, so the failed screen is the only one open.
  Game().GameOver(true);
  Frames(1);  // the overlay's elements play their hide animations
  ASSERT_EQ(Open(), Names{F});
  EXPECT_EQ(Get<engine::canvas::Text>("Screen_LevelFailed/Tap To Restart/Label").text(), "Tap To Restart");
  Tap("Screen_LevelFailed/Tap To Restart");
  EXPECT_EQ(Game().GameState, eGameState::Idle);
  EXPECT_EQ(Open(), Names{W});
  EXPECT_EQ(Storage().CurrentLevel(), level);
}

TEST_F(ScreensTest, SettingsSwitchesShowAndStoreTheMusicEffectsAndVibrationChoices) {
  // Stored before Launch, so the sound manager and the switch both start from it. The key says
  // "muted", so a 1 has to show the music switch as off.
  engine::prefs::PlayerPrefs::SetInt("IsMusicMuted", 1);
  Launch();
  Menus().UseScreenSettings = true;
  Game().ResetGame();
  Frames(k_Frame);
  auto& audio = engine::audio::AudioSystem::Current();
  // Forgets the sounds played so far, so that the count below covers this tap alone.
  audio.ClearPlayed();
  Tap("Screen_Welcome/SettingsButton/Button");  // the gear on the welcome screen
  ASSERT_EQ(audio.Played().size(), 1u) << "one click";
  EXPECT_EQ(audio.Played()[0].clip, "audio/UIClick.json");
  ASSERT_TRUE(IsOpen("Screen_Settings"));
  EXPECT_EQ(Game().GameState, eGameState::Idle) << "the tap went to the gear, not to Tap To Start";
  struct Case {
    const char* name;
    bool initiallyOn;
    const char* key;
    int storedAfterTap;  // the key's value once the switch is flipped
  };
  // The keys run in opposite senses. Turning music on stores 0 under IsMusicMuted and turning
  // effects off stores 1 under IsSFXMuted, but turning vibration off stores 0 under IsVibrationOn.
  const Case cases[] = {
      {"Music", false, "IsMusicMuted", 0},
      {"SFX", true, "IsSFXMuted", 1},
      {"Vibration", true, "IsVibrationOn", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string("Screen_Settings/Panel/") + c.name;
    auto& toggle = Get<TovrinSDKSlim::UI::ToggleButton>(path);
    EXPECT_EQ(Get<engine::canvas::Text>(path + "/Title").text(), c.name);
    EXPECT_EQ(toggle.IsOn(), c.initiallyOn);
    Tap(path + "/Switch");
    EXPECT_EQ(toggle.IsOn(), !c.initiallyOn);
    // The default of -1 is a value no switch stores, so a missing key fails the check.
    EXPECT_EQ(engine::prefs::PlayerPrefs::GetInt(c.key, -1), c.storedAfterTap);
  }
  SoundManager& sound = *SoundManager::Instance();
  EXPECT_FALSE(sound.MusicSource->mute());
  // A single effects switch mutes both the game and the interface source.
  EXPECT_TRUE(sound.SFXGameAudioSource->mute());
  EXPECT_TRUE(sound.SFXUIAudioSource->mute());
  EXPECT_FALSE(Storage().IsVibrationOn());

  Tap("Screen_Settings/Panel/CloseButton");
  EXPECT_FALSE(IsOpen("Screen_Settings"));
  // Opened again through the menu manager to check that the switch still shows the choice made
  // before the screen closed.
  MenuManagerBase::Instance()->OpenMenuScreen("Screen_Settings");
  Frames(k_Frame);
  EXPECT_TRUE(Get<TovrinSDKSlim::UI::ToggleButton>("Screen_Settings/Panel/Music").IsOn()) << "keeps its position";
}

TEST_F(ScreensTest, ThePlayersBallShowsTheDragTipOnEarlyLevelsAndTheFightTipLater) {
  struct Case {
    int level;
    CharacterBase::eType who;
    bool drag, fight;
  };
  // Levels 3 and 4 sit on either side of the change from the drag tip to the fight tip. The
  // enemy's ball on level 2, where the player's would bring the drag tip, shows neither.
  const Case cases[] = {
      {1, CharacterBase::eType::Player, true, false},
      {3, CharacterBase::eType::Player, true, false},
      {4, CharacterBase::eType::Player, false, true},
      {2, CharacterBase::eType::Enemy, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Launch();
    // The level goes into storage before the game starts.
    Storage().SetCurrentLevel(c.level);
    Game().StartGame();
    Frames(k_Frame);
    ASSERT_TRUE(IsOpen(G));
    auto* character = GameObject::Create("Character")->AddComponent<TestCharacter>();
    // The kind has to be set before the ball's Init, because that call is what brings up the tip.
    character->Kind = c.who;
    GameObject::Create("Ball")->AddComponent<BallBase>()->Init(character);
    Frames(k_Frame);
    EXPECT_EQ(Object("Screen_Gameplay/Ball Tutorial").activeSelf(), c.drag);
    EXPECT_EQ(Object("Screen_Gameplay/Ball Fight").activeSelf(), c.fight);
  }
}

TEST_F(ScreensTest, ATipLeavesInRealTimeAndReopeningTheOverlayDropsIt) {
  Launch();
  Game().StartGame();
  Frames(k_Frame);
  auto* character = GameObject::Create("Character")->AddComponent<TestCharacter>();
  character->Kind = CharacterBase::eType::Player;
  auto* ball = GameObject::Create("Ball")->AddComponent<BallBase>();
  ball->Init(character);
  // With the scale at 0, game time stands still while the frames go on, so only a timer running on
  // real time can hide the tip.
  engine::Time::SetTimeScale(0);
  // 4.5 s and then 1.5 s more fall on either side of the tip's five seconds.
  Frames(4.5f);
  EXPECT_TRUE(Object("Screen_Gameplay/Ball Tutorial").activeSelf());
  Frames(1.5f);
  EXPECT_FALSE(Object("Screen_Gameplay/Ball Tutorial").activeSelf()) << "hidden after five real seconds";
  engine::Time::SetTimeScale(1);

  // Announces the same ball again, which brings the tip back without making a second one.
  BallBase::OnInited.Raise(ball);
  Frames(k_Frame);
  ASSERT_TRUE(Object("Screen_Gameplay/Ball Tutorial").activeSelf());
  auto& menu = *MenuManagerBase::Instance();
  menu.CloseMenuScreen(G);
  // Gives the overlay time to close yet stays far below five seconds, so the tip's own timer
  // cannot be what hides it.
  Frames(1);
  menu.OpenMenuScreen(G);
  Frames(k_Frame);
  EXPECT_FALSE(Object("Screen_Gameplay/Ball Tutorial").activeSelf()) << "hidden at once";
  // Opening the overlay also puts its other parts back to their start: the timer to the balls is
  // shown and the call to battle is not.
  EXPECT_TRUE(Object("Screen_Gameplay/Timer To Balls").activeSelf());
  EXPECT_FALSE(Object("Screen_Gameplay/Prepare To Battle").activeSelf());
}

// A screen switched off takes away its own handlers on its buttons, never another listener's; switched on again it
// hears a tap once.
TEST_F(ScreensTest, ADisabledScreenDropsOnlyItsOwnHandlersOnItsButtons) {
  Launch();
  // Runs the same steps on any screen. The click is raised directly on the button, and i_Acted is
  // asked a frame later whether the screen did its work. It must say no while the screen is
  // disabled and yes once it is enabled again.
  auto check = [this](engine::Component& i_Screen, const std::string& i_Button, const std::function<bool()>& i_Acted) {
    SCOPED_TRACE(i_Button);
    auto& click = Get<engine::canvas::Button>(i_Button).onClick();
    int heard = 0;
    engine::Subscriptions other;
    other.Add(click, [&heard] { ++heard; });
    i_Screen.SetEnabled(false);
    click.Raise();
    Frames(k_Frame);
    EXPECT_EQ(heard, 1) << "the other handler survives";
    EXPECT_FALSE(i_Acted()) << "a disabled screen hears nothing";
    i_Screen.SetEnabled(true);
    click.Raise();
    Frames(k_Frame);
    // One call per click: the other handler was neither lost nor added twice when the screen went
    // off and on.
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(i_Acted());
  };

  Menus().OpenGDPRScreen();
  // Long enough for the consent screen to finish fading in.
  Frames(0.4f);
  check(Get<Screen_GDPR>("Screen_GDPR"), "Screen_GDPR/Panel/AcceptButton",
        [] { return Storage().IsGDPRConsentGiven(); });

  Game().StartGame();
  Frames(k_Frame);
  Game().GameOver(true);
  Frames(1);
  ASSERT_EQ(Open(), Names{F});
  // This screen's work is the reset, seen by the welcome screen opening.
  check(Get<Screen_LevelFailed>("Screen_LevelFailed"), "Screen_LevelFailed/Tap To Restart", [] { return IsOpen(W); });
}

TEST_F(ScreensTest, ConsentScreenFadesInShowsTheConfiguredTextsAndStoresTheAcceptance) {
  Launch();
  // Changed before the screen opens, so a title that differs from the configured default shows
  // where the text comes from.
  Menus().GDPR.Text.TitleText = "New terms";
  int accepted = 0;
  // The handler is static and captures a local by reference, so it is emptied near the end of the
  // test, before that local goes away.
  Screen_GDPR::OnAcceptButtonPressed = [&] { ++accepted; };
  Menus().OpenGDPRScreen();
  auto& group = Get<engine::canvas::CanvasGroup>("Screen_GDPR");
  // Checked before any frame has run, so the screen is transparent from the moment it opens.
  EXPECT_FLOAT_EQ(group.alpha(), 0);
  Frames(0.4f);
  EXPECT_FLOAT_EQ(group.alpha(), 1);
  EXPECT_EQ(Get<engine::canvas::Text>("Screen_GDPR/Panel/Title").text(), "New terms");
  EXPECT_EQ(Get<engine::canvas::Text>("Screen_GDPR/Panel/AgreeCondition").text(), Menus().GDPR.Text.AgreeConditionText);

  Tap("Screen_GDPR/Panel/TermsOfServiceButton");
  EXPECT_EQ(engine::Application::LastOpenedURL(), Menus().GDPR.TermsOfServiceURL);
  Tap("Screen_GDPR/Panel/PrivacyPolicyButton");
  EXPECT_EQ(engine::Application::LastOpenedURL(), Menus().GDPR.PrivacyPolicyURL);
  // Opening the two documents does not count as consent; only the accept button stores it.
  EXPECT_FALSE(Storage().IsGDPRConsentGiven());
  Tap("Screen_GDPR/Panel/AcceptButton");
  EXPECT_TRUE(Storage().IsGDPRConsentGiven());
  EXPECT_EQ(accepted, 1);
  EXPECT_FALSE(IsOpen("Screen_GDPR"));
  Screen_GDPR::OnAcceptButtonPressed = {};

  // The toggle opens the screen even though consent has been given, and a second call closes it.
  Menus().ToggleGDPRScreen();
  EXPECT_TRUE(IsOpen("Screen_GDPR"));
  Menus().ToggleGDPRScreen();
  EXPECT_FALSE(IsOpen("Screen_GDPR"));
}

}  // namespace screens_test

// The network comes from a header shared with the ads tests; registering it here lets this scene's
// "TestNetwork" entry create it.
ENGINE_REGISTER_COMPONENT(ads_test::TestNetwork);
