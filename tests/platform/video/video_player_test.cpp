// The video player on clips the test makes itself with the same libraries' encoder: every frame a flat colour of
// its own (clip_maker.h), so a decoded pixel says which frame is shown. Real files in a temporary folder; the worker
// is real, so the test runs frames until the player reports, with a bound that only stops a hung test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/video/video_player.h"
#include "tests/platform/video/clip_maker.h"

namespace video_test {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::canvas::RawImage;
using engine::video::VideoPlayer;

// At the default 30 fps of Write the clip lasts exactly one second, so a lap is 30 frames.
constexpr int k_Frames = 30, k_Width = 64, k_Height = 48;
// Shorter than a frame of the 30 fps clip, so that no frame is passed over.
constexpr float k_Tick = 1.f / 240.f;
// Colours survive compression to within a few steps; neighbouring frames differ by far more.
constexpr int k_Tolerance = 8;

// One clip serves the whole suite, while each test gets its own runtime and players. The players'
// callbacks record what was shown, and the tests compare that record with ColourOf after RunUntil
// has let the worker catch up.
class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folder.
    s_Dir = fs::temp_directory_path() / ("video-test-" + std::to_string(::getpid()));
    fs::create_directories(s_Dir);
    ASSERT_EQ(clip_maker::Write(s_Dir / "clip.mp4", k_Width, k_Height, k_Frames), "");
  }
  static void TearDownTestSuite() { fs::remove_all(s_Dir); }
  // The runtime is the first member and so is destroyed last, after the vectors the callbacks
  // write to. Its objects are therefore destroyed here, while those vectors still exist.
  void TearDown() override { rt.DestroyAll(); }

  // Makes a player that draws on a RawImage of the same object, and points the fixture's image at
  // that one. Each shown frame adds one entry to both lists, so shown[i] and centre[i] describe
  // the same frame. A test that replaces frameReady stops this record.
  VideoPlayer* Player(const std::string& url) {
    GameObject* go = GameObject::Create("Video");
    go->AddComponent<engine::canvas::RectTransform>();
    image = go->AddComponent<RawImage>();
    VideoPlayer* p = go->AddComponent<VideoPlayer>();
    p->SetUrl(url);
    p->SetTargetImage(image);
    p->frameReady = [this](VideoPlayer& v) {
      shown.push_back(v.frame());
      centre.push_back(pixel(v, k_Width / 2, k_Height / 2));
    };
    p->loopPointReached = [this](VideoPlayer&) { ++laps; };
    return p;
  }
  static clip_maker::Rgb pixel(const VideoPlayer& v, int x, int y) {
    // Four bytes a pixel in rows without padding: the centre (32, 24) of a picture 64 wide starts
    // at byte (24 * 64 + 32) * 4 = 6272. The fourth byte is not compared.
    const uint8_t* p = v.currentPixels().data() + (size_t(y) * v.width() + x) * 4;
    return {p[0], p[1], p[2]};
  }
  // Compares channel by channel: a difference of 8 passes, 9 fails. The casts to int in the
  // message make the channels print as numbers, not as characters.
  static ::testing::AssertionResult near(const clip_maker::Rgb& got, const clip_maker::Rgb& want) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(got[c]) - int(want[c])) > k_Tolerance)
        return ::testing::AssertionFailure() << "got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                                             << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
    return ::testing::AssertionSuccess();
  }
  // Runs frames until done() holds; false if it never did.
  bool RunUntil(const std::function<bool()>& done) {
    // 40000 ticks are about 166 seconds of clip time, far beyond the few laps a test needs. The
    // short sleep gives the worker real time to decode, since the ticks themselves do not wait for
    // the clip.
    for (int i = 0; i < 40000; ++i) {
      if (done()) return true;
      rt.RunFrame(k_Tick);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The last tick may have been the one that fulfilled the condition.
    return done();
  }
  static std::string File(const char* name) { return (s_Dir / name).string(); }

  engine::Runtime rt;
  RawImage* image = nullptr;
  std::vector<int64_t> shown;
  std::vector<clip_maker::Rgb> centre;
  int laps = 0;
  static inline fs::path s_Dir;
};

TEST_F(VideoPlayerTest, PlaysEveryFrameOnceInOrderWithItsColourAndStopsAtTheEnd) {
  VideoPlayer* v = Player("file://" + File("clip.mp4"));
  int prepared = 0;
  v->prepareCompleted = [&](VideoPlayer& p) {
    ++prepared;
    // The first picture is already current when the player reports that it is prepared.
    EXPECT_EQ(p.frame(), 0);
  };
  v->Play();  // prepares first
  EXPECT_FALSE(v->isPrepared());
  ASSERT_TRUE(RunUntil([&] { return laps > 0; }));
  EXPECT_EQ(prepared, 1);
  EXPECT_FALSE(v->isPlaying());
  EXPECT_EQ(v->width(), k_Width);
  EXPECT_EQ(v->height(), k_Height);
  EXPECT_EQ(v->frameCount(), k_Frames);
  EXPECT_DOUBLE_EQ(v->frameRate(), 30.0);
  // Must stop the test on a mismatch, because the loop below indexes both lists up to k_Frames.
  ASSERT_EQ(shown.size(), size_t(k_Frames));
  for (int i = 0; i < k_Frames; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i], i);
    EXPECT_TRUE(near(centre[i], clip_maker::ColourOf(i)));
  }
  EXPECT_TRUE(near(pixel(*v, 0, 0), clip_maker::ColourOf(k_Frames - 1))) << "a corner of the last frame";
  // The time is that of the last frame's start, 29 / 30 of a second, not the clip's full length.
  EXPECT_NEAR(v->time(), double(k_Frames - 1) / 30.0, 1e-6);
  // The image shows the player's own buffer: handed over, not copied.
  ASSERT_TRUE(image->pixels());
  EXPECT_EQ(image->pixels()->data(), v->currentPixels().data());
  EXPECT_EQ(image->width(), k_Width);

  // Played to its end, Play starts it over.
  shown.clear();
  v->Play();
  ASSERT_TRUE(RunUntil([&] { return shown.size() >= 3; }));
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[2], 2);
}

TEST_F(VideoPlayerTest, LoopsWithoutEndAndTheWorkerNeverRunsAheadOfASmallQueue) {
  VideoPlayer* v = Player(File("clip.mp4"));
  v->SetLooping(true);
  v->Play();
  size_t most = 0;
  ASSERT_TRUE(RunUntil([&] {
    if (v->isPrepared()) {
      // The decoded count runs on across laps just as the list of shown frames does, so their
      // difference is what waits in the queue.
      EXPECT_LE(v->decodedFrames() - int64_t(shown.size()), 3) << "frames queued beyond the bound";
      most = std::max(most, shown.size());
    }
    return laps >= 3;
  }));
  EXPECT_TRUE(v->isPlaying());
  ASSERT_GE(shown.size(), size_t(3 * k_Frames));
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    // The frame number starts again with each lap: entry 31 must be frame 1. A dropped or doubled
    // frame at a lap's seam shifts all that follow, so the first mismatch ends the test.
    ASSERT_EQ(shown[i], int64_t(i % k_Frames));
    EXPECT_TRUE(near(centre[i], clip_maker::ColourOf(int(i % k_Frames))));
  }

  // Turning looping off lets the lap under way be the last.
  v->SetLooping(false);
  // Playing on to the lap's last frame is expected, not stopping at once, hence the wait.
  ASSERT_TRUE(RunUntil([&] { return !v->isPlaying(); }));
  EXPECT_EQ(shown.back(), k_Frames - 1);
  EXPECT_LE(shown.size(), size_t(5 * k_Frames)) << "the worker had queued at most a few frames of another lap";
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameStopLetsTheClipGoAndTheClockIgnoresTheTimeScale) {
  engine::Time::SetTimeScale(0);  // a paused game still plays its clips
  VideoPlayer* v = Player(File("clip.mp4"));
  v->Play();
  ASSERT_TRUE(RunUntil([&] { return v->frame() >= 5; }));
  v->Pause();
  EXPECT_TRUE(v->isPaused());
  EXPECT_FALSE(v->isPlaying());
  int64_t held = v->frame();
  // A copy, so that the later comparison is between contents and not a buffer with itself.
  std::vector<uint8_t> heldPixels = v->currentPixels();
  // 200 ticks are about 0.83 seconds, time for some 25 frames if the clock still ran.
  for (int i = 0; i < 200; ++i) {
    rt.RunFrame(k_Tick);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(v->frame(), held);
  EXPECT_EQ(v->currentPixels(), heldPixels);
  EXPECT_LE(v->decodedFrames() - int64_t(shown.size()), 3);

  v->Play();
  ASSERT_TRUE(RunUntil([&] { return v->frame() >= held + 3; }));
  // The list began at frame 0 without gaps, so its index equals the frame number: held at 5, entry
  // 6 must be frame 6. A skip or a restart on resuming would break this.
  EXPECT_EQ(shown[size_t(held) + 1], held + 1) << "resumed where it was";

  v->Stop();
  EXPECT_FALSE(v->isPrepared());
  EXPECT_FALSE(v->isPlaying());
  EXPECT_EQ(v->frame(), -1);
  EXPECT_TRUE(v->currentPixels().empty());
  EXPECT_FALSE(image->pixels()) << "a stopped clip leaves nothing on the image";
  // Gives a frame that the worker had under way at the stop the chance to turn up; none may.
  rt.RunFrames(20);
  EXPECT_EQ(v->frame(), -1);

  shown.clear();
  v->Play();
  ASSERT_TRUE(RunUntil([&] { return shown.size() >= 2; }));
  EXPECT_EQ(shown[0], 0) << "from the start again";

  // A listener may stop the player while it takes frames.
  int taken = 0;
  v->frameReady = [&](VideoPlayer& p) {
    // Stops from inside the player's own callback. The 20 frames run afterwards show that no
    // fourth call follows.
    if (++taken == 3) p.Stop();
  };
  ASSERT_TRUE(RunUntil([&] { return !v->isPrepared(); }));
  rt.RunFrames(20);
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(v->frame(), -1);
  engine::Time::SetTimeScale(1);
}

TEST_F(VideoPlayerTest, ABadFileFailsThePrepareInOneLineNamingIt) {
  std::vector<char> whole;
  {
    std::ifstream in(File("clip.mp4"), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 1000u);
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // player opens it.
  std::ofstream(File("truncated.mp4"), std::ios::binary).write(whole.data(), std::streamsize(whole.size() / 2));
  // A fixed seed gives the same broken bytes on every run.
  std::mt19937 bits(7);
  std::string garbage(20000, '\0');
  for (char& c : garbage) c = char(bits());
  std::ofstream(File("garbage.mp4"), std::ios::binary) << garbage;
  std::ofstream(File("empty.mp4"));
  std::ofstream(File("words.mp4")) << "this is a text file, not a clip\n";
  // A clip whose pictures are overwritten and whose index is whole: the container opens, no picture decodes.
  std::vector<char> smashed = whole;
  // The search needs an explicit length, because the clip contains zero bytes that would end a C
  // string.
  size_t mdat = std::string_view(whole.data(), whole.size()).find("mdat");
  size_t moov = std::string_view(whole.data(), whole.size()).find("moov");
  ASSERT_LT(mdat, moov) << "the muxer writes the pictures before the index";
  // An MP4 box starts with a four-byte size and then its four-letter name. Starting after the name
  // and ending before the next box's size leaves both headers whole: with mdat at 40 and moov at
  // 100, bytes 44 to 95 are overwritten.
  for (size_t i = mdat + 4; i + 4 < moov; ++i) smashed[i] = char(bits());
  std::ofstream(File("smashed.mp4"), std::ios::binary).write(smashed.data(), std::streamsize(smashed.size()));

  struct Case {
    std::string url, named;
  } cases[] = {
      {File("truncated.mp4"), File("truncated.mp4")},
      {File("garbage.mp4"), File("garbage.mp4")},
      {File("empty.mp4"), File("empty.mp4")},
      {File("words.mp4"), File("words.mp4")},
      {File("smashed.mp4"), File("smashed.mp4")},
      {"file://" + File("missing.mp4"), File("missing.mp4")},
      {"http://127.0.0.1:9/clip.mp4", "http://127.0.0.1:9/clip.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    VideoPlayer* v = Player(c.url);
    int errors = 0, prepared = 0;
    v->errorReceived = [&](VideoPlayer&) { ++errors; };
    v->prepareCompleted = [&](VideoPlayer&) { ++prepared; };
    ::testing::internal::CaptureStderr();
    v->Play();
    bool failed = RunUntil([&] { return !v->error().empty(); });
    // Further frames after the failure would expose a second report of the same error.
    rt.RunFrames(10);
    // The capture ends before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(v->isPrepared());
    EXPECT_FALSE(v->isPlaying());
    EXPECT_NE(v->error().find(c.named), std::string::npos) << v->error();
    EXPECT_EQ(v->error().find('\n'), std::string::npos);
    // An exact match: the decoding libraries' own messages must not reach stderr either.
    EXPECT_EQ(log, "error: " + v->error() + "\n");
    EXPECT_FALSE(image->pixels());
    // The callbacks hold references to this round's counters, so the player is switched off before
    // those go out of scope.
    v->gameObject().SetActive(false);
  }
}

TEST(RawImageTest, TakesOnlyABufferOfItsSizeAndDrawsNothingWithout) {
  engine::Runtime rt;
  GameObject* go = GameObject::Create("Picture");
  go->AddComponent<engine::canvas::RectTransform>();
  RawImage* image = go->AddComponent<RawImage>();
  std::vector<engine::canvas::UIVertex> mesh;
  image->PopulateMesh(mesh);
  EXPECT_TRUE(mesh.empty());

  auto buffer = [](size_t n) { return std::make_shared<const std::vector<uint8_t>>(n, uint8_t(9)); };
  struct Case {
    int w, h;
    size_t bytes;
    // 2 x 3 pixels of four bytes need 24. The others are one byte short, one byte per pixel, an
    // empty picture whose size does match, and two negative sides whose product would also give
    // 24.
    bool taken;
  } cases[] = {{2, 3, 24, true}, {2, 3, 23, false}, {2, 3, 6, false}, {0, 3, 0, false}, {-2, -3, 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.bytes);
    image->Clear();
    // Read after Clear, so that only SetPixels can account for a change; a refused buffer must
    // leave the version as it was.
    uint64_t before = image->version();
    EXPECT_EQ(image->SetPixels(c.w, c.h, buffer(c.bytes)), c.taken);
    EXPECT_EQ(image->version() > before, c.taken);
    EXPECT_EQ(bool(image->pixels()), c.taken);
    mesh.clear();
    image->PopulateMesh(mesh);
    // Two triangles make the rectangle, hence six vertices.
    EXPECT_EQ(mesh.size(), c.taken ? 6u : 0u);
  }
  EXPECT_FALSE(image->SetPixels(2, 3, nullptr));

  // A portrait picture in a square keeps its shape, centred by the pivot.
  auto* rect = go->GetComponent<engine::canvas::RectTransform>();
  rect->SetSizeDelta({90, 90});
  ASSERT_TRUE(image->SetPixels(2, 3, buffer(24)));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    image->SetPreserveAspect(keep);
    mesh.clear();
    image->PopulateMesh(mesh);
    ASSERT_EQ(mesh.size(), 6u);
    float left = mesh[0].position.x, right = mesh[0].position.x;
    // Takes the extremes over all vertices, so the test does not depend on their order.
    for (const auto& v : mesh) left = std::min(left, v.position.x), right = std::max(right, v.position.x);
    // Height limits a 2:3 picture in a 90 x 90 square: 90 * 2 / 3 = 60 wide, from -30 to 30.
    // Without the kept shape it fills -45 to 45, and in both cases the edges sum to zero.
    EXPECT_FLOAT_EQ(right - left, keep ? 60.f : 90.f);
    EXPECT_FLOAT_EQ(left + right, 0.f);
  }
}

}  // namespace video_test
