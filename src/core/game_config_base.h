#pragma once
// The SDK's part of the single tuning asset.
#include <string>
#include <vector>

#include "core/ads_mediation.h"
#include "core/singleton.h"

namespace QB::Game::Data {
class GameConfig;
}

namespace TovrinSDKSlim {

class GameConfigBase : public SingletonAsset<QB::Game::Data::GameConfig> {
 public:
  // A screen size to try the layout at (developer tooling).
  struct ResolutionData {
    std::string Name;
    int Width = 1080;
    int Height = 1920;
    void Reflect(engine::Reflector& r) {
      r.Field("Name", Name);
      r.Field("Width", Width);
      r.Field("Height", Height);
    }
  };

  bool IsIOSATT = false;  // iOS tracking-permission prompt; nothing reads it at run time
  std::string IOSATTPrivacyPolicy = "https://example.com/privacy";
  ::TovrinSDKSlim::AdsMediation AdsMediation;  // qualified: the member takes the type's name
  std::vector<ResolutionData> ResolutionsData;

  void Reflect(engine::Reflector& r) override {
    r.Field("IsIOSATT", IsIOSATT);
    r.Field("IOSATTPrivacyPolicy", IOSATTPrivacyPolicy);
    r.Field("AdsMediation", AdsMediation);
    r.Field("ResolutionsData", ResolutionsData);
  }
};

}  // namespace TovrinSDKSlim
