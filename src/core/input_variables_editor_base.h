#pragma once
// The SDK's input tuning (GameConfig.Input).
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class InputVariablesEditorBase {
 public:
  virtual ~InputVariablesEditorBase() = default;

  engine::Vector2 DragSensitivity{1, 1};  // nothing reads it

  virtual void Reflect(engine::Reflector& r) { r.Field("DragSensitivity", DragSensitivity); }
};

}  // namespace TovrinSDKSlim
