#pragma once
// The coins that fly to the counter when an award is paid. Sizes and offsets are in canvas units.
#include "core/tween_data.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

// The flight of one coin sprite: a resize, a drift, a second resize, then homing onto the counter.
struct CoinLerpAnimData {
  float InitialSizeDeltaAmount = 90;
  float InitialSizeDeltaDuration = 0.15f;
  engine::tween::Ease InitialSizeDeltaEase = engine::tween::Ease::OutBack;
  engine::Vector3 MoveOffset{0, 60, 0};  // added to the anchored position; x and y used
  float MoveDuration = 0.25f;
  engine::tween::Ease MoveEase = engine::tween::Ease::OutQuad;
  float FinalSizeDeltaAmount = 70;
  float FinalSizeDeltaDuration = 0.2f;
  engine::tween::Ease FinalSizeDeltaEase = engine::tween::Ease::InQuad;
  TweenData FinalAnimData{0, 0.5f, engine::tween::Ease::InOutQuad, 0};  // its Duration and Ease are used

  void Reflect(engine::Reflector& r) {
    r.Field("InitialSizeDeltaAmount", InitialSizeDeltaAmount);
    r.Field("InitialSizeDeltaDuration", InitialSizeDeltaDuration);
    r.Field("InitialSizeDeltaEase", InitialSizeDeltaEase);
    r.Field("MoveOffset", MoveOffset);
    r.Field("MoveDuration", MoveDuration);
    r.Field("MoveEase", MoveEase);
    r.Field("FinalSizeDeltaAmount", FinalSizeDeltaAmount);
    r.Field("FinalSizeDeltaDuration", FinalSizeDeltaDuration);
    r.Field("FinalSizeDeltaEase", FinalSizeDeltaEase);
    r.Field("FinalAnimData", FinalAnimData);
  }
};

struct CoinUIAnimData {
  int AmountCoins = 10;             // at most this many sprites fly for one award
  float DelayBetweenCoins = 0.05f;  // seconds between launches
  CoinLerpAnimData AnimData;

  void Reflect(engine::Reflector& r) {
    r.Field("AmountCoins", AmountCoins);
    r.Field("DelayBetweenCoins", DelayBetweenCoins);
    r.Field("AnimData", AnimData);
  }
};

}  // namespace TovrinSDKSlim
