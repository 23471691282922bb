// The VAST reader on its own: clock and skip-offset forms, CDATA and whitespace around addresses, what it refuses.
#include "platform/services/internal/vast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::services::internal {
namespace {

struct ClockCase {
  std::string text;
  bool ok;
  double seconds;
};

TEST(VastReader, ClocksAndSkipOffsets) {
  const std::vector<ClockCase> clocks = {
      {"00:00:06", true, 6},          {"00:01:02.5", true, 62.5},   {"01:00:00.125", true, 3600.125},
      {"00:00:15.05", true, 15.05},   {"99:59:59.999", true, 359999.999},
      {"00:00:6", false, 0},          {"0:00:06", false, 0},        {"00:60:00", false, 0},
      {"00:00:60", false, 0},         {"00:00:05.1234", false, 0},  {"00:00:05.", false, 0},
      {"00:00:05,5", false, 0},       {"", false, 0},               {"aa:bb:cc", false, 0},
      {"00:00:06 ", false, 0},        {"-0:00:06", false, 0},
  };
  for (const ClockCase& c : clocks) {
    SCOPED_TRACE(c.text);
    double seconds = -1;
    EXPECT_EQ(ParseVastClock(c.text, seconds), c.ok);
    if (c.ok) {
      EXPECT_NEAR(seconds, c.seconds, 1e-9);
    }
  }

  const std::vector<ClockCase> offsets = {  // of an 8-second ad
      {"25%", true, 2},      {"12.5%", true, 1},     {"0%", true, 0},     {"100%", true, 8},
      {"00:00:05", true, 5}, {"00:00:01.500", true, 1.5},
      {"150%", false, 0},    {"%", false, 0},         {"-5%", false, 0},   {"5", false, 0},
      {"1e1%", false, 0},    {"25 %", false, 0},      {"soon", false, 0},
  };
  for (const ClockCase& c : offsets) {
    SCOPED_TRACE(c.text);
    double seconds = -1;
    EXPECT_EQ(ParseSkipOffset(c.text, 8, seconds), c.ok);
    if (c.ok) {
      EXPECT_NEAR(seconds, c.seconds, 1e-9);
    }
  }
}

std::string inlineWith(const std::string& linearAttrs, const std::string& duration, const std::string& media) {
  return "<VAST version=\"4.1\"><Ad><InLine><Impression>\n\t https://a.example/imp \n</Impression>"
         "<Impression><![CDATA[https://a.example/imp2?x=1&y=2]]></Impression>"
         "<Creatives><Creative><Linear" + linearAttrs + "><Duration>" + duration + "</Duration>"
         "<TrackingEvents><Tracking event=\"start\">  <![CDATA[ https://a.example/start ]]>  </Tracking>"
         "<Tracking event=\"complete\"></Tracking></TrackingEvents>"
         "<VideoClicks><ClickThrough>\n  https://a.example/click\n</ClickThrough></VideoClicks>"
         "<MediaFiles>" + media + "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

TEST(VastReader, TakesAddressesOutOfCdataAndWhitespace) {
  const VastRead read = ReadVast(inlineWith(R"( skipoffset=" 20% ")", " 00:00:10.000 ",
                                            R"(<MediaFile type=" Video/MP4 " delivery="progressive">
                                                 <![CDATA[
                                                   https://a.example/clip.mp4
                                                 ]]>
                                               </MediaFile>)"));
  ASSERT_EQ(read.error, 0) << read.message;
  const VastAd& ad = read.ad;
  EXPECT_EQ(ad.kind, VastAd::Kind::InLine);
  EXPECT_EQ(ad.version, "4.1");
  EXPECT_EQ(ad.impressions, (std::vector<std::string>{"https://a.example/imp", "https://a.example/imp2?x=1&y=2"}));
  EXPECT_DOUBLE_EQ(ad.durationSeconds, 10);
  EXPECT_DOUBLE_EQ(ad.skipOffsetSeconds, 2);
  // An empty Tracking element is no address.
  EXPECT_EQ(ad.linearTracking, (VastEvents{{"start", "https://a.example/start"}}));
  EXPECT_EQ(ad.clickThrough, "https://a.example/click");
  ASSERT_EQ(ad.mediaFiles.size(), 1u);
  EXPECT_EQ(ad.mediaFiles[0].url, "https://a.example/clip.mp4");
  EXPECT_EQ(ad.mediaFiles[0].type, "video/mp4");
}

struct ReadCase {
  const char* name;
  std::string xml;
  int error;
  VastAd::Kind kind;
};

TEST(VastReader, WhatItReadsAndWhatItRefuses) {
  const std::string ok = R"(<MediaFile type="video/mp4">https://a.example/c.mp4</MediaFile>)";
  const std::vector<ReadCase> cases = {
      {"empty answer", R"(<VAST version="4.0"/>)", 0, VastAd::Kind::None},
      {"empty answer, whitespace", "<?xml version=\"1.0\"?>\n<VAST version=\"4.2\">\n  \n</VAST>\n", 0,
       VastAd::Kind::None},
      {"earlier version", R"(<VAST version="3.0"/>)", 0, VastAd::Kind::None},
      {"no skipoffset", inlineWith("", "00:00:06", ok), 0, VastAd::Kind::InLine},
      {"wrapper",
       R"(<VAST version="4.1"><Ad><Wrapper><VASTAdTagURI> <![CDATA[https://b.example/tag]]> </VASTAdTagURI></Wrapper></Ad></VAST>)",
       0, VastAd::Kind::Wrapper},
      {"nothing", "", k_ErrorMalformed, VastAd::Kind::None},
      {"not closed", R"(<VAST version="4.1"><Ad>)", k_ErrorMalformed, VastAd::Kind::None},
      {"text", "no ad today", k_ErrorMalformed, VastAd::Kind::None},
      {"other root", R"(<vast version="4.1"/>)", k_ErrorMalformed, VastAd::Kind::None},
      {"no version", R"(<VAST/>)", k_ErrorMalformed, VastAd::Kind::None},
      {"unknown version", R"(<VAST version="5.0"/>)", k_ErrorMalformed, VastAd::Kind::None},
      {"version text", R"(<VAST version="4.x"/>)", k_ErrorMalformed, VastAd::Kind::None},
      {"ad of neither kind", R"(<VAST version="4.1"><Ad><Other/></Ad></VAST>)", k_ErrorMalformed,
       VastAd::Kind::None},
      {"wrapper with no tag", R"(<VAST version="4.1"><Ad><Wrapper><VASTAdTagURI>  </VASTAdTagURI></Wrapper></Ad></VAST>)",
       k_ErrorMalformed, VastAd::Kind::None},
      {"no duration", inlineWith("", "", ok), k_ErrorMalformed, VastAd::Kind::None},
      {"bad duration", inlineWith("", "6s", ok), k_ErrorMalformed, VastAd::Kind::None},
      {"bad skipoffset", inlineWith(R"( skipoffset="5s")", "00:00:06", ok), k_ErrorMalformed, VastAd::Kind::None},
      {"a line break where the duration goes", inlineWith("", "00:00:\nwarning: forged", ok), k_ErrorMalformed,
       VastAd::Kind::None},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VastRead read = ReadVast(c.xml);
    EXPECT_EQ(read.error, c.error) << read.message;
    EXPECT_EQ(read.error == 0, read.message.empty()) << read.message;
    EXPECT_EQ(read.message.find('\n'), std::string::npos) << "the message goes into one log line";
    if (c.error == 0) {
      EXPECT_EQ(read.ad.kind, c.kind);
    }
  }
  EXPECT_EQ(ReadVast(cases[4].xml).ad.adTagUri, "https://b.example/tag");
}

TEST(VastReader, OnlyWebAddressesAreRequested) {
  for (const char* url : {"http://a.example/x", "https://a.example:8443/x?y=1", "HTTPS://a.example/"})
    EXPECT_TRUE(IsWebAddress(url)) << url;
  for (const char* url : {"file:///etc/passwd", "ftp://a.example/", "https://", "javascript:alert(1)", "", "//a/x"})
    EXPECT_FALSE(IsWebAddress(url)) << url;
}

}  // namespace
}  // namespace engine::services::internal
