#pragma once
// Timing of one interface animation: the coin flights, the screens' elements, the buttons.
#include "platform/engine/reflect.h"
#include "platform/tween/tween.h"

namespace TovrinSDKSlim {

struct TweenData {
  float Delay = 0;        // seconds
  float Duration = 0.3f;  // seconds
  engine::tween::Ease Ease = engine::tween::Ease::OutQuad;
  int LoopCount = 0;

  TweenData() = default;
  TweenData(float i_Delay, float i_Duration, engine::tween::Ease i_Ease, int i_LoopCount)
      : Delay(i_Delay), Duration(i_Duration), Ease(i_Ease), LoopCount(i_LoopCount) {}

  void Reflect(engine::Reflector& r) {
    r.Field("Delay", Delay);
    r.Field("Duration", Duration);
    r.Field("Ease", Ease);
    r.Field("LoopCount", LoopCount);
  }
};

}  // namespace TovrinSDKSlim
