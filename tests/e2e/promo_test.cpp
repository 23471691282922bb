// The promo command of the real program: its refusals, and the clips it makes under Xvfb, decoded again here with
// libavformat as any player would read them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "e2e_support.h"

// Runs the promo command as a separate process and judges what it leaves behind: exit status,
// error text, the files in the test's folder, and the clips and pictures read back. Refusals,
// chunks and banners go through e2e::run, which blocks until the command ends. Rendering a clip
// needs a window, so PromoClipTest first starts Xvfb, learns its display number through a pipe and
// hands that display to the game, both held as Child objects. decode and clipBands reduce a video
// to numbers the tests can compare, and loadPng does the same for a picture.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller and not as an exception.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Looks for an executable file of this name in each PATH folder. An unset PATH counts as empty and
// gives false; empty entries are skipped.
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((fs::path(d) / name).c_str(), X_OK) == 0) return true;
  return false;
}

// A child with its output in files, ended by its id.
class Child {
 public:
  // A test that returns early on a failed ASSERT still leaves no process behind.
  ~Child() { Stop(); }
  // Starts the program without waiting for it; false means it could not be spawned. m_Pid is
  // overwritten, so an earlier child must have ended, through Wait or Stop, before the same object
  // starts another.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& err,
             int keepFd = -1) {
    // The pointers borrow from args and env, which only have to live until posix_spawnp returns.
    // Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child gets the caller's descriptor as number 3, the number Xvfb is told to write to. The
    // caller still owns keepFd and has to close its own copy.
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    // A bare name such as Xvfb is searched for in PATH. The environment is exactly env; nothing
    // else of the test's own environment is passed on.
    int rc = posix_spawnp(&m_Pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) m_Pid = -1;
    return rc == 0;
  }
  // Also collects the exit status, so this is where a finished child is reaped. WNOHANG makes
  // waitpid return 0 while the child still runs.
  bool Running() {
    if (m_Pid < 0) return false;
    int st = 0;
    if (::waitpid(m_Pid, &st, WNOHANG) == 0) return true;
    // A death by signal is told apart from a normal exit the way a shell does it: SIGTERM (15)
    // becomes 143, SIGKILL (9) becomes 137.
    m_Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    // Once reaped, the id may be given to another process. Forgetting it here keeps Signal and
    // Stop from hitting a stranger, and waitpid from being called twice for one child.
    m_Pid = -1;
    return false;
  }
  // Polls every 20 ms until the child ends. An empty result means only that the time ran out, with
  // the child still running; a child that was never started gives -1 at once.
  std::optional<int> Wait(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
      if (Clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_Status;
  }
  void Signal(int sig) {
    // Running is asked first so that no signal goes to an id that has been given up.
    if (Running()) ::kill(m_Pid, sig);
  }
  // Asks politely first, so the program can clean up, and forces the end after 3 seconds. May be
  // called repeatedly or on a child never started; the second Wait reaps the killed process.
  void Stop() {
    if (!Running()) return;
    ::kill(m_Pid, SIGTERM);
    if (!Wait(3)) {
      ::kill(m_Pid, SIGKILL);
      Wait(3);
    }
  }

 private:
  pid_t m_Pid = -1;
  int m_Status = -1;
};

// What a player reads back from a clip.
struct Decoded {
  // Empty when the file opened and has a video stream; the other fields mean something only then.
  std::string error;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0;
  int frames = 0;             // decoded, not the header's claim
  double seconds = 0;         // the stream's duration
  double frameRate = 0;
  double firstLuma = 0, lastLuma = 0;  // mean brightness of the first and last frames
  double lastSpread = 0;      // how far the last frame's luma strays from its mean: 0 for a flat picture
  double changed = 0;         // share of luma samples that differ by more than 16 between first and last frame
};

// Decodes the whole video stream and keeps the luma of the first and last frames for comparison.
// Needs a pixel format whose plane 0 holds 8-bit luma.
Decoded decode(const fs::path& file) {
  Decoded d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) {
    d.error = "cannot open " + file.string();
    return d;
  }
  avformat_find_stream_info(fmt, nullptr);
  int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (si < 0) {
    d.error = "no video stream in " + file.string();
    avformat_close_input(&fmt);
    return d;
  }
  AVStream* st = fmt->streams[si];
  d.codec = st->codecpar->codec_id;
  d.width = st->codecpar->width;
  d.height = st->codecpar->height;
  // Duration counts in units of the stream's time base: 30720 units of 1/15360 s are 2 seconds.
  d.seconds = st->duration * av_q2d(st->time_base);
  d.frameRate = av_q2d(st->avg_frame_rate);
  const AVCodec* dec = avcodec_find_decoder(d.codec);
  AVCodecContext* c = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(c, st->codecpar);
  avcodec_open2(c, dec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  std::vector<uint8_t> first, last;
  // Copies row by row because linesize may be wider than the picture through padding, which would
  // otherwise be counted as luma.
  auto take = [&] {
    std::vector<uint8_t> luma(size_t(f->width) * f->height);
    for (int y = 0; y < f->height; ++y)
      std::copy_n(f->data[0] + size_t(y) * f->linesize[0], f->width, luma.begin() + size_t(y) * f->width);
    // The first frame is copied here, before luma is moved into last; a clip of one frame
    // therefore has equal first and last.
    if (d.frames == 0) first = luma;
    last = std::move(luma);
    ++d.frames;
  };
  // One packet may yield no frame or several. Taking all that are ready also leaves the decoder
  // free to accept the next packet.
  auto drain = [&] {
    while (avcodec_receive_frame(c, f) == 0) take();
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == si && avcodec_send_packet(c, pkt) == 0) drain();
    av_packet_unref(pkt);
  }
  // A null packet tells the decoder that the input is over, so it releases the frames it still
  // holds back for reordering. Without it the frame count would come out short and last would be
  // too early a frame.
  avcodec_send_packet(c, nullptr);
  drain();
  auto mean = [](const std::vector<uint8_t>& v) {
    double s = 0;
    for (uint8_t x : v) s += x;
    return v.empty() ? 0 : s / v.size();
  };
  d.firstLuma = mean(first);
  d.lastLuma = mean(last);
  // Mean absolute distance from the mean: samples 10 and 30 have mean 20 and spread 10.
  for (uint8_t x : last) d.lastSpread += std::abs(x - d.lastLuma);
  if (!last.empty()) d.lastSpread /= last.size();
  size_t diff = 0;
  // The margin of 16 keeps small compression noise from counting as movement. The difference is
  // taken as int, since bytes could not hold a negative one.
  for (size_t i = 0; i < first.size() && i < last.size(); ++i) diff += std::abs(int(first[i]) - int(last[i])) > 16;
  d.changed = first.empty() ? 0 : double(diff) / first.size();
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  avformat_close_input(&fmt);
  return d;
}

using e2e::BinaryTest;
using PromoOptionsTest = BinaryTest;

// Refused before any window opens, with the reason on one line.
TEST_F(PromoOptionsTest, RefusesBadOptions) {
  // Each says is searched for as a part of the error text, so an entry may quote just the piece
  // that matters. The arguments pass through a shell, which turns '' into an empty argument.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"promo", "promo needs --out FILE.mp4"},
      {"promo --out c.mp4 --seconds 0", "--seconds takes 0.5 to 60"},
      {"promo --out c.mp4 --seconds 61", "--seconds takes 0.5 to 60"},
      {"promo --out c.mp4 --seconds six", "--seconds takes"},
      {"promo --out c.mp4 --size 361x640", "promo --size takes even numbers"},
      {"promo --out c.mp4 --size 360", "--size takes WIDTHxHEIGHT"},
      {"promo --out c.mp4 --level 0", "--level takes a level from 1"},
      {"promo --out c.mp4 --level x", "--level takes a level from 1"},
      {"promo --out", "--out needs a value"},
      {"promo --out ''", "--out needs a file"},
      {"promo --out c.mp4 --bot idle", "promo takes only --out, --seconds, --size, --seed, --level and --assets, not --bot"},
      {"promo --out c.mp4 --data-dir d", "not --data-dir"},
      {"promo --out c.mp4 --screenshot s.png --at 1", "promo takes only"},
      {"promo --out c.mp4 --headless", "promo and --headless are two commands"},
      {"promo --out c.mp4 prefs dump", "unknown argument \"prefs\""},
      {"--out c.mp4", "--out goes with promo"},
      {"--headless --levels 1 --level 3", "--level goes with promo"},
      {"--seconds 3", "--seconds goes with promo"},
      {"prefs dump --out c.mp4", "prefs dump takes only --data-dir, not --out"},
      {"promo chunks --size 10176", "promo chunks needs --out DIR"},
      {"promo chunks --size 0 --out c.mp4", "promo chunks --size takes a whole number of characters, not \"0\""},
      {"promo chunks --size 360x640 --out c.mp4", "promo chunks --size takes a whole number"},
      {"promo chunks --out c.mp4 --seconds 2", "promo chunks takes only --size and --out, not --seconds"},
      {"promo --out c.mp4 --size 10176", "--size takes WIDTHxHEIGHT"},
      {"promo banner --out c.mp4", "promo banner needs --from CLIP.mp4 and --out FILE.png"},
      {"promo banner --from c.mp4", "promo banner needs --from CLIP.mp4 and --out FILE.png"},
      {"promo banner --from c.mp4 --out c.mp4 --seconds 2", "promo banner takes only --from and --out, not --seconds"},
      {"promo banner --from '' --out c.mp4", "--from needs a clip"},
      {"promo --out c.mp4 --from c.mp4", "promo takes only"},
      {"--headless --from c.mp4", "--from goes with promo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The replacement ends in clip.mp4, which does not itself contain c.mp4, so the loop below
    // ends once every occurrence is replaced.
    std::string args = c.args;
    // The clip's name inside the test's folder, so anything written by mistake is seen.
    for (size_t at; (at = args.find("c.mp4")) != std::string::npos;) args.replace(at, 5, (dir / "clip.mp4").string());
    // run keeps its own error file outside dir, so the folder stays empty unless the command
    // writes to it.
    e2e::Result r = e2e::run(args + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "a refused command wrote something";
  }
}

// Gathers 6 bits per character and emits a byte whenever 8 are ready. For "TWFu" the values are
// 19, 22, 5 and 46: after two characters 12 bits are held, the top 8 are 77 ('M') and 4 remain;
// the next two give 'a' and 'n'. ok turns false on a length that is not a multiple of 4, a
// character outside the alphabet, or padding before the last two places.
std::string base64Decode(const std::string& text, bool& ok) {
  static const std::string k_Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  ok = text.size() % 4 == 0;
  for (size_t i = 0; i < text.size() && ok; ++i) {
    if (text[i] == '=') {
      ok = i + 2 >= text.size();
      continue;
    }
    size_t v = k_Alphabet.find(text[i]);
    if (v == std::string::npos) ok = false;
    // Bits already emitted stay above the live ones and are cut off by the 0xFF mask.
    value = (value << 6) | int(v);
    if ((bits += 6) >= 8) out.push_back(char((value >> (bits -= 8)) & 0xFF));
  }
  return out;
}

// The pieces put back together are the clip the program carries, and it plays.
TEST_F(PromoOptionsTest, ChunksJoinIntoThePlayableClip) {
  constexpr size_t k_Size = 10176;
  fs::path out = dir / "pieces";
  e2e::Result r = e2e::run("promo chunks --size " + std::to_string(k_Size) + " --out " + out.string());
  // A build may carry no clip; the command then exits with 1 and must not have created the folder.
  // Any other failure is caught by the status check below.
  if (r.status == 1 && r.err.find("built without a clip") != std::string::npos) {
    EXPECT_FALSE(fs::exists(out));
    GTEST_SKIP() << "this build carries no clip: " << r.err;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  // The count comes from the folder and the names from the index, so a gap or a stray name makes
  // some part_N read as empty and fail its size check. For example, 25000 characters would be
  // pieces 0 and 1 of 10176 and piece 2 of 4648.
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(out)) ++n, (void)e;
  ASSERT_GT(n, 1u);
  std::string joined;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    fs::path piece = out / ("part_" + std::to_string(i) + ".txt");
    std::string text = readFile(piece);
    // Every piece full but the last, which is never empty.
    if (i + 1 < n)
      EXPECT_EQ(text.size(), k_Size);
    else
      EXPECT_TRUE(text.size() >= 1 && text.size() <= k_Size) << text.size();
    joined += text;
  }
  bool ok = false;
  std::string bytes = base64Decode(joined, ok);
  ASSERT_TRUE(ok) << "the pieces are not base64 text";
  fs::path clip = dir / "joined.mp4";
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // decode opens it.
  std::ofstream(clip, std::ios::binary) << bytes;
  Decoded d = decode(clip);
  ASSERT_EQ(d.error, "");
  EXPECT_GT(d.frames, 0);
  EXPECT_GT(d.width, 0);
}

// The real program on a display of its own.
class PromoClipTest : public BinaryTest {
 protected:
  // Returns with m_Display set only after Xvfb has reported its number, so the game does not start
  // before the display exists.
  void SetUp() override {
    BinaryTest::SetUp();
    ASSERT_TRUE(onPath("Xvfb")) << "Xvfb is not installed: run scripts/setup";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Xvfb picks a free display and names it on fd 3, so parallel runs never collide.
    bool started = m_X.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"},
                             env(""), dir / "xvfb.err", fds[1]);
    ::close(fds[1]);
    // The number may arrive in pieces, so reading goes on to the newline. The test closed its own
    // write end above; if Xvfb dies, read then returns 0 and the loop ends at once instead of
    // running out the 30 seconds. "7" and a newline become display ":7".
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto until = Clock::now() + std::chrono::seconds(30);
    while (started && Clock::now() < until && number.find('\n') == std::string::npos) {
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[16];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start:\n" << readFile(dir / "xvfb.err");
    m_Display = ":" + number.substr(0, number.find('\n'));
  }
  // The game goes before the display it draws on, and both before the folder that holds their
  // error files. GoogleTest calls this even when SetUp failed, which Stop allows for.
  void TearDown() override {
    m_Game.Stop();
    m_X.Stop();
    BinaryTest::TearDown();
  }

  // The test's own environment with the display settings replaced. Inherited entries are dropped
  // first, so no name appears twice and the game cannot open a window on the desktop of whoever
  // runs the tests. An empty display, as for Xvfb itself, leaves DISPLAY out.
  std::vector<std::string> env(const std::string& display) const {
    std::vector<std::string> e;
    for (char** p = environ; *p; ++p) {
      std::string_view v(*p);
      if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("SDL_VIDEODRIVER=") ||
          v.starts_with("ASAN_OPTIONS="))
        continue;
      e.emplace_back(v);
    }
    // The software GL driver and D-Bus leave unfreed blocks at exit that a sanitizer build would report.
    e.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (!display.empty()) e.push_back("DISPLAY=" + display);
    e.push_back("SDL_VIDEODRIVER=x11");
    return e;
  }

  void startPromo(const std::vector<std::string>& extra) {
    std::vector<std::string> args{CROWDSUMO_BIN, "promo"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(m_Game.Start(args, env(m_Display), dir / "game.err"));
  }
  std::string said() const { return readFile(dir / "game.err"); }

  // Every file in the folder but the display's log.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (e.path().filename() != "xvfb.err" && e.path().filename() != "game.err")
        out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets callers compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  Child m_X, m_Game;
  std::string m_Display;
};

TEST_F(PromoClipTest, ClipDecodesToTheAskedSizeLengthAndFrames) {
  const struct {
    int width, height;
    double seconds;
    const char* level;
  } cases[] = {{360, 640, 2, "1"}, {240, 426, 1.5, "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    fs::path clip = dir / ("clip_" + std::to_string(c.width) + ".mp4");
    // A stream prints 1.5 as "1.5" and 2 as "2", where std::to_string would add six decimals.
    std::ostringstream seconds;
    seconds << c.seconds;
    startPromo({"--out", clip.string(), "--seconds", seconds.str(), "--size",
                std::to_string(c.width) + "x" + std::to_string(c.height), "--seed", "5", "--level", c.level});
    ASSERT_EQ(m_Game.Wait(240), 0) << said();
    Decoded d = decode(clip);
    ASSERT_EQ(d.error, "");
    // H.264 whenever this libavcodec can make it, as the program chooses.
    EXPECT_EQ(d.codec, avcodec_find_encoder(AV_CODEC_ID_H264) ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // At 30 frames a second, 2 s must give 60 frames and 1.5 s 45. The duration below may be off
    // by half a frame.
    EXPECT_EQ(d.frames, int(std::lround(c.seconds * 30)));
    EXPECT_NEAR(d.seconds, c.seconds, 0.5 / 30);
    EXPECT_NEAR(d.frameRate, 30, 0.01);
    // The game's picture, and the game moving: not a flat or frozen frame.
    EXPECT_GT(d.lastSpread, 8);
    // The black frames before the first picture are left out (black is luma 16).
    EXPECT_GT(d.firstLuma, 24) << "the clip starts black";
    EXPECT_GT(d.changed, 0.01);
    EXPECT_LT(fs::file_size(clip), 1u << 20);
  }
  // Only the clips: the temporary names were renamed away.
  EXPECT_EQ(files(), (std::vector<std::string>{"clip_240.mp4", "clip_360.mp4"}));
}

// A run cut short leaves the clip that was there before, and no half file beside it.
TEST_F(PromoClipTest, StoppedRunLeavesTheOldClipAndNoPart) {
  fs::path clip = dir / "clip.mp4";
  std::ofstream(clip) << "the clip before";
  // The longest length allowed, so that the signal arrives while the clip is still being written.
  startPromo({"--out", clip.string(), "--seconds", "60"});
  auto until = Clock::now() + std::chrono::seconds(120);
  // Waits for a part file with bytes in it: stopping earlier would not show that a half-written
  // file is cleared away.
  auto partShown = [&] {
    for (const std::string& f : files())
      if (f.starts_with("clip.mp4.part") && fs::file_size(dir / f) > 0) return true;
    return false;
  };
  while (!partShown() && m_Game.Running() && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(partShown()) << "the clip was never started:\n" << said();
  m_Game.Signal(SIGTERM);
  std::optional<int> status = m_Game.Wait(60);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(said().find("no clip written"), std::string::npos) << said();
  EXPECT_EQ(readFile(clip), "the clip before");
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mp4"});
}

TEST_F(PromoClipTest, UnwritableTargetFailsWithItsName) {
  // The folder is left uncreated on purpose. The command must fail with 1, not the 2 of refused
  // options, and must not create the folder itself.
  fs::path clip = dir / "missing" / "clip.mp4";
  startPromo({"--out", clip.string(), "--seconds", "1"});
  ASSERT_EQ(m_Game.Wait(120), 1) << said();
  EXPECT_NE(said().find((dir / "missing").string()), std::string::npos) << said();
  EXPECT_EQ(files(), std::vector<std::string>{});
}

// The banner as a player's image reader sees it.
struct Png {
  // Width stays 0 when the picture cannot be read, which the callers' size checks catch. channels
  // is the file's own count, although rgb is converted to three.
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> rgb;     // width × height × 3
  double luma = 0, spread = 0;  // mean brightness (0 to 255) and the mean distance from it
};

Png loadPng(const fs::path& file) {
  Png p;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &p.channels, 3);
  if (!data) return p;
  p.rgb.assign(data, data + size_t(p.width) * p.height * 3);
  stbi_image_free(data);
  std::vector<double> l;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    l.push_back(0.299 * p.rgb[i] + 0.587 * p.rgb[i + 1] + 0.114 * p.rgb[i + 2]);
  // The mean has to be complete before the second loop measures distances from it.
  for (double x : l) p.luma += x / l.size();
  for (double x : l) p.spread += std::abs(x - p.luma) / l.size();
  return p;
}

// Mean luma (0 to 255) of the band across the middle of the clip's middle frame, the band the banner shows, and of
// the band at the top, to tell them apart.
struct Bands {
  // Stays -1 when the clip cannot be opened or the middle frame is never reached.
  double middle = -1, top = -1;
};

// bandHeightPerWidth640 is the band's height for a picture 640 wide and is scaled to the clip:
// with 100, a clip 360 wide gives 36000 / 640 = 56 rows, which in a height of 640 start at row
// 292.
Bands clipBands(const fs::path& file, int bandHeightPerWidth640) {
  Bands b;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return b;
  avformat_find_stream_info(fmt, nullptr);
  int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* dec = avcodec_find_decoder(fmt->streams[si]->codecpar->codec_id);
  AVCodecContext* c = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(c, fmt->streams[si]->codecpar);
  avcodec_open2(c, dec, nullptr);
  const int64_t count = fmt->streams[si]->nb_frames;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  int64_t index = 0;
  auto band = [&](int y0, int rows) {
    double s = 0;
    for (int y = y0; y < y0 + rows; ++y)
      for (int x = 0; x < f->width; ++x) s += f->data[0][size_t(y) * f->linesize[0] + x];
    // The scaling below maps 16 to 0 and 235 to 255, so the result can be compared with the luma
    // loadPng computes from RGB.
    double mean = s / (double(rows) * f->width);
    // Limited-range luma as the encoder stores it, back to 0 to 255.
    return c->color_range == AVCOL_RANGE_JPEG ? mean : (mean - 16) * 255 / 219;
  };
  auto drain = [&] {
    while (avcodec_receive_frame(c, f) == 0) {
      // Frames are counted as they come out of the decoder, in display order; of 60 frames, index
      // 30 is measured. The others are still decoded, because later frames depend on them.
      if (index++ != count / 2) continue;
      const int rows = f->width * bandHeightPerWidth640 / 640;
      b.middle = band((f->height - rows) / 2, rows);
      b.top = band(0, rows);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == si && avcodec_send_packet(c, pkt) == 0) drain();
    av_packet_unref(pkt);
  }
  avcodec_send_packet(c, nullptr);
  drain();
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  avformat_close_input(&fmt);
  return b;
}

using PromoBannerTest = BinaryTest;

// Each clip gives a 640x100 picture of its own middle band; nothing but the PNG is left in the folder.
TEST_F(PromoBannerTest, MiddleBandOfEachClipBecomesA640x100Png) {
  std::vector<Png> made;
  for (const char* name : {"arena_rush", "crowd_clash"}) {
    SCOPED_TRACE(name);
    const fs::path clip = fs::path(CROWDSUMO_ASSETS) / "promo" / (std::string(name) + ".mp4");
    const fs::path out = dir / (std::string(name) + ".png");
    e2e::Result r = e2e::run("promo banner --from " + clip.string() + " --out " + out.string());
    ASSERT_EQ(r.status, 0) << r.err;
    Png p = loadPng(out);
    ASSERT_EQ(p.width, 640) << stbi_failure_reason();
    EXPECT_EQ(p.height, 100);
    EXPECT_GT(p.spread, 4) << "a flat picture";
    const Bands b = clipBands(clip, 100);
    ASSERT_GE(b.middle, 0) << "cannot decode " << clip;
    // The margin of 6 leaves room for scaling and colour conversion. The top band is only printed,
    // to show whether a wrong banner was cut from there.
    EXPECT_NEAR(p.luma, b.middle, 6) << "top band " << b.top;
    made.push_back(std::move(p));
  }
  // Guards against one fixed picture being written whatever the clip.
  EXPECT_NE(made[0].rgb, made[1].rgb);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"arena_rush.png", "crowd_clash.png"}));
}

// A clip that cannot be read is refused with exit 2 and one line naming it; the banner already there stays.
TEST_F(PromoBannerTest, UnreadableClipIsRefusedAndTheOldBannerKept) {
  std::ofstream(dir / "text.mp4") << "not a clip at all";
  std::ofstream(dir / "empty.mp4");
  fs::create_directories(dir / "folder.mp4");
  const fs::path out = dir / "banner.png";
  const struct {
    const char* from;
    const char* says;
  } cases[] = {
      {"missing.mp4", "no clip at "},
      {"folder.mp4", "no clip at "},
      {"text.mp4", "cannot read the clip "},
      {"empty.mp4", "cannot read the clip "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // Written anew for each case, so every refusal is tested against an existing banner.
    std::ofstream(out) << "the banner before";
    const fs::path from = dir / c.from;
    e2e::Result r = e2e::run("promo banner --from " + from.string() + " --out " + out.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says + from.string()), std::string::npos) << r.err;
    EXPECT_EQ(readFile(out), "the banner before");
    EXPECT_FALSE(fs::exists(dir / "banner.png.part"));
  }
}

// What the shipped settings name is a banner the kit can serve.
TEST(PromoBannerShipped, SettingsNameA640x100BannerInTheAssets) {
  // Reads the shipped settings directly, without starting the program. A missing key or malformed
  // JSON throws and so fails the test; the image path is taken relative to the assets folder.
  std::ifstream in(fs::path(CROWDSUMO_ASSETS) / "config" / "GameSettings.json");
  const std::string image = nlohmann::json::parse(in).at("AdsMediation").at("HouseBannerImage").get<std::string>();
  ASSERT_FALSE(image.empty());
  Png p = loadPng(fs::path(CROWDSUMO_ASSETS) / image);
  EXPECT_EQ(p.width, 640) << image << ": " << (p.rgb.empty() ? stbi_failure_reason() : "");
  EXPECT_EQ(p.height, 100);
}

}  // namespace
