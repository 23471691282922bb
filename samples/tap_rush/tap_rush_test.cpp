// Tap Rush played through its real scene, with taps injected as screen pixels, and its best score in a real
// preference file that outlives the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/storage_manager_base.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "tap_rush/tap_rush_manager.h"

namespace {

namespace fs = std::filesystem;
using TapRush::TapRushManager;
using eState = TapRush::TapRushManager::eState;

constexpr float k_Frame = 1.f / 60.f;

// Gives each test its own folder and a running game. Launch and Quit stand for starting and ending
// the program, and a test may call them midway to check what survives in the folder.
class TapRushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tap-rush-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    // A fixed seed makes the target's jumps repeat from run to run, which the comparison of two
    // places relies on.
    engine::Random::InitState(5);
    Launch();
  }
  void TearDown() override {
    // Closes the preference file before its folder is removed.
    Quit();
    engine::Assets::ClearCache();
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  // A start of the program: the preference file opened again, a fresh runtime, the scene and its first frame.
  void Launch() {
    engine::prefs::PlayerPrefs::Open(m_Dir / "prefs.sqlite3");
    m_Runtime = std::make_unique<engine::Runtime>();
    engine::Assets::SetRoot(TAP_RUSH_ASSETS_DIR);
    engine::Assets::ClearCache();
    engine::canvas::Screen::SetResolution(540, 960);
    m_Scene = engine::Instantiate(engine::Assets::LoadTemplate("scenes/TapRush.json"));
    Frames(k_Frame);
  }
  void Quit() {
    // TearDown runs even when SetUp failed before Launch, and then there is nothing to stop.
    if (!m_Runtime) return;
    m_Runtime->DestroyAll();
    m_Runtime.reset();
    engine::prefs::PlayerPrefs::UseInMemory();  // closes the file
  }

  void Frames(float i_Seconds) {
    // The small margin keeps rounding in the sum from adding a frame. Frames(k_Frame) runs exactly
    // one: t = 0 passes, t = 1/60 does not.
    for (float t = 0; t < i_Seconds - 1e-4f; t += k_Frame) m_Runtime->RunFrame(k_Frame);
  }
  // Press and release fall in separate frames, so each tap moves the countdown on by two.
  void TapAt(engine::Vector2 i_Pixel) {
    engine::canvas::Input::InjectPointerDown(i_Pixel);
    Frames(k_Frame);
    engine::canvas::Input::InjectPointerUp(i_Pixel);
    Frames(k_Frame);
  }
  void Tap(const char* i_Path) {
    // The rectangle is looked up at each call, so repeated taps follow the target as it jumps.
    TapAt(engine::canvas::ScreenRectOf(*Get<engine::canvas::RectTransform>(i_Path), nullptr).center());
  }

  // The path must exist in the scene, as the result of Find is used directly.
  engine::GameObject& Object(const char* i_Path) { return m_Scene->transform().Find(i_Path)->gameObject(); }
  template <class T>
  T* Get(const char* i_Path) {
    return Object(i_Path).GetComponent<T>();
  }
  std::string Text(const char* i_Path) { return Get<engine::canvas::Text>(i_Path)->text(); }
  // The one screen shown.
  std::vector<std::string> Shown() {
    // Collects all active screens, so comparing with a single name also proves that the other two
    // are hidden.
    std::vector<std::string> out;
    for (const char* screen : {"Welcome", "Play", "GameOver"})
      if (Object(screen).activeSelf()) out.push_back(screen);
    return out;
  }
  TapRushManager& Game() { return *TapRushManager::Instance(); }

  fs::path m_Dir;
  std::unique_ptr<engine::Runtime> m_Runtime;
  engine::GameObject* m_Scene = nullptr;
};

TEST_F(TapRushTest, ARoundIsPlayedToTheGameOverScreenAndItsBestScoreOutlivesTheProgram) {
  EXPECT_EQ(Shown(), std::vector<std::string>{"Welcome"});
  EXPECT_EQ(Text("Welcome/Best"), "Best 0");

  Tap("Welcome/Start");
  ASSERT_EQ(Shown(), std::vector<std::string>{"Play"});
  std::vector<engine::Vector2> places;
  for (int i = 0; i < 4; ++i) {
    // Noted before the tap, so places[0] and places[1] lie on either side of the first hit.
    places.push_back(Get<engine::canvas::RectTransform>("Play/Target")->anchoredPosition());
    Tap("Play/Target");
  }
  EXPECT_EQ(Text("Play/Score"), "4");
  EXPECT_NE(places[0], places[1]) << "a hit target jumps elsewhere";
  // No round can score -1, so this value would show that the event was never raised.
  int announced = -1;
  engine::Subscriptions on;
  on.Add(TapRushManager::OnRoundOver, [&](int i_Score) { announced = i_Score; });
  // As long as a whole default round; the taps have already used some of it, so the countdown
  // surely runs out.
  Frames(10);

  EXPECT_EQ(Shown(), std::vector<std::string>{"GameOver"});
  EXPECT_EQ(Text("GameOver/Result"), "Score 4  Best 4");
  EXPECT_EQ(announced, 4);

  // A lower score later leaves the best as it was, in this run and the next.
  on.Clear();
  Tap("GameOver/Again");
  ASSERT_EQ(Shown(), std::vector<std::string>{"Play"});
  EXPECT_EQ(Text("Play/Score"), "0");
  Tap("Play/Target");
  Frames(10);
  EXPECT_EQ(Text("GameOver/Result"), "Score 1  Best 4");

  // The new runtime opens the same file in m_Dir, so the best score has to come back from the
  // first run.
  Quit();
  Launch();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Welcome"});
  EXPECT_EQ(Text("Welcome/Best"), "Best 4");
}

TEST_F(TapRushTest, OnlyTapsOnTheTargetWhileTheCountdownRunsScore) {
  Tap("Welcome/Start");
  const float round = Game().RoundSeconds;
  // The scene is 540 x 960 with its centre at (270, 480). With the default area the target's
  // centre stays within x 70 to 470 and y 120 to 840.
  TapAt({5, 5});  // a corner of the screen, far from the target area
  EXPECT_EQ(Game().Score(), 0);

  // The corner tap has used two frames as well, so a little under 0.5 s is left, which the
  // rounded-up text shows as 1.
  Frames(round - 0.5f);
  EXPECT_EQ(Game().State(), eState::Playing) << "the countdown runs on game time for the whole round";
  EXPECT_EQ(Text("Play/Time"), "1");
  Tap("Play/Target");
  EXPECT_EQ(Game().Score(), 1);

  // The tap on the target took two more frames, so this half second is longer than what remains.
  Frames(0.5f);
  ASSERT_EQ(Game().State(), eState::GameOver);
  // The target's place, tapped after the end, is the game-over screen's background now.
  const engine::Vector2 last = Get<engine::canvas::RectTransform>("Play/Target")->anchoredPosition();
  // Turns the offset from the screen's centre into a pixel: (100, -50) would give (370, 430).
  TapAt({270 + last.x, 480 + last.y});
  EXPECT_EQ(Game().Score(), 1);
  EXPECT_EQ(Text("GameOver/Result"), "Score 1  Best 1");
}

}  // namespace
