// The drawn ad layer from its template, over the game's welcome screen, in the real runtime: what it reports to the
// kit's playback for watched, skipped, tapped and broken ads, where it lets the player tap, and the banner strip.
// Taps go through the canvas input queue as a player's would. Batch mode plays the ad on game time without decoding;
// the window's mode decodes clips the test makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ad_layer.h"
#include "ads/ads_interstitial_preview.h"
#include "app/ui_dump.h"
#include "core/game_manager_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/services/ad_kit.h"
#include "platform/services/url_opener.h"
#include "platform/video/video_player.h"
#include "tests/platform/video/clip_maker.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace ad_layer_test {

namespace fs = std::filesystem;
using engine::services::AdCreative;
using engine::services::AdFormat;

// The welcome screen under its scaled canvas, as the game has it, and the ad layer at the scene's root.
constexpr const char* k_Scene = R"({"name": "Root", "children": [
  {"name": "Storage", "components": [{"type": "StorageManager", "DefaultStartlevel": 1}]},
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [1080, 1920],
      "m_MatchWidthOrHeight": 0.5}],
   "children": [{"template": "templates/HUD.json"}, {"template": "templates/Screens.json"}]},
  {"template": "templates/AdLayer.json"}]})";

constexpr float k_Frame = 1.f / 60;

// What the layer told the kit, consecutive progress reports merged into one entry.
struct Recorder : engine::services::AdPlayback {
  std::vector<std::string> events;
  std::vector<double> progress;
  std::string failure;
  void add(const std::string& e) {
    if (e == "Progress" && !events.empty() && events.back() == "Progress") return;
    events.push_back(e);
  }
  void Started() override { add("Started"); }
  void Progress(double s) override {
    progress.push_back(s);
    add("Progress");
  }
  void Complete() override { add("Complete"); }
  void Clicked() override { add("Clicked"); }
  void Skipped() override { add("Skipped"); }
  void Closed() override { add("Closed"); }
  void Failed(const std::string& why) override {
    failure = why;
    add("Failed");
  }
  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

class AdLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::canvas::Screen::SetResolution(540, 960);
    engine::Application::SetBatchMode(true);
    engine::services::UrlOpener::Install();
    engine::services::UrlOpener::Current().ClearOpened();
    fs::create_directories(dir);
    ASSERT_EQ(clip_maker::Write(dir / "clip.mp4", 90, 160, 30, 30), "");  // one second, portrait
    root = engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(k_Scene), "ad_layer_test.json"));
    layer = Object("AdLayer").GetComponent<TovrinSDKSlim::AdLayer>();
    ASSERT_NE(layer, nullptr);
    Object("UI/Screens/Screen_Welcome").SetActive(true);
    m_Starts.Add(TovrinSDKSlim::GameManagerV1::GameManagerBase::OnLevelStarted, [this] { ++starts; });
    rt.RunFrames(5, k_Frame);
  }
  void TearDown() override {
    rt.DestroyAll();
    fs::remove_all(dir);
    engine::canvas::Screen::SetResolution(540, 960);
    engine::canvas::Screen::SetDpi(0);
  }

  engine::GameObject& Object(const std::string& i_Path) {
    engine::Transform* t = root->transform().Find(i_Path);
    EXPECT_NE(t, nullptr) << i_Path;
    return t->gameObject();
  }
  engine::canvas::Rect On(const std::string& i_Path) {
    return engine::canvas::ScreenRectOf(*Object(i_Path).GetComponent<engine::canvas::RectTransform>(), nullptr);
  }
  void Tap(engine::Vector2 i_Point) {
    engine::canvas::Input::InjectPointerDown(i_Point);
    rt.RunFrame(k_Frame);
    engine::canvas::Input::InjectPointerUp(i_Point);
    rt.RunFrame(k_Frame);
  }
  AdCreative Ad(AdFormat i_Format, double i_Duration, double i_Skip, std::string i_Click = "") const {
    AdCreative ad;
    ad.format = i_Format;
    ad.adUnit = "unit";
    ad.placement = "None";
    ad.mediaFile = (dir / "clip.mp4").string();
    ad.durationSeconds = i_Duration;
    ad.skipOffsetSeconds = i_Skip;
    ad.clickThrough = std::move(i_Click);
    return ad;
  }
  // Frames until the condition holds, sleeping a little so the decoder's worker gets on; false if it never does.
  bool RunUntil(const std::function<bool()>& i_Done, float i_Dt = k_Frame) {
    for (int i = 0; i < 3000 && !i_Done(); ++i) {
      rt.RunFrame(i_Dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return i_Done();
  }
  bool AdObjectActive() { return Object("AdLayer/Ad").activeSelf(); }
  // A playback must outlive the ad it was given to, which may still show when the test ends.
  Recorder& NewRecorder() { return m_Recorders.emplace_back(); }

  engine::Runtime rt{engine::RuntimeOptions{ASSETS_DIR, 1, {}}};
  fs::path dir = fs::temp_directory_path() / ("ad-layer-test-" + std::to_string(::getpid()));
  engine::GameObject* root = nullptr;
  TovrinSDKSlim::AdLayer* layer = nullptr;
  int starts = 0;
  engine::Subscriptions m_Starts;
  std::deque<Recorder> m_Recorders;
  // The close button's centre at 540 x 960: 30 units in from the top-right corner, 100 wide, at half scale.
  const engine::Vector2 k_CloseSpot{540 - 40, 960 - 40};
};

// A rewarded ad plays its whole duration on game time; a tap where the close button will be does nothing before the
// end; the close that appears then ends it with Closed and no Skipped.
TEST_F(AdLayerTest, ARewardedAdReportsItsWholePlayAndClosesOnlyAfterTheEnd) {
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, 2.0, 0.5), rec));
  EXPECT_TRUE(rec.events.empty()) << "nothing is reported from inside Present";
  rt.RunFrame(k_Frame);
  ASSERT_EQ(rec.events, std::vector<std::string>{"Started"});
  EXPECT_EQ(Object("AdLayer/Ad/Countdown").GetComponent<engine::canvas::Text>()->text(), "2");

  rt.RunFrames(60, k_Frame);  // one second in, past the skip offset an interstitial would have
  EXPECT_FALSE(layer->IsCloseAvailable());
  EXPECT_FALSE(Object("AdLayer/Ad/Close").activeSelf());
  Tap(k_CloseSpot);
  Object("AdLayer/Ad/Close").GetComponent<engine::canvas::Button>()->onClick().Raise();  // even raised by code
  EXPECT_TRUE(layer->IsShowing());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress"}));
  EXPECT_EQ(Object("AdLayer/Ad/Countdown").GetComponent<engine::canvas::Text>()->text(), "1");

  rt.RunFrames(57, k_Frame);  // 119 frames of game time: 1.983 s
  EXPECT_FALSE(rec.has("Complete"));
  rt.RunFrame(k_Frame);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress", "Complete"}));
  ASSERT_EQ(rec.progress.size(), 120u);
  EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
  EXPECT_DOUBLE_EQ(rec.progress.back(), 2.0);
  EXPECT_NEAR(rec.progress.front(), k_Frame, 1e-6);

  ASSERT_TRUE(layer->IsCloseAvailable());
  EXPECT_TRUE(On("AdLayer/Ad/Close").Contains(k_CloseSpot)) << "the early tap was where the close now is";
  rt.RunFrames(30, k_Frame);
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "Complete"), 1) << "Complete is reported once";
  Tap(On("AdLayer/Ad/Close").center());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress", "Complete", "Closed"}));
  EXPECT_FALSE(layer->IsShowing());
  EXPECT_FALSE(AdObjectActive());
}

// When the close appears, by format and skip offset, in frames of 1/60 s after the first frame.
TEST_F(AdLayerTest, TheCloseAppearsAfterTheSkipOffsetForInterstitialsAndAtTheEndForRewardedAds) {
  struct Case {
    const char* name;
    AdFormat format;
    double duration, skip;
    int closeFrame;
  };
  const Case cases[] = {
      {"interstitial, skip at 1 s", AdFormat::Interstitial, 3, 1, 60},
      {"interstitial, skippable at once", AdFormat::Interstitial, 3, 0, 0},
      {"interstitial without a skip offset", AdFormat::Interstitial, 2, -1, 120},
      {"interstitial, skip offset past the end", AdFormat::Interstitial, 2, 5, 120},
      {"rewarded with a skip offset", AdFormat::Rewarded, 2, 1, 120},
      {"rewarded without one", AdFormat::Rewarded, 1.5, -1, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder& rec = NewRecorder();
    ASSERT_TRUE(layer->Present(Ad(c.format, c.duration, c.skip), rec));
    rt.RunFrame(k_Frame);
    ASSERT_TRUE(rec.has("Started"));
    int frames = 0;
    while (!layer->IsCloseAvailable() && frames < 1000) {
      rt.RunFrame(k_Frame);
      ++frames;
    }
    EXPECT_EQ(frames, c.closeFrame);
    EXPECT_TRUE(Object("AdLayer/Ad/Close").activeSelf());
    Tap(On("AdLayer/Ad/Close").center());
    EXPECT_FALSE(layer->IsShowing());
    EXPECT_EQ(rec.events.back(), "Closed");
  }
}

// Batch mode plays the ad on game time: at half speed a second of ad takes twice the frames.
TEST_F(AdLayerTest, InBatchModeTheAdRunsOnGameTime) {
  for (float scale : {1.f, 0.5f, 2.f}) {
    SCOPED_TRACE(scale);
    engine::Time::SetTimeScale(scale);
    Recorder& rec = NewRecorder();
    ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, 1.0, -1), rec));
    rt.RunFrame(k_Frame);
    int frames = 0;
    while (!rec.has("Complete") && frames < 1000) {
      rt.RunFrame(k_Frame);
      ++frames;
    }
    EXPECT_EQ(frames, int(60 / scale + 0.5f));
    Tap(On("AdLayer/Ad/Close").center());
    EXPECT_EQ(rec.events.back(), "Closed");
  }
  engine::Time::SetTimeScale(1);
}

// An interstitial closed after its skip offset and before its end: Skipped, then Closed, and never Complete; a close
// tap before the offset is ignored.
TEST_F(AdLayerTest, AnInterstitialClosedAfterItsSkipOffsetIsSkippedThenClosed) {
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 6.0, 2.0), rec));
  rt.RunFrames(61, k_Frame);  // one second of play
  Tap(k_CloseSpot);
  EXPECT_TRUE(layer->IsShowing());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress"}));
  rt.RunFrames(60, k_Frame);
  ASSERT_TRUE(layer->IsCloseAvailable());
  Tap(k_CloseSpot);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress", "Skipped", "Closed"}));
  EXPECT_LT(rec.progress.back(), 6.0);
  EXPECT_FALSE(AdObjectActive());
  rt.RunFrames(400, k_Frame);
  EXPECT_EQ(rec.events.back(), "Closed") << "nothing follows the close";
}

// A tap on the video is a click and opens the click-through through the URL opener; a tap on the backdrop beside it
// is nothing; an ad without a click-through is clicked but opens nothing.
TEST_F(AdLayerTest, ATapOnTheVideoClicksAndOpensTheClickThrough) {
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 5.0, 5.0, "https://ads.example.com/landing?id=7"), rec));
  rt.RunFrame(k_Frame);
  Tap(On("AdLayer/Ad/Video").center());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress", "Clicked", "Progress"}));
  ASSERT_FALSE(engine::services::UrlOpener::Current().Opened().empty());
  EXPECT_EQ(engine::services::UrlOpener::Current().Opened().back(), "https://ads.example.com/landing?id=7");
  EXPECT_TRUE(layer->IsShowing()) << "a click does not end the ad";

  const engine::canvas::Rect video = On("AdLayer/Ad/Video");
  Tap({270, video.y + video.height + 10});  // the top bar, between the countdown and the close's place
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "Clicked"), 1);
  EXPECT_EQ(engine::services::UrlOpener::Current().Opened().size(), 1u);

  rt.RunFrames(400, k_Frame);
  Tap(On("AdLayer/Ad/Close").center());
  Recorder& plain = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 5.0, 5.0), plain));
  rt.RunFrame(k_Frame);
  Tap(On("AdLayer/Ad/Video").center());
  EXPECT_TRUE(plain.has("Clicked"));
  EXPECT_EQ(engine::services::UrlOpener::Current().Opened().size(), 1u);
}

// Media that cannot play: Failed with the file's name, the layer gone at once, no Started and no Closed; the next ad
// shows normally.
TEST_F(AdLayerTest, MediaThatCannotPlayFailsAndHidesTheLayer) {
  {
    std::ofstream(dir / "broken.mp4", std::ios::binary) << "not a video at all, only text in a file named .mp4";
  }
  struct Case {
    const char* name;
    bool batch;
    std::string file;
  };
  const Case cases[] = {
      {"a damaged file, decoded", false, (dir / "broken.mp4").string()},
      {"a missing file, decoded", false, (dir / "missing.mp4").string()},
      {"a missing file, batch mode", true, (dir / "missing.mp4").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Application::SetBatchMode(c.batch);
    Recorder& rec = NewRecorder();
    AdCreative ad = Ad(AdFormat::Rewarded, 3.0, -1);
    ad.mediaFile = c.file;
    ASSERT_TRUE(layer->Present(ad, rec));
    ASSERT_TRUE(RunUntil([&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events, std::vector<std::string>{"Failed"});
    EXPECT_NE(rec.failure.find(c.file), std::string::npos) << rec.failure;
    EXPECT_FALSE(layer->IsShowing());
    EXPECT_FALSE(AdObjectActive());
    rt.RunFrames(10, k_Frame);
    EXPECT_EQ(rec.events.size(), 1u);
  }
  engine::Application::SetBatchMode(true);
  Recorder& next = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, 1.0, -1), next));
  rt.RunFrame(k_Frame);
  EXPECT_EQ(next.events, std::vector<std::string>{"Started"});
}

TEST_F(AdLayerTest, ASecondPresentWhileOneShowsIsRefusedAndLeavesTheFirstAlone) {
  Recorder& first = NewRecorder();
  Recorder& second = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, 1.0, -1), first));
  rt.RunFrame(k_Frame);
  EXPECT_FALSE(layer->Present(Ad(AdFormat::Interstitial, 3.0, 0), second));
  rt.RunFrames(60, k_Frame);
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(first.events, (std::vector<std::string>{"Started", "Progress", "Complete"}));
  Tap(On("AdLayer/Ad/Close").center());
  EXPECT_EQ(first.events.back(), "Closed");
  EXPECT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 3.0, 0), second)) << "free again once closed";
}

// The kit waits for Closed or Failed of every ad it handed over: a layer destroyed mid-ad ends it with Failed, once.
TEST_F(AdLayerTest, ALayerDestroyedWhileAnAdShowsEndsItWithFailed) {
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, 5.0, -1), rec));
  rt.RunFrames(3, k_Frame);
  engine::Destroy(&Object("AdLayer"));
  rt.RunFrames(3, k_Frame);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Started", "Progress", "Failed"}));
}

// The countdown before an interstitial lies in the layer too: its "Root" starts hidden, and shown it covers the
// welcome screen with its big count.
TEST_F(AdLayerTest, TheInterstitialPreviewShowsItsCountAboveTheScreens) {
  auto* preview = Object("AdLayer/Preview").GetComponent<TovrinSDKSlim::AdsInterstitialPreview>();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(Object("AdLayer/Preview/Root").activeSelf());
  int shown = 0;
  preview->Show([&] { ++shown; }, {});
  rt.RunFrame(k_Frame);
  ASSERT_TRUE(Object("AdLayer/Preview/Root").activeSelf());
  EXPECT_EQ(preview->CountText.Get(), Object("AdLayer/Preview/Root/Count").GetComponent<engine::canvas::Text>());
  EXPECT_EQ(preview->CountText->text(), "3");
  const engine::canvas::Rect count = On("AdLayer/Preview/Root/Count");
  EXPECT_NEAR(count.center().x, 270, 1);
  EXPECT_NEAR(count.center().y, 480, 1);
  Tap({270, 480});
  EXPECT_EQ(starts, 0) << "the overlay takes the tap";
  rt.RunFrames(200, k_Frame);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Object("AdLayer/Preview/Root").activeSelf());
}

// The layer lies above the game's canvases: while an ad shows, taps on the video, on the backdrop and on the bar
// never reach "Tap To Start", which covers the whole screen below it; once the ad is closed the same tap starts.
TEST_F(AdLayerTest, TapsOnTheLayerNeverReachTheScreensUnderIt) {
  auto* tapToStart = Object("UI/Screens/Screen_Welcome/Tap To Start").GetComponent<engine::canvas::Button>();
  ASSERT_NE(tapToStart, nullptr);
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 30.0, 1.0), rec));
  rt.RunFrame(k_Frame);
  const engine::Vector2 centre{270, 480};
  const std::vector<engine::canvas::RaycastResult> hits = engine::canvas::EventSystem::current().RaycastAll(centre);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, &Object("AdLayer/Ad/Video"));
  for (engine::Vector2 p : {centre, engine::Vector2{270, 950}, engine::Vector2{5, 5}, engine::Vector2{535, 480}}) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    engine::canvas::Input::InjectPointerDown(p);
    rt.RunFrame(k_Frame);
    EXPECT_FALSE(tapToStart->isPointerDown());
    engine::canvas::Input::InjectPointerUp(p);
    rt.RunFrame(k_Frame);
  }
  EXPECT_EQ(starts, 0);
  // Drawn last too: the window's renderer draws in this order.
  const auto drawn = engine::canvas::EventSystem::current().GraphicsInDrawOrder();
  ASSERT_FALSE(drawn.empty());
  bool underLayer = false;
  for (const engine::Transform* t = &drawn.back().gameObject->transform(); t; t = t->parent())
    underLayer |= t == &Object("AdLayer").transform();
  EXPECT_TRUE(underLayer) << drawn.back().gameObject->name();

  rt.RunFrames(60, k_Frame);
  Tap(On("AdLayer/Ad/Close").center());
  ASSERT_FALSE(layer->IsShowing());
  Tap(centre);
  EXPECT_EQ(starts, 1) << "with the layer hidden the same tap reaches the welcome screen";
}

// A bot reads the layer from the interface dump: the countdown while it plays, the close button once it may close.
TEST_F(AdLayerTest, TheInterfaceDumpListsTheCountdownAndTheCloseButton) {
  auto buttonNamed = [](const nlohmann::ordered_json& dump, const std::string& name) {
    for (const auto& b : dump["buttons"])
      if (b["name"] == name) return b;
    return nlohmann::ordered_json();
  };
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 4.0, 1.0), rec));
  rt.RunFrame(k_Frame);
  nlohmann::ordered_json dump = app::DumpInterface();
  bool countdown = false;
  for (const auto& t : dump["texts"]) countdown |= t["text"] == "4";
  EXPECT_TRUE(countdown) << dump["texts"].dump();
  EXPECT_TRUE(buttonNamed(dump, "Close").is_null());
  EXPECT_FALSE(buttonNamed(dump, "Video").is_null());

  rt.RunFrames(60, k_Frame);
  dump = app::DumpInterface();
  const nlohmann::ordered_json close = buttonNamed(dump, "Close");
  ASSERT_FALSE(close.is_null()) << dump["buttons"].dump();
  EXPECT_EQ(close["label"], "X");
  EXPECT_EQ(close["path"], "Ad/Close");
  EXPECT_EQ(close["interactable"], true);
  // Top-right corner of the screen: [x, y from the top, width, height].
  EXPECT_GT(close["rect"][0].get<float>(), 540 * 0.75f);
  EXPECT_LT(close["rect"][1].get<float>(), 960 * 0.1f);
}

// The video keeps to a portrait column below the bar on every screen shape, clear of the close button.
TEST_F(AdLayerTest, TheVideoIsAPortraitColumnBelowTheBar) {
  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 30.0, 0), rec));
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1280, 720}, std::pair{720, 1600}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    engine::canvas::Screen::SetResolution(w, h);
    rt.RunFrames(2, k_Frame);
    const engine::canvas::Rect video = On("AdLayer/Ad/Video");
    const engine::canvas::Rect close = On("AdLayer/Ad/Close");
    EXPECT_GE(video.x, -0.5f);
    EXPECT_LE(video.x + video.width, float(w) + 0.5f);
    EXPECT_NEAR(video.y, 0, 0.5f);
    EXPECT_NEAR(video.center().x, w / 2.f, 0.5f);
    EXPECT_LE(video.width / video.height, 9.f / 16.f + 1e-3f);
    EXPECT_LE(video.y + video.height, close.y + 0.5f) << "the bar holds the close, the video stays below it";
    EXPECT_GT(video.height, h * 0.8f);
  }
}

// In the window's mode the clip is decoded: Started waits for its first frame on screen, a clip shorter than the ad
// loops, and the ad's clock, not the clip's, ends it, on real time even while the game is paused.
TEST_F(AdLayerTest, DecodedTheAdStartsWithItsFirstFrameLoopsAShortClipAndCutsALongOne) {
  engine::Application::SetBatchMode(false);
  engine::Time::SetTimeScale(0);  // a paused game: the ad's clock is real time
  auto* player = Object("AdLayer/Ad/Video").GetComponent<engine::video::VideoPlayer>();
  auto* image = Object("AdLayer/Ad/Video").GetComponent<engine::canvas::RawImage>();
  struct Case {
    const char* name;
    double duration;
    bool loops;
  };
  for (const Case& c : {Case{"2 s ad, 1 s clip", 2.0, true}, Case{"half a second of a 1 s clip", 0.5, false}}) {
    SCOPED_TRACE(c.name);
    int laps = 0;
    player->loopPointReached = [&](engine::video::VideoPlayer&) { ++laps; };
    Recorder& rec = NewRecorder();
    ASSERT_TRUE(layer->Present(Ad(AdFormat::Rewarded, c.duration, -1), rec));
    ASSERT_TRUE(RunUntil([&] { return !rec.events.empty(); }, 1.f / 30));
    ASSERT_EQ(rec.events, std::vector<std::string>{"Started"}) << rec.failure;
    EXPECT_EQ(image->width(), 90);
    EXPECT_EQ(image->height(), 160);
    EXPECT_TRUE(image->pixels() != nullptr);
    const int frames = int(c.duration * 30 + 0.5);
    for (int i = 0; i < frames - 1; ++i) {
      rt.RunFrame(1.f / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_FALSE(rec.has("Complete"));
    EXPECT_TRUE(player->isPlaying()) << "the clip runs to the ad's last frame, looping when shorter";
    rt.RunFrame(1.f / 30);
    ASSERT_TRUE(rec.has("Complete"));
    EXPECT_DOUBLE_EQ(rec.progress.back(), c.duration);
    EXPECT_EQ(laps > 0, c.loops) << laps << " laps";
    EXPECT_FALSE(player->isPlaying()) << "held on its last frame at the ad's end";
    EXPECT_TRUE(image->pixels() != nullptr);
    Tap(On("AdLayer/Ad/Close").center());
    EXPECT_EQ(rec.events.back(), "Closed");
    player->loopPointReached = nullptr;
  }
  engine::Time::SetTimeScale(1);
}

// The layer is the kit's presenter while it lives: a house rewarded ad loaded and shown through the kit plays in it,
// and the kit's notifications follow what the layer reported: watched to the end and closed, or a file that is not
// there (a display failure with the playback code, and no hidden).
TEST_F(AdLayerTest, TheKitShowsItsAdsInTheLayerAndHearsHowTheyEnded) {
  engine::services::AdKit& kit = engine::services::AdKit::Current();
  std::mutex mutex;
  std::vector<std::string> notes;
  auto note = [&](std::string i_Note) {
    std::lock_guard lock(mutex);
    notes.push_back(std::move(i_Note));
  };
  auto seen = [&] {
    std::lock_guard lock(mutex);
    return notes;
  };
  kit.OnRewardedAdLoaded.Add([&](const std::string& u) { note("loaded " + u); });
  kit.OnRewardedAdDisplayed.Add([&](const std::string& u) { note("displayed " + u); });
  kit.OnRewardedAdReceivedReward.Add([&](const std::string& u) { note("reward " + u); });
  kit.OnRewardedAdHidden.Add([&](const std::string& u) { note("hidden " + u); });
  kit.OnRewardedAdDisplayFailed.Add([&](const std::string& u, int code) { note("failed " + u + " " + std::to_string(code)); });
  engine::services::AdKitSettings settings;
  settings.cacheDir = (dir / "cache").string();
  settings.houseLoadLatencySeconds = 0;
  settings.seed = 7;
  engine::services::HouseAd house;
  house.mediaFile = (dir / "clip.mp4").string();
  house.durationSeconds = 1;
  house.skipOffsetSeconds = -1;
  settings.house = {house};
  kit.Initialize(settings);
  auto frames = [&](const std::function<bool()>& i_Done) {
    return RunUntil([&] {
      kit.Update();
      return i_Done();
    });
  };
  auto has = [&](const std::string& i_Note) {
    const auto n = seen();
    return std::find(n.begin(), n.end(), i_Note) != n.end();
  };

  kit.LoadRewardedAd("rv");
  ASSERT_TRUE(frames([&] { return kit.IsRewardedAdReady("rv"); }));
  kit.ShowRewardedAd("rv", "LevelCompleted_ClaimRV");
  ASSERT_TRUE(layer->IsShowing());
  ASSERT_TRUE(frames([&] { return layer->IsCloseAvailable(); }));
  Tap(On("AdLayer/Ad/Close").center());
  ASSERT_TRUE(frames([&] { return has("hidden rv"); }));
  EXPECT_EQ(seen(), (std::vector<std::string>{"loaded rv", "displayed rv", "reward rv", "hidden rv"}));

  fs::remove(dir / "clip.mp4");  // the house ad's file goes away before the next show
  {
    std::lock_guard lock(mutex);
    notes.clear();
  }
  kit.LoadRewardedAd("rv");
  ASSERT_TRUE(frames([&] { return kit.IsRewardedAdReady("rv"); }));
  kit.ShowRewardedAd("rv", "LevelCompleted_ClaimRV");
  ASSERT_TRUE(frames([&] { return has("failed rv " + std::to_string(engine::services::k_ErrorPlayback)); }));
  EXPECT_FALSE(layer->IsShowing());
  EXPECT_FALSE(AdObjectActive());
  EXPECT_EQ(seen(), (std::vector<std::string>{"loaded rv", "failed rv " + std::to_string(engine::services::k_ErrorPlayback)}));
}

// The banner heights of the phones' banner views, in pixels: 90, 50 or 32 density-independent pixels by height.
TEST(AdLayerBanner, HeightFollowsTheScreenHeightAndDensity) {
  struct Case {
    int height;
    float dpi;
    int pixels;
  };
  const Case cases[] = {
      {1920, 480, 150},  // s = 3, 1200 < 1920 <= 2160
      {2048, 160, 90},   // s = 1
      {720, 160, 50},    // exactly 720: not above
      {721, 160, 90},
      {400, 160, 32},    // exactly 400: not above
      {401, 160, 50},
      {960, 0, 90},      // no density reported: the baseline
      {2400, 420, 236},  // s = 2.625, 2400 > 1890: 236.25 rounds to 236
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " px at " + std::to_string(c.dpi));
    EXPECT_EQ(TovrinSDKSlim::AdLayer::BannerHeightPixels(c.height, c.dpi), c.pixels);
  }
}

// The banner strip: the image from its file at the bottom centre over its background colour, full width and as high
// as the formula says in canvas units; hidden by HideBanner; a file that is not an image shows nothing and says why.
TEST_F(AdLayerTest, TheBannerShowsItsImageAtTheBottomAndHides) {
  std::vector<unsigned char> rgba(64 * 10 * 4, 200);
  ASSERT_NE(stbi_write_png((dir / "banner.png").c_str(), 64, 10, 4, rgba.data(), 64 * 4), 0);
  engine::canvas::Screen::SetDpi(320);  // s = 2: 960 > 720 * 2 is false, > 400 * 2: 50 dp = 100 px
  engine::services::AdBanner banner;
  banner.adUnit = "banner";
  banner.imageFile = (dir / "banner.png").string();
  banner.background[0] = 0.2f, banner.background[1] = 0.4f, banner.background[2] = 0.6f, banner.background[3] = 1;
  layer->ShowBanner(banner);
  rt.RunFrames(2, k_Frame);
  EXPECT_TRUE(layer->IsBannerShown());
  EXPECT_EQ(layer->BannerError(), "");
  const engine::canvas::Rect strip = On("AdLayer/Banner");
  EXPECT_NEAR(strip.x, 0, 0.5f);
  EXPECT_NEAR(strip.y, 0, 0.5f);
  EXPECT_NEAR(strip.width, 540, 0.5f);
  EXPECT_NEAR(strip.height, 100, 0.5f);
  auto* image = Object("AdLayer/Banner/Image").GetComponent<engine::canvas::RawImage>();
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(image->height(), 10);
  EXPECT_EQ(Object("AdLayer/Banner").GetComponent<engine::canvas::Image>()->color(),
            (engine::Color{0.2f, 0.4f, 0.6f, 1}));

  Recorder& rec = NewRecorder();
  ASSERT_TRUE(layer->Present(Ad(AdFormat::Interstitial, 3.0, 0), rec));
  rt.RunFrame(k_Frame);
  const auto hits = engine::canvas::EventSystem::current().RaycastAll(strip.center());
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, &Object("AdLayer/Ad/Video")) << "a full-screen ad covers the banner";
  Tap(On("AdLayer/Ad/Close").center());

  layer->HideBanner();
  EXPECT_FALSE(layer->IsBannerShown());
  layer->ShowBanner(banner);
  EXPECT_TRUE(layer->IsBannerShown()) << "shown again from the image already loaded";

  banner.imageFile = (dir / "clip.mp4").string();
  layer->ShowBanner(banner);
  EXPECT_FALSE(layer->IsBannerShown());
  EXPECT_NE(layer->BannerError().find("clip.mp4"), std::string::npos) << layer->BannerError();
}

}  // namespace ad_layer_test
