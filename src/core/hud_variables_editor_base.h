#pragma once
// The SDK's heads-up display tuning (GameConfig.HUD).
#include "core/coin_ui_anim_data.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class HUDVariablesEditorBase {
 public:
  virtual ~HUDVariablesEditorBase() = default;

  ::TovrinSDKSlim::CoinUIAnimData CoinUIAnimData;  // qualified: the member takes the type's name

  virtual void Reflect(engine::Reflector& r) { r.Field("CoinUIAnimData", CoinUIAnimData); }
};

}  // namespace TovrinSDKSlim
