#pragma once
// Identifiers of tweens. A game reset kills every tween except those whose identifier is in the exclusion list, so
// an animation that must outlive a level (the rate-us rays, anything marked NoKillOnReset) carries one of these.
#include <vector>

namespace TovrinSDKSlim {

class TweenIdsBase {
 public:
  static constexpr int RateUsRays = -100;
  static constexpr int NoKillOnReset = -90;
  static constexpr int Default = -80;  // killed on reset like a tween without identifier

  // The SDK's part of the exclusion list.
  static std::vector<int> BaseExclusionList() { return {RateUsRays, NoKillOnReset}; }
};

}  // namespace TovrinSDKSlim
