#pragma once
// A random integer range, both ends included; every read of Value() is a new draw.
#include <string>

#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class RangeIntValue {
 public:
  int Min = 0;
  int Max = 0;

  RangeIntValue() = default;
  explicit RangeIntValue(int i_Value) : Min(i_Value), Max(i_Value) {}
  RangeIntValue(int i_Min, int i_Max) : Min(i_Min), Max(i_Max) {}

  // Min when Max < Min.
  int Value() const;
  RangeIntValue Clone() const { return *this; }
  // "RangeIntValue min = 2 max = 4"
  std::string ToString() const;

  void Reflect(engine::Reflector& r) {
    r.Field("Min", Min);
    r.Field("Max", Max);
  }
};

}  // namespace QB::Game::Data
