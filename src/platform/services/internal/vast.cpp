/*
 * Reads VAST ad answers and follows their Wrapper ads to a playable InLine ad. ReadVast turns one
 * XML answer into a VastAd, using the first Ad element alone, with small helpers for the linear
 * (video) and non-linear (banner) parts. ResolveVast loops over fetch and read, adding each hop's
 * impressions and tracking to one result, until an InLine ad supplies the media or an error code
 * ends the search. Text from an answer passes through quoted before it enters a message.
 */
#include "platform/services/internal/vast.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <set>

namespace engine::services::internal {

namespace {

bool isSpace(char c) {
  // Spelled out rather than left to isspace, so the locale has no say and bytes above 0x7f need no
  // cast.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// An element's text: its character data and CDATA sections joined, the whitespace around them dropped.
std::string textOf(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
  }
  return trimmed(out);
}

// Answer text as it may appear in one log line: quoted, cut short, control and non-ASCII bytes escaped.
std::string quoted(std::string_view text) {
  constexpr std::size_t k_Shown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < k_Shown; ++i) {
    // Unsigned, so a byte of 0x80 or above gives a table index from 8 to 15 below instead of a
    // negative one.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      static const char* k_Hex = "0123456789abcdef";
      out += "\\x";
      out += k_Hex[c >> 4];
      out += k_Hex[c & 15];
    } else {
      out += char(c);
    }
  }
  // The limit counts input bytes: 40 are shown whole, 41 get the dots.
  if (text.size() > k_Shown) out += "...";
  return out + "\"";
}

bool digits(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Versions whose elements are the subset read here; later 4.x versions only add to it.
bool knownVersion(const std::string& v) {
  // Takes "3", "4.2" and "3.0.1"; refuses "4." for the missing digits and "5.0" for its major
  // number.
  if (v.empty() || v[0] < '2' || v[0] > '4') return false;
  if (v.size() == 1) return true;
  if (v[1] != '.' || v.size() < 3) return false;
  for (std::size_t i = 2; i < v.size(); ++i)
    if ((v[i] < '0' || v[i] > '9') && v[i] != '.') return false;
  return true;
}

void readTracking(pugi::xml_node events, VastEvents& out) {
  // pugixml gives a null node for a missing element, and a null node has no children, so an ad
  // without TrackingEvents adds nothing here.
  for (pugi::xml_node t : events.children("Tracking")) {
    std::string url = textOf(t);
    if (!url.empty()) out.emplace_back(trimmed(t.attribute("event").value()), std::move(url));
  }
}

// Starts from a fresh VastRead, so nothing half read goes out with the error.
VastRead fail(std::string message) {
  VastRead r;
  r.error = k_ErrorMalformed;
  r.message = std::move(message);
  return r;
}

// Fills the video part of ad. False, with the reason in error, makes ReadVast reject the whole
// answer.
bool readLinear(pugi::xml_node linear, bool inLine, VastAd& ad, std::string& error) {
  ad.hasLinear = true;
  readTracking(linear.child("TrackingEvents"), ad.linearTracking);
  pugi::xml_node clicks = linear.child("VideoClicks");
  ad.clickThrough = textOf(clicks.child("ClickThrough"));
  for (pugi::xml_node c : clicks.children("ClickTracking")) {
    std::string url = textOf(c);
    if (!url.empty()) ad.clickTracking.push_back(std::move(url));
  }
  if (!inLine) return true;  // a Wrapper's Linear carries tracking only
  const std::string duration = textOf(linear.child("Duration"));
  // Read before the skip offset, which may be a percentage of it. An empty text fails the parse
  // too and gets its own message.
  if (!ParseVastClock(duration, ad.durationSeconds)) {
    error = duration.empty() ? "a Linear creative with no Duration"
                             : "a Duration that is no HH:MM:SS(.mmm): " + quoted(duration);
    return false;
  }
  // Without the attribute, skipOffsetSeconds keeps its default; a present but unreadable one is an
  // error.
  if (pugi::xml_attribute skip = linear.attribute("skipoffset")) {
    const std::string text = trimmed(skip.value());
    if (!ParseSkipOffset(text, ad.durationSeconds, ad.skipOffsetSeconds)) {
      error = "a skipoffset that is neither HH:MM:SS(.mmm) nor n%: " + quoted(text);
      return false;
    }
  }
  // Document order is kept, because ResolveVast plays the first file that fits. Type and delivery
  // are lowercased for its exact comparisons.
  for (pugi::xml_node m : linear.child("MediaFiles").children("MediaFile")) {
    ad.mediaFiles.push_back(
        {textOf(m), lowered(trimmed(m.attribute("type").value())), lowered(trimmed(m.attribute("delivery").value()))});
  }
  return true;
}

void readNonLinear(pugi::xml_node nonLinearAds, VastAd& ad) {
  readTracking(nonLinearAds.child("TrackingEvents"), ad.nonLinearTracking);
  for (pugi::xml_node n : nonLinearAds.children("NonLinear")) {
    pugi::xml_node image = n.child("StaticResource");
    // Takes the first NonLinear that has a StaticResource and passes over the others. A Wrapper
    // that brings tracking but no image leaves hasNonLinear false.
    if (!image) continue;
    ad.hasNonLinear = true;
    ad.imageUrl = textOf(image);
    ad.imageType = lowered(trimmed(image.attribute("creativeType").value()));
    ad.nonLinearClickThrough = textOf(n.child("NonLinearClickThrough"));
    return;
  }
}

}  // namespace

// Writes seconds on success alone: "00:01:30.5" gives 90.5. Hours go up to 99, while minutes and
// seconds stop at 59.
bool ParseVastClock(std::string_view text, double& seconds) {
  // HH:MM:SS with an optional .mmm (one to three digits).
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  if (!digits(text.substr(0, 2), 2) || !digits(text.substr(3, 2), 2) || !digits(text.substr(6, 2), 2)) return false;
  const int h = (text[0] - '0') * 10 + (text[1] - '0');
  const int m = (text[3] - '0') * 10 + (text[4] - '0');
  const int s = (text[6] - '0') * 10 + (text[7] - '0');
  if (m > 59 || s > 59) return false;
  double fraction = 0;
  if (text.size() > 8) {
    // At size 9, as in "00:00:15.", this view is empty and the test below refuses it; substr
    // allows a start equal to the size.
    const std::string_view ms = text.substr(9);
    if (text[8] != '.' || ms.empty() || ms.size() > 3 || !digits(ms, ms.size())) return false;
    double scale = 0.1;
    for (char c : ms) {
      // Each digit weighs a tenth of the one before, so ".25" adds 0.2 and 0.05, and ".5" means
      // half a second, not 5 ms.
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  }
  seconds = h * 3600.0 + m * 60.0 + s + fraction;
  return true;
}

// Takes a share of the duration or a clock time: "25%" of a 30-second ad gives 7.5.
bool ParseSkipOffset(std::string_view text, double duration, double& seconds) {
  if (!text.empty() && text.back() == '%') {
    const std::string number(text.substr(0, text.size() - 1));
    if (number.empty() || number.size() > 16) return false;
    // Digits and dots alone, which keeps out the signs, exponents, "inf" and "nan" that strtod
    // would accept.
    for (char c : number)
      if ((c < '0' || c > '9') && c != '.') return false;
    char* end = nullptr;
    const double percent = std::strtod(number.c_str(), &end);
    // strtod must use up the whole text: "1.2.3" stops at the second dot and "." converts nothing,
    // so both are refused.
    if (end != number.c_str() + number.size() || percent > 100) return false;
    seconds = duration * percent / 100;
    return true;
  }
  return ParseVastClock(text, seconds);
}

bool IsWebAddress(const std::string& url) {
  const std::string head = lowered(url.substr(0, 8));
  if (head.rfind("http://", 0) != 0 && head.rfind("https://", 0) != 0) return false;
  return CheckAddress(url).empty();
}

// Succeeds with no ad kind set when there is no Ad element, which ResolveVast reports as no fill.
// What it returns is copied out of the document, which ends with this call.
VastRead ReadVast(std::string_view xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!parsed) {
    return fail(std::string("not XML: ") + parsed.description() + " at byte " + std::to_string(parsed.offset));
  }
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "VAST")
    return fail("the root element is " + quoted(root.name()) + ", not VAST");
  VastRead r;
  r.ad.version = trimmed(root.attribute("version").value());
  if (!knownVersion(r.ad.version)) {
    return fail(r.ad.version.empty() ? "<VAST> with no version"
                                     : "an unknown VAST version " + quoted(r.ad.version));
  }
  pugi::xml_node adNode = root.child("Ad");
  if (!adNode) return r;  // no fill
  // InLine wins if an Ad holds both; Wrapper is looked for only without it.
  pugi::xml_node body = adNode.child("InLine");
  const bool inLine = bool(body);
  if (!inLine) body = adNode.child("Wrapper");
  if (!body) return fail("an <Ad> with neither <InLine> nor <Wrapper>");
  r.ad.kind = inLine ? VastAd::Kind::InLine : VastAd::Kind::Wrapper;
  for (pugi::xml_node i : body.children("Impression")) {
    std::string url = textOf(i);
    if (!url.empty()) r.ad.impressions.push_back(std::move(url));
  }
  if (!inLine) {
    r.ad.adTagUri = textOf(body.child("VASTAdTagURI"));
    // A Wrapper is of use only for the next address, so lacking one is an error.
    if (r.ad.adTagUri.empty()) return fail("a <Wrapper> with no <VASTAdTagURI>");
  }
  for (pugi::xml_node creative : body.child("Creatives").children("Creative")) {
    // The first Linear counts and later ones are ignored, even across Creative elements.
    if (pugi::xml_node linear = creative.child("Linear"); linear && !r.ad.hasLinear) {
      std::string error;
      if (!readLinear(linear, inLine, r.ad, error)) return fail(error);
    }
    // Keeps looking until a NonLinearAds supplies an image; tracking from those without one still
    // accumulates.
    if (pugi::xml_node nonLinear = creative.child("NonLinearAds"); nonLinear && !r.ad.hasNonLinear) {
      readNonLinear(nonLinear, r.ad);
    }
  }
  return r;
}

// Each pass handles one address: check, fetch, read, collect, then follow a Wrapper or finish with
// an InLine ad. The format picks which part of each ad counts, linear for video and non-linear for
// a banner.
VastResolved ResolveVast(const std::string& startUrl, AdFormat format, const VastFetch& fetch) {
  VastResolved out;
  auto failWith = [&out](int code, std::string message) {
    out.error = code;
    out.message = std::move(message);
    // Returns a copy of out as it stands, so an error still carries the impressions and tracking
    // gathered on earlier hops.
    return out;
  };
  // Holds the start address too, so a Wrapper pointing back to it is caught as a loop.
  std::set<std::string> visited{startUrl};
  std::string url = startUrl;
  const bool banner = format == AdFormat::Banner;
  for (;;) {
    if (!IsWebAddress(url)) return failWith(k_ErrorMalformed, "an ad tag that is no http(s) address");
    const HttpResponse answer = fetch(url);
    // Status 0 means no HTTP answer, and only the error text tells the cases apart. These strings
    // must match the ones HttpSend produces.
    if (answer.status == 0) {
      if (answer.error == "timed out") return failWith(k_ErrorTimeout, "the ad server took too long");
      if (answer.error.rfind("answer over", 0) == 0) return failWith(k_ErrorMalformed, "the ad server's " + answer.error);
      return failWith(k_ErrorNetwork, "no answer from the ad server: " + answer.error);
    }
    // Tested before Ok(), which accepts 204 as well; the empty body would then fail as malformed
    // XML instead of counting as no fill.
    if (answer.status == 204 && answer.body.empty()) return failWith(k_ErrorNoFill, "no fill");
    if (!answer.Ok()) return failWith(k_ErrorNetwork, "the ad server answered HTTP " + std::to_string(answer.status));
    VastRead read = ReadVast(answer.body);
    if (read.error) return failWith(read.error, std::move(read.message));
    VastAd& ad = read.ad;
    if (ad.kind == VastAd::Kind::None) return failWith(k_ErrorNoFill, "no fill");
    // Collected before the Wrapper test, so each ad in the chain has its impressions reported,
    // outermost first.
    for (std::string& i : ad.impressions) out.impressions.push_back(std::move(i));
    for (auto& t : banner ? ad.nonLinearTracking : ad.linearTracking) out.tracking.push_back(std::move(t));
    if (!banner)
      for (std::string& c : ad.clickTracking) out.clickTracking.push_back(std::move(c));
    if (ad.kind == VastAd::Kind::Wrapper) {
      // Counted before the next fetch: with a limit of N, N Wrappers are followed and the next one
      // fails.
      if (++out.hops > AdKit::k_MaxWrapperHops)
        return failWith(k_ErrorWrapperLimit, "more than " + std::to_string(AdKit::k_MaxWrapperHops) + " Wrapper ads");
      // insert reports false for an address already seen. The comparison is of exact text, so a
      // chain whose addresses keep changing is ended by the hop limit.
      if (!visited.insert(ad.adTagUri).second) return failWith(k_ErrorWrapperLimit, "a Wrapper loop");
      url = ad.adTagUri;
      continue;
    }
    if (banner) {
      if (!ad.hasNonLinear) return failWith(k_ErrorMalformed, "no NonLinear creative with a StaticResource");
      // imageType was lowercased when read, so "image/PNG" passes here.
      if (ad.imageType != "image/png" && ad.imageType != "image/jpeg")
        return failWith(k_ErrorMediaType, "a banner image of type " + quoted(ad.imageType));
      if (!IsWebAddress(ad.imageUrl)) return failWith(k_ErrorMediaType, "a banner image that is no http(s) address");
      out.mediaUrl = ad.imageUrl;
      out.mediaType = ad.imageType;
      out.clickThrough = ad.nonLinearClickThrough;
      return out;
    }
    if (!ad.hasLinear) return failWith(k_ErrorMalformed, "no Linear creative");
    for (const VastMediaFile& m : ad.mediaFiles) {
      // A missing delivery is accepted; a stated one must be progressive. An unfit file is skipped
      // rather than failing the ad, since a later one may do.
      if (m.type != "video/mp4" || (!m.delivery.empty() && m.delivery != "progressive")) continue;
      if (!IsWebAddress(m.url)) continue;
      out.mediaUrl = m.url;
      out.mediaType = m.type;
      break;
    }
    // Still empty when no file fitted, as nothing but the loop above sets it for video.
    if (out.mediaUrl.empty()) {
      return failWith(k_ErrorMediaType, "no progressive video/mp4 MediaFile at an http(s) address (" +
                                            std::to_string(ad.mediaFiles.size()) + " MediaFile elements)");
    }
    // Timing and click-through come from the InLine ad alone; Wrappers contributed only their
    // tracking, clicks and impressions.
    out.durationSeconds = ad.durationSeconds;
    out.skipOffsetSeconds = ad.skipOffsetSeconds;
    out.clickThrough = ad.clickThrough;
    return out;
  }
}

}  // namespace engine::services::internal
