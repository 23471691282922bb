#pragma once
#include <string_view>

namespace TovrinSDKSlim {

class Constants {
 public:
  // The placement name used when no placement applies.
  static constexpr std::string_view k_None = "None";
};

}  // namespace TovrinSDKSlim
