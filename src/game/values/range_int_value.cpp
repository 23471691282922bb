#include "game/values/range_int_value.h"

#include <climits>

#include "platform/engine/random.h"

namespace QB::Game::Data {

int RangeIntValue::Value() const {
  // The generator's range is half-open, so the draw is [Min, Max + 1); at INT_MAX, where Max + 1 would overflow, the
  // range is shifted down by one and the draw shifted back up.
  if (Max == INT_MAX) return Min > INT_MIN ? engine::Random::Range(Min - 1, Max) + 1 : engine::Random::Range(Min, Max);
  return engine::Random::Range(Min, Max + 1);
}

std::string RangeIntValue::ToString() const {
  return "RangeIntValue min = " + std::to_string(Min) + " max = " + std::to_string(Max);
}

}  // namespace QB::Game::Data
