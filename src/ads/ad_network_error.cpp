/*
 * Holds an ad failure as a number and a text, parsing the number when it arrives as a string.
 */
#include "ads/ad_network_error.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace TovrinSDKSlim {

namespace {
// Surrounding blanks and a leading sign are allowed; a fraction, other characters or an out-of-range value are not.
int parseCode(std::string_view text) {
  constexpr std::string_view k_Blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(k_Blanks);
  if (first == std::string_view::npos) return 0;
  text = text.substr(first, text.find_last_not_of(k_Blanks) - first + 1);
  // std::from_chars takes a minus but no plus, so "+12" loses its sign and gives 12, while "+-5"
  // is left as it is and ends up as 0.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must use up the whole text: "12a" gives 0, the same as a real 0.
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}
}  // namespace

IAdNetworkError::IAdNetworkError(const std::string& errorCode, std::string errorDescription)
    : description(std::move(errorDescription)), code(parseCode(errorCode)) {}

IAdNetworkError::IAdNetworkError(int errorCode, std::string errorDescription)
    : description(std::move(errorDescription)), code(errorCode) {}

std::string IAdNetworkError::ToString() const {
  return std::to_string(code) + " : " + description;
}

}  // namespace TovrinSDKSlim
