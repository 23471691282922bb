#pragma once
// The runtime's random generator (a shared service of the runtime). Every gameplay draw goes through it, so a seed
// fixes a whole run.
// The generator (xoshiro128**) and the float/int mappings are our own, so results do not depend on the standard
// library's distributions.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t Seed();
  // Uniform in [0, 1], both ends included.
  static float value();
  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform integer in [min, max); returns min when max <= min.
  static int Range(int min, int max);
  static uint32_t NextUInt();
  // Uniform direction on the unit circle, as (x, y).
  static void InsideUnitCircle(float& x, float& y);
};

}  // namespace engine
