#pragma once
// The SDK's part of the single tuning asset. The mediation settings and the resolution list come with the
// advertising and tooling work.
#include <string>

#include "core/singleton.h"

namespace QB::Game::Data {
class GameConfig;
}

namespace TovrinSDKSlim {

class GameConfigBase : public SingletonAsset<QB::Game::Data::GameConfig> {
 public:
  bool IsIOSATT = false;  // iOS tracking-permission prompt; nothing reads it at run time
  std::string IOSATTPrivacyPolicy = "https://example.com/privacy";

  void Reflect(engine::Reflector& r) override {
    r.Field("IsIOSATT", IsIOSATT);
    r.Field("IOSATTPrivacyPolicy", IOSATTPrivacyPolicy);
  }
};

}  // namespace TovrinSDKSlim
