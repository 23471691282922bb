#pragma once
// A probability: Value() is true when a uniform draw in [0, 1] is at most Chance, so 1 is always true and 0 is true
// only on a draw of exactly 0.
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class ChanceValue {
 public:
  float Chance = 0;

  ChanceValue() = default;
  explicit ChanceValue(float i_Chance) : Chance(i_Chance) {}

  bool Value() const;
  ChanceValue Clone() const { return *this; }

  void Reflect(engine::Reflector& r) { r.Field("Chance", Chance); }
};

}  // namespace QB::Game::Data
