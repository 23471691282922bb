// The promotional clip's download against a loopback server, with the data folder checked after each answer; the
// embedded clip's chunks; and the strict base64 both read.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ad_video.h"
#include "ads/video_ad_player.h"
#include "ads/video_ad_player_chunks.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/services/internal/codec.h"
#include "platform/services/loopback.h"
#include "platform/video/video_player.h"

namespace video_ad_test {

using engine::services::testing_support::Gate;
using engine::services::testing_support::Loopback;
using TovrinSDKSlim::VideoAdPlayer;
using TovrinSDKSlim::VideoAdPlayerChunks;

// Every file in the folder, by name, with its content.
std::map<std::string, std::string> Files(const std::filesystem::path& i_Dir) {
  // Looks at one folder level and reads in binary. Comparing the whole map also catches a leftover
  // or partial file under another name.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(i_Dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files[entry.path().filename().string()] = content.str();
  }
  return files;
}

// Bytes standing for a clip: every byte value, so a decoding slip shows.
std::string ClipBytes() {
  // 40 rounds of 256 make 10240 bytes. The XOR reorders each round (0, 1, 2, 3 becomes 1, 0, 3, 2
  // in round 1), so swapped or repeated blocks show. 10240 leaves a remainder of 1 when divided by
  // 3, so the base64 text also ends in padding.
  std::string bytes;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(char(b ^ round));
  return bytes;
}

// Gives each test an empty data folder, a runtime and a loopback server. Handlers are added by the
// test before it starts the server.
class VideoAdDownloadTest : public engine::services::testing_support::TempDirTest {
 protected:
  void SetUp() override {
    // The base class goes first, because it makes the folder that dir() names.
    TempDirTest::SetUp();
    engine::Application::SetPersistentDataPath(dir().string());
  }
  // Undoes SetUp in reverse: the objects go first, then the data path, and the folder last, so
  // nothing is left pointing into a removed folder.
  void TearDown() override {
    rt.DestroyAll();
    engine::Application::SetPersistentDataPath("");
    TempDirTest::TearDown();
  }
  // Runs the component's first frame against i_Url, waits for its download and takes the outcome.
  VideoAdPlayer* Download(const std::string& i_Url, double i_TimeoutSeconds = 10) {
    // The clip's player sits on an inactive child, so the component has to search inactive
    // descendants to find it.
    nlohmann::json scene = nlohmann::json::parse(R"({"name": "Ad", "components": [{"type": "VideoAdPlayer"}],
        "children": [{"name": "Clip", "active": false, "components": [{"type": "VideoPlayer"}]}]})");
    // The address goes in as plain text, whatever the field's name suggests.
    scene["components"][0]["VideoAdUrlBase64"] = i_Url;
    engine::GameObject* root = engine::Instantiate(engine::ParseTemplate(scene, "video_ad.json"));
    auto* ad = root->GetComponent<VideoAdPlayer>();
    // Must be set before the first frame, which starts the download.
    ad->DownloadTimeoutSeconds = i_TimeoutSeconds;
    rt.RunFrame(1 / 60.f);
    // Blocks until the transfer is over. The outcome is taken on the runtime's own thread in the
    // next frame, so the state and the player's address are read after that one.
    ad->WaitForDownload();
    rt.RunFrame(1 / 60.f);
    return ad;
  }
  engine::video::VideoPlayer* Player(VideoAdPlayer* i_Ad) {
    return i_Ad->transform().Find("Clip")->gameObject().GetComponent<engine::video::VideoPlayer>();
  }

  engine::Runtime rt;
  Loopback server;
};

TEST_F(VideoAdDownloadTest, ABase64AnswerIsWrittenWholeAndGivenToThePlayer) {
  const std::string clip = ClipBytes();
  server.server().Get("/ad.txt", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(engine::services::internal::Base64(clip), "text/plain");
  });
  server.Start();
  VideoAdPlayer* ad = Download(server.url("/ad.txt"));
  ASSERT_EQ(ad->DownloadState(), VideoAdPlayer::eDownload::Written) << ad->DownloadError();
  EXPECT_EQ(Files(dir()), (std::map<std::string, std::string>{{"VideoAd.mp4", clip}})) << "nothing else left";
  EXPECT_EQ(ad->PlayerUrl(), "file://" + (dir() / "VideoAd.mp4").string());
  EXPECT_EQ(Player(ad)->url(), ad->PlayerUrl()) << "the player found among the descendants";
}

// Each answer that is not a whole base64 text leaves the data folder as it was, and the player untouched.
TEST_F(VideoAdDownloadTest, AnyFailedAnswerWritesNothingAndPlaysNothing) {
  // Holds the stalled handler until all cases have run. It is opened at the end of the test, since
  // a handler still waiting would hold up the server's shutdown.
  Gate stall;
  auto& s = server.server();
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("VGhpcyBpcyBub3QgdGhlIGNsaXA=", "text/plain");  // valid base64: only the status refuses it
  });
  s.Get("/stalled", [&](const httplib::Request&, httplib::Response& res) {
    stall.Wait();
    res.set_content("TWFu", "text/plain");
  });
  s.Get("/oversized", [](const httplib::Request&, httplib::Response& res) {
    // One base64 group over the limit. The letters are valid base64, so the size is what refuses
    // it.
    res.set_content(std::string(VideoAdPlayer::k_MaxBase64Bytes + 4, 'A'), "text/plain");
  });
  s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    // Announces 8000 bytes, sends 4000 and then returns false, which makes the server drop the
    // connection. The half that arrives is 1000 complete base64 groups and would decode, so the
    // download has to notice that the answer is short.
    res.set_content_provider(8000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset >= 4000) return false;  // the connection drops halfway
      const std::string half(4000, 'A');
      sink.write(half.data(), half.size());
      return true;
    });
  });
  s.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
    // Starts with a valid group, so a decoder that stopped quietly at the first bad byte would
    // write a short clip.
    res.set_content("TWFu\x01TWFu and then some", "text/plain");
  });
  server.Start();
  // A local file of valid base64 beside the data folder: only the scheme rule keeps it out.
  const std::filesystem::path local = dir().string() + ".b64";
  std::ofstream(local) << "TWFu";

  struct Case {
    const char* name;
    std::string url;
    double timeout;
    const char* error;  // a part of the reason given
  };
  // The stalled case has a short timeout because it must run out; the others get 10 s so that a
  // slow machine does not turn their error into a timeout.
  const Case cases[] = {
      {"404", server.url("/missing"), 10, "404"},
      {"stalled server", server.url("/stalled"), 0.3, "timed out"},
      {"oversized answer", server.url("/oversized"), 10, "answer over"},
      {"answer cut mid-way", server.url("/cut"), 10, ""},
      {"invalid base64", server.url("/garbage"), 10, "not base64"},
      {"a file address", "file://" + local.string(), 10, "not an http"},
      {"another scheme", "ftp://127.0.0.1/ad.txt", 10, "not an http"},
      {"no address", "", 10, "not an http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoAdPlayer* ad = Download(c.url, c.timeout);
    EXPECT_EQ(ad->DownloadState(), VideoAdPlayer::eDownload::Failed);
    EXPECT_NE(ad->DownloadError().find(c.error), std::string::npos) << ad->DownloadError();
    // An empty pattern is found in any string, so this check is what demands a reason in such a
    // case.
    EXPECT_FALSE(ad->DownloadError().empty());
    EXPECT_TRUE(Files(dir()).empty()) << "the data folder holds " << Files(dir()).size() << " files";
    EXPECT_EQ(Player(ad)->url(), "");
    EXPECT_EQ(ad->PlayerUrl(), "");
    // Leaves one ad alive at a time. The folder is not emptied between cases, so a file written by
    // any of them would fail the later ones too.
    rt.DestroyAll();
  }
  stall.Open();
  std::filesystem::remove(local);
}

// A clip written by an earlier launch stays as it was when the next download fails.
TEST_F(VideoAdDownloadTest, AFailedDownloadLeavesTheEarlierClipWhole) {
  std::ofstream(dir() / "VideoAd.mp4", std::ios::binary) << "earlier clip";
  server.server().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(8000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset >= 4000) return false;
      const std::string half(4000, 'A');
      sink.write(half.data(), half.size());
      return true;
    });
  });
  server.Start();
  EXPECT_EQ(Download(server.url("/cut"))->DownloadState(), VideoAdPlayer::eDownload::Failed);
  // The old content must survive, so the download may not open the final file for writing before
  // the whole answer has arrived and decoded.
  EXPECT_EQ(Files(dir()), (std::map<std::string, std::string>{{"VideoAd.mp4", "earlier clip"}}));
}

TEST(VideoAdBase64, DecodesStandardTextAndRefusesAnythingElse) {
  struct Case {
    const char* text;
    // No value means the text is refused, which is different from decoding to zero bytes.
    std::optional<std::string> bytes;
  };
  // TWFu is 19, 22, 5, 46 in six-bit values, which regroup into the bytes 4D 61 6E, "Man". Line
  // breaks and spaces are skipped, even inside a group. Refused are empty text, an incomplete
  // group, padding in the wrong place or followed by more text, and characters outside the
  // standard alphabet, including the URL-safe - and _.
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TW\r\nFu TWE=\n", "ManMa"},
      {"+/+/", "\xfb\xff\xbf"},
      {"", std::nullopt},
      {"TWF", std::nullopt},
      {"TW=u", std::nullopt},
      {"TQ==TQ==", std::nullopt},
      {"T===", std::nullopt},
      {"====", std::nullopt},
      {"TWF!", std::nullopt},
      {"TW-_", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TovrinSDKSlim::AdVideo::DecodeBase64(c.text), c.bytes);
  }
}

// The same data folder handling as the download fixture, without a server.
class VideoAdChunksTest : public engine::services::testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    engine::Application::SetPersistentDataPath(dir().string());
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Application::SetPersistentDataPath("");
    TempDirTest::TearDown();
  }
  engine::Runtime rt;
};

TEST_F(VideoAdChunksTest, TextIsCutIntoPiecesOfTheSizeTheLastShorter) {
  struct Case {
    size_t length;
    int size;
    std::vector<size_t> pieces;
  };
  // 25000 is 2 x 10176 + 4648, so the third piece is shorter. 20352 is exactly two pieces and must
  // not leave an empty third, and empty text makes no file at all.
  const Case cases[] = {
      {25000, 10176, {10176, 10176, 4648}},
      {20352, 10176, {10176, 10176}},
      {5, 10176, {5}},
      {0, 10176, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text;
    // 7 and 64 share no factor, so the index visits all 64 characters before repeating, and a lost
    // or doubled character shows in the joined text.
    for (size_t i = 0; i < c.length; ++i)
      text.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7 % 64]);
    // An empty result means success; otherwise it is the reason for the refusal.
    ASSERT_EQ(VideoAdPlayerChunks::ConvertToStringChunks(text, c.size), "");
    std::map<std::string, std::string> files = Files(dir());
    ASSERT_EQ(files.size(), c.pieces.size());
    std::string joined;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      // Names are built from the number because the map sorts them as text, where part_10 comes
      // before part_2. A missing name gives an empty piece, which fails the size check.
      const std::string& piece = files["part_" + std::to_string(i) + ".txt"];
      EXPECT_EQ(piece.size(), c.pieces[i]) << i;
      joined += piece;
    }
    EXPECT_EQ(joined, text) << "consecutive pieces in order";
    // The next case counts the files in the same folder, so this one's pieces have to go.
    for (const auto& [name, _] : files) std::filesystem::remove(dir() / name);
  }
  // A piece size of 0 must be refused with a reason and write nothing.
  EXPECT_NE(VideoAdPlayerChunks::ConvertToStringChunks("TWFu", 0), "");
  EXPECT_TRUE(Files(dir()).empty());
}

TEST_F(VideoAdChunksTest, TheEmbeddedClipIsWrittenAndGivenToThePlayerOnlyWhenItIsBase64) {
  const std::string clip = ClipBytes();
  for (bool valid : {true, false}) {
    SCOPED_TRACE(valid);
    // The player and the chunks component share one object, and "." points the reference at that
    // object itself.
    nlohmann::json scene = nlohmann::json::parse(R"({"name": "Ad", "components": [{"type": "VideoPlayer"},
        {"type": "VideoAdPlayerChunks", "VideoPlayer": "."}]})");
    // The invalid text is one good group and a stray character, so the good part must not be
    // written on its own.
    scene["components"][1]["base64video"] = valid ? engine::services::internal::Base64(clip) : "TWFu!";
    engine::GameObject* root = engine::Instantiate(engine::ParseTemplate(scene, "video_ad_chunks.json"));
    // One frame is enough and there is nothing to wait for: the embedded clip is decoded and
    // written within it.
    rt.RunFrame(1 / 60.f);
    auto* player = root->GetComponent<engine::video::VideoPlayer>();
    if (valid) {
      EXPECT_EQ(Files(dir()), (std::map<std::string, std::string>{{"videoad.mp4", clip}}));
      EXPECT_EQ(player->url(), "file://" + (dir() / "videoad.mp4").string());
    } else {
      EXPECT_TRUE(Files(dir()).empty());
      EXPECT_EQ(player->url(), "");
    }
    rt.DestroyAll();
    // The second round expects an empty folder, so the first round's clip must go. The folder
    // itself is made again because the data path still points to it and Files() has to be able to
    // open it.
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(dir());
  }
}

}  // namespace video_ad_test
