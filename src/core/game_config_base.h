#pragma once
// The SDK's part of the single tuning asset, and the SDK's view of the sections it reads: the game's class returns its
// own sections through the *Base accessors, so SDK code never names the game's configuration.
#include <string>
#include <vector>

#include "core/ads_mediation.h"
#include "core/debug_variables_editor_base.h"
#include "core/fade_data.h"
#include "core/hud_variables_editor_base.h"
#include "core/input_variables_editor_base.h"
#include "core/menu_variables_editor_base.h"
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

  virtual DebugVariablesEditorBase& DebugBase() = 0;  // mutable: a shortcut flips a debug switch
  virtual const InputVariablesEditorBase& InputBase() const = 0;
  virtual const HUDVariablesEditorBase& HUDBase() const = 0;
  virtual const FadeData& FadeBase() const = 0;
  // The screens' tuning (the consent screen's switch, read by the ad network wrapper); the SDK's defaults unless the
  // game gives its own.
  virtual const MenuVariablesEditorBase& MenusBase() const;

  // The game's configuration (its Current(): the asset, else its defaults), else the SDK's defaults when no game
  // class has registered one.
  static GameConfigBase& CurrentBase();
  // The game's asset (its Instance()), or null when none ships.
  static GameConfigBase* ShippedBase();
  // Called once by the game's configuration class, at start-up.
  static bool SetSource(GameConfigBase* (*i_Shipped)(), GameConfigBase& (*i_Current)());

  void Reflect(engine::Reflector& r) override {
    r.Field("IsIOSATT", IsIOSATT);
    r.Field("IOSATTPrivacyPolicy", IOSATTPrivacyPolicy);
    r.Field("AdsMediation", AdsMediation);
    r.Field("ResolutionsData", ResolutionsData);
  }

 private:
  inline static GameConfigBase* (*s_ShippedSource)() = nullptr;
  inline static GameConfigBase& (*s_CurrentSource)() = nullptr;
};

}  // namespace TovrinSDKSlim
