// The error record failures carry and the three callback holders: what each raise calls, how a request's holder is
// made from the global one, and which placement it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ad_callbacks.h"
#include "ads/ad_network_error.h"

namespace ads_test {

using TovrinSDKSlim::BannerEvents;
using TovrinSDKSlim::IAdNetworkError;
using TovrinSDKSlim::InterstitialEvents;
using TovrinSDKSlim::RewardVideoEvents;

// Each text goes through the text constructor, and the code is read back from both getters and
// from ToString. Signs, outer spaces and leading zeros are accepted; a fraction, trailing letters,
// a double sign or a hex prefix make the whole text read as 0, so "12abc" gives 0 and not 12.
TEST(AdNetworkError, ACodeTextThatIsNotAWholeDecimalNumberReadsAsZero) {
  struct Case {
    const char* text;
    int code;
  };
  // 2147483647 is the largest 32-bit int. One more gives 0, neither wrapping to a negative code
  // nor stopping at the maximum.
  for (const Case& c : {Case{"42", 42}, Case{"-7", -7}, Case{"+5", 5}, Case{" 12 ", 12}, Case{"007", 7},
                        Case{"2147483647", 2147483647}, Case{"2147483648", 0}, Case{"1.5", 0}, Case{"12abc", 0},
                        Case{"abc", 0}, Case{"", 0}, Case{"+-3", 0}, Case{"0x10", 0}}) {
    // The quotes keep the empty text and the spaces around " 12 " visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const IAdNetworkError error(std::string(c.text), "no fill");
    EXPECT_EQ(error.getCode(), c.code);
    EXPECT_EQ(error.getErrorCode(), c.code);
    // The parsed number is printed, not the text it came from: " 12 " gives "12 : no fill" and
    // "abc" gives "0 : no fill".
    EXPECT_EQ(error.ToString(), std::to_string(c.code) + " : no fill");
  }
  const IAdNetworkError fromNumber(-1, "timeout");
  EXPECT_EQ(fromNumber.getCode(), -1);
  EXPECT_EQ(fromNumber.getDescription(), "timeout");
  EXPECT_EQ(fromNumber.ToString(), "-1 : timeout");
}

// Records which event of a holder was raised, with what.
struct Heard {
  std::vector<std::string> lines;
  // The returned listener keeps a copy of the event name but a bare pointer to this record, so the
  // record must stay in place and outlive any raise. The tests declare it before the holders that
  // store its listeners.
  std::function<void(const std::string&)> Say(std::string i_Event) {
    return [this, i_Event](const std::string& p) { lines.push_back(i_Event + " " + p); };
  }
  std::function<void(const std::string&, const IAdNetworkError&)> SayError(std::string i_Event) {
    // The error is written through ToString, so code 3 with "no fill" at Bottom ends the line with
    // "Bottom 3 : no fill".
    return [this, i_Event](const std::string& p, const IAdNetworkError& e) {
      lines.push_back(i_Event + " " + p + " " + e.ToString());
    };
  }
  std::function<void(const std::string&, bool)> SayClose(std::string i_Event) {
    return [this, i_Event](const std::string& p, bool rewarded) {
      lines.push_back(i_Event + " " + p + (rewarded ? " rewarded" : " not rewarded"));
    };
  }
};

// Every listener has its own label and each holder its own placement, so a raise wired to the
// wrong event, or passing another placement, produces a line that differs from the expected one.
TEST(AdCallbacks, EachRaiseCallsItsOwnEventWithThePlacement) {
  Heard heard;
  BannerEvents banner;
  banner.PlacementId = "Bottom";
  banner.ShownEvent.AddCallback(heard.Say("banner shown"));
  banner.HiddenEvent.AddCallback(heard.Say("banner hidden"));
  banner.DestroyedEvent.AddCallback(heard.Say("banner destroyed"));
  banner.FailedEvent.AddCallback(heard.SayError("banner failed"));
  InterstitialEvents interstitial;
  interstitial.PlacementId = "LevelEnd";
  interstitial.OpenEvent.AddCallback(heard.Say("interstitial open"));
  interstitial.CloseEvent.AddCallback(heard.Say("interstitial close"));
  interstitial.ShownEvent.AddCallback(heard.Say("interstitial shown"));
  interstitial.ShownFailEvent.AddCallback(heard.SayError("interstitial shown-fail"));
  RewardVideoEvents video;
  video.PlacementId = "Claim";
  video.SuccessEvent.AddCallback(heard.Say("video success"));
  video.OpenEvent.AddCallback(heard.Say("video open"));
  video.CloseEvent.AddCallback(heard.SayClose("video close"));
  video.FailEvent.AddCallback(heard.SayError("video fail"));
  const IAdNetworkError error(3, "no fill");

  struct Case {
    std::function<void()> raise;
    std::string line;
  };
  // The lambdas hold the holders and the error by reference and run in the loop below, while those
  // locals are still alive. OnClosed appears twice to check that its flag arrives both ways.
  const Case cases[] = {
      {[&] { banner.OnShown(); }, "banner shown Bottom"},
      {[&] { banner.OnHidden(); }, "banner hidden Bottom"},
      {[&] { banner.OnDestroyed(); }, "banner destroyed Bottom"},
      {[&] { banner.OnFailed(error); }, "banner failed Bottom 3 : no fill"},
      {[&] { interstitial.OnOpened(); }, "interstitial open LevelEnd"},
      {[&] { interstitial.OnClosed(); }, "interstitial close LevelEnd"},
      {[&] { interstitial.OnShownSuccess(); }, "interstitial shown LevelEnd"},
      {[&] { interstitial.OnShownFailed(error); }, "interstitial shown-fail LevelEnd 3 : no fill"},
      {[&] { video.OnSuccess(); }, "video success Claim"},
      {[&] { video.OnOpened(); }, "video open Claim"},
      {[&] { video.OnClosed(true); }, "video close Claim rewarded"},
      {[&] { video.OnClosed(false); }, "video close Claim not rewarded"},
      {[&] { video.OnFailed(error); }, "video fail Claim 3 : no fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Emptied before each raise, so comparing the whole list also catches a second event fired by
    // the same raise.
    heard.lines.clear();
    c.raise();
    EXPECT_EQ(heard.lines, std::vector<std::string>{c.line});
  }
}

TEST(AdCallbacks, ARequestHearsTheGlobalListenersAsTheyWereThenAndItsOwnAfterThem) {
  Heard heard;
  RewardVideoEvents global;
  global.PlacementId = "GlobalOnly";
  global.SuccessEvent.AddCallback(heard.Say("global success"));
  global.CloseEvent.AddCallback(heard.SayClose("global close"));

  RewardVideoEvents request;
  // Added directly to the holder before the reset; its absence from the lines below shows that the
  // reset clears what was there.
  request.SuccessEvent.AddCallback(heard.Say("left from an earlier request"));
  // The own callbacks go in as success, open, close and fail; a null one adds no listener.
  request.ResetCallbacks(global, heard.Say("own success"), nullptr, heard.SayClose("own close"), nullptr,
                         "LevelCompleted_ClaimRV");
  // The request took its listeners at the reset, so this one stays unheard until the holder is
  // reset again.
  global.SuccessEvent.AddCallback(heard.Say("global, added later"));
  EXPECT_EQ(request.PlacementId, "LevelCompleted_ClaimRV");
  EXPECT_EQ(global.PlacementId, "GlobalOnly") << "the placement is the request's own";

  request.OnSuccess();
  request.OnClosed(true);
  request.OnOpened();  // no listener anywhere
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"global success LevelCompleted_ClaimRV", "own success LevelCompleted_ClaimRV",
                                      "global close LevelCompleted_ClaimRV rewarded",
                                      "own close LevelCompleted_ClaimRV rewarded"}));

  // The next request on the same holder, placed as "None", keeps the placement and drops the earlier own callbacks.
  heard.lines.clear();
  // This reset copies the global listeners afresh, so the one added later is now heard, after the
  // first.
  request.ResetCallbacks(global, nullptr, nullptr, nullptr, nullptr, "None");
  request.OnSuccess();
  EXPECT_EQ(request.PlacementId, "LevelCompleted_ClaimRV");
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"global success LevelCompleted_ClaimRV",
                                                   "global, added later LevelCompleted_ClaimRV"}));

  // With no earlier placement to keep, the holder ends up with "None" and does not take
  // "GlobalOnly" from the global one.
  RewardVideoEvents fresh;
  fresh.ResetCallbacks(global, nullptr, nullptr, nullptr, nullptr, "None");
  EXPECT_EQ(fresh.PlacementId, "None") << "a first request placed as None";
}

TEST(AdCallbacks, InjectingReplacesOrAppendsEveryEventsListeners) {
  struct Case {
    bool append;
    std::vector<std::string> shown, failed;
  };
  // The source has no failed listener. Replacing therefore leaves the holder's failed event
  // silent, while appending keeps its own listener; on the shown event the own listener comes
  // before the source's.
  for (const Case& c : {Case{false, {"source shown Bottom"}, {}},
                        Case{true, {"own shown Bottom", "source shown Bottom"}, {"own failed Bottom 0 : x"}}}) {
    SCOPED_TRACE(c.append ? "append" : "replace");
    Heard heard;
    BannerEvents source;
    // Differs from the holder's "Bottom", so the expected lines prove that injected listeners
    // receive the holder's placement.
    source.PlacementId = "Top";
    source.ShownEvent.AddCallback(heard.Say("source shown"));
    BannerEvents holder;
    holder.PlacementId = "Bottom";
    holder.ShownEvent.AddCallback(heard.Say("own shown"));
    holder.FailedEvent.AddCallback(heard.SayError("own failed"));
    holder.InjectCallBacks(source, c.append);
    // Injection copies the listeners present at the time, so this one is missing from the expected
    // lines in both cases.
    source.ShownEvent.AddCallback(heard.Say("source, added later"));
    EXPECT_EQ(holder.PlacementId, "Bottom");
    holder.OnShown();
    EXPECT_EQ(heard.lines, c.shown);
    heard.lines.clear();
    // The code text "x" is not a number and reads as 0, hence "0 : x" in the expected line.
    holder.OnFailed(IAdNetworkError("x", "x"));
    EXPECT_EQ(heard.lines, c.failed);
  }
}

}  // namespace ads_test
