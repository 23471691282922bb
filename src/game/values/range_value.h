#pragma once
// A random float range; every read of Value() is a new draw with both ends possible.
#include <string>

#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class RangeValue {
 public:
  float Min = 0;
  float Max = 0;

  RangeValue() = default;
  explicit RangeValue(float i_Value) : Min(i_Value), Max(i_Value) {}
  RangeValue(float i_Min, float i_Max) : Min(i_Min), Max(i_Max) {}

  float Value() const;
  RangeValue Clone() const { return *this; }
  // "RangeValue min = 1.5 max = 3"
  std::string ToString() const;

  void Reflect(engine::Reflector& r) {
    r.Field("Min", Min);
    r.Field("Max", Max);
  }
};

}  // namespace QB::Game::Data
