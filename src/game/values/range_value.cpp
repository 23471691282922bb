#include "game/values/range_value.h"

#include <charconv>

#include "platform/engine/random.h"

namespace QB::Game::Data {

namespace {
// Shortest text that reads back as the same float: 3 prints "3", 0.1 prints "0.1".
std::string shortest(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
}  // namespace

float RangeValue::Value() const {
  return engine::Random::Range(Min, Max);
}

std::string RangeValue::ToString() const {
  return "RangeValue min = " + shortest(Min) + " max = " + shortest(Max);
}

}  // namespace QB::Game::Data
