// Arbitrary bytes as an ad server's answer: read, then resolved with every hop answering the same bytes (so a Wrapper
// leads back to itself). Beyond not crashing, the reader keeps its word: an error names itself in one line and gives
// no ad; an InLine ad has a duration and a skip offset that make sense; a Wrapper has an address to follow; and the
// resolver ends with a known code, within the hop limit, on a web address only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/services/internal/vast.h"

namespace {

using namespace engine::services;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_vast: %s\n", what.c_str());
  std::abort();
}

void oneLine(const std::string& message) {
  if (message.empty() || message.find('\n') != std::string::npos) fail("a message that is not one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const internal::VastRead read = internal::ReadVast(text);
  if (read.error) {
    if (read.error != k_ErrorMalformed) fail("a reader error other than malformed");
    oneLine(read.message);
    if (read.ad.kind != internal::VastAd::Kind::None) fail("an ad from an unreadable answer");
    fuzz::Rejected(read.message.c_str());
  } else {
    if (!read.message.empty()) fail("a message with no error");
    const internal::VastAd& ad = read.ad;
    if (ad.kind == internal::VastAd::Kind::Wrapper && ad.adTagUri.empty()) fail("a Wrapper with nothing to follow");
    if (ad.kind == internal::VastAd::Kind::InLine && ad.hasLinear) {
      if (!(ad.durationSeconds >= 0)) fail("a negative duration");
      if (!(ad.skipOffsetSeconds == -1 || ad.skipOffsetSeconds >= 0)) fail("a negative skip offset");
    }
  }

  static const std::set<int> k_Codes = {0, k_ErrorNoFill, k_ErrorNetwork, k_ErrorMalformed, k_ErrorWrapperLimit,
                                        k_ErrorMediaType};
  for (AdFormat format : {AdFormat::Rewarded, AdFormat::Banner}) {
    int fetches = 0;
    const internal::VastResolved resolved =
        internal::ResolveVast("http://127.0.0.1:9/vast", format, [&](const std::string& url) {
          if (!internal::IsWebAddress(url)) fail("asked for an address that is not http(s)");
          ++fetches;
          HttpResponse answer;
          answer.status = 200;
          answer.body = text;
          return answer;
        });
    if (!k_Codes.count(resolved.error)) fail("an unknown resolver code " + std::to_string(resolved.error));
    if (resolved.error) oneLine(resolved.message);
    if (resolved.hops > AdKit::k_MaxWrapperHops + 1 || fetches > AdKit::k_MaxWrapperHops + 1)
      fail("followed past the hop limit");
    if (!resolved.error && !internal::IsWebAddress(resolved.mediaUrl)) fail("media at an address that is not http(s)");
  }
  return 0;
}
