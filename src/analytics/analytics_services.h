#pragma once
// The measurement services the analytics manager may use, as flags. Nothing is ever sent to GoogleAnalytics: its
// flag only exists. In data files a set reads as its name ("ALL", "Facebook") or, for other sets, its number.
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

enum class eAnalyticsServices : int {
  GoogleAnalytics = 4,
  Firebase = 8,
  GameAnalytics = 16,
  Facebook = 32,
  ALL = 60,  // the four together
};

constexpr eAnalyticsServices operator|(eAnalyticsServices a, eAnalyticsServices b) {
  return static_cast<eAnalyticsServices>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr eAnalyticsServices operator&(eAnalyticsServices a, eAnalyticsServices b) {
  return static_cast<eAnalyticsServices>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(eAnalyticsServices i_Set, eAnalyticsServices i_Flag) {
  return (static_cast<int>(i_Set) & static_cast<int>(i_Flag)) == static_cast<int>(i_Flag);
}

namespace detail {
// Every set 0..60: the named ones by name, the others by their decimal number.
const char* const* AnalyticsServicesNames();
}  // namespace detail

}  // namespace TovrinSDKSlim

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::eAnalyticsServices> {
  static inline const char* const* names = TovrinSDKSlim::detail::AnalyticsServicesNames();
  static constexpr int count = 61;
};
}  // namespace engine
