#pragma once
// Booleans in the preference store, as the integers 1 and 0.
#include <string_view>

namespace TovrinSDKSlim {

class PrefsBool {
 public:
  // True exactly when the key holds the integer 1; i_Default when the key is missing. Any other stored value,
  // including 2 or a string, reads false.
  static bool GetBool(std::string_view i_Key, bool i_Default);
  static void SetBool(std::string_view i_Key, bool i_State);
};

}  // namespace TovrinSDKSlim
