#pragma once
// The ad kit's VAST reader and resolver. The reader turns one answer into the first Ad it holds; the resolver follows
// Wrapper ads through a fetch function to their InLine ad and gathers every Impression and tracking address along
// the chain. Neither touches a file or a thread: the kit runs them on its workers, the tests and the benchmark in
// memory or against a loopback server.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/ad_kit.h"
#include "platform/services/http.h"

namespace engine::services::internal {

// (event, address), in document order.
using VastEvents = std::vector<std::pair<std::string, std::string>>;

struct VastMediaFile {
  std::string url;
  std::string type;
  std::string delivery;
};

struct VastAd {
  enum class Kind { None, InLine, Wrapper };
  Kind kind = Kind::None;  // None: an answer with no Ad (no fill)
  std::string version;
  std::vector<std::string> impressions;
  std::string adTagUri;  // Wrapper only

  // The first Linear creative (video formats).
  bool hasLinear = false;
  double durationSeconds = 0;     // InLine: required
  double skipOffsetSeconds = -1;  // < 0: none
  std::vector<VastMediaFile> mediaFiles;
  std::string clickThrough;
  std::vector<std::string> clickTracking;
  VastEvents linearTracking;

  // The first NonLinear creative with a StaticResource (banners).
  bool hasNonLinear = false;
  std::string imageUrl;
  std::string imageType;  // creativeType, lowercase
  std::string nonLinearClickThrough;
  VastEvents nonLinearTracking;
};

struct VastRead {
  int error = 0;        // 0, or k_ErrorMalformed
  std::string message;  // why, when error is set
  VastAd ad;
};

VastRead ReadVast(std::string_view i_Xml);

// "HH:MM:SS" or "HH:MM:SS.mmm"; false when it is neither.
bool ParseVastClock(std::string_view i_Text, double& o_Seconds);
// A skipoffset: a clock or "n%" of the duration; false when it is neither.
bool ParseSkipOffset(std::string_view i_Text, double i_DurationSeconds, double& o_Seconds);

// What a load resolves to: the InLine ad's creative with every Impression and tracking address of the chain.
struct VastResolved {
  int error = 0;  // 0 or one of AdErrorCode
  std::string message;
  int hops = 0;  // Wrapper ads followed
  std::string mediaUrl;
  std::string mediaType;
  double durationSeconds = 0;
  double skipOffsetSeconds = -1;
  std::string clickThrough;
  std::vector<std::string> impressions;
  VastEvents tracking;
  std::vector<std::string> clickTracking;
};

using VastFetch = std::function<HttpResponse(const std::string& i_Url)>;

// Fetches i_Url and follows Wrapper ads (at most AdKit::k_MaxWrapperHops). Banners take the NonLinear image, the
// other formats the Linear creative's MP4 file.
VastResolved ResolveVast(const std::string& i_Url, AdFormat i_Format, const VastFetch& i_Fetch);

// True for http:// and https:// addresses HttpSend takes: all the kit ever requests for an answer's sake.
bool IsWebAddress(const std::string& i_Url);

}  // namespace engine::services::internal
