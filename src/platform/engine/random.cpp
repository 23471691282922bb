/*
 * Draws random numbers from one generator that the runtime shares among callers. Seeding fills its
 * four state words; NextUInt then returns a number and advances them, and the other draws map that
 * number to floats, integers or points. Adding, removing or reordering a draw therefore shifts the
 * results after it.
 */
#include "platform/engine/random.h"

#include <cmath>

#include "platform/engine/runtime.h"

namespace engine {

namespace {
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct Generator {
  Generator() { Seed(0); }
  explicit Generator(const RuntimeOptions& options) { Seed(options.seed); }
  void Seed(uint64_t value) {
    seed = value;
    uint64_t x = value;
    // Each call advances x, so a and b differ and even seed 0 gives a usable state.
    uint64_t a = splitmix(x), b = splitmix(x);
    state[0] = uint32_t(a);
    state[1] = uint32_t(a >> 32);
    state[2] = uint32_t(b);
    state[3] = uint32_t(b >> 32);
  }
  uint32_t state[4];
  uint64_t seed = 0;
};

Generator& generator() { return Runtime::Shared<Generator>(); }
}  // namespace

void Random::InitState(uint64_t seed) { generator().Seed(seed); }

uint64_t Random::Seed() { return generator().seed; }

uint32_t Random::NextUInt() {
  uint32_t* s = generator().state;
  uint32_t result = rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 11);
  return result;
}

float Random::value() {
  // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
  return float(NextUInt() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widening first keeps the difference from overflowing when the range covers most of int.
  uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Scales the 32-bit draw to the span: a draw of 2^31 with span 6 gives 3. The product shifted
  // down stays below span, so max never comes out.
  return int(int64_t(min) + int64_t((uint64_t(NextUInt()) * span) >> 32));
}

void Random::InsideUnitCircle(float& x, float& y) {
  float angle = Range(0.f, 6.2831853f);
  // The square root spreads points evenly over the disc; a plain radius would crowd them at the
  // centre.
  float r = std::sqrt(value());
  x = std::cos(angle) * r;
  y = std::sin(angle) * r;
}

}  // namespace engine
