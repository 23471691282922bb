/*
 * Maps a tween's progress t to an eased value for each Ease curve. Evaluate settles both ends
 * first, so the formulas see only values strictly between 0 and 1. Most out curves are the in
 * curve mirrored as 1 - in(1 - t), and most in-out curves are built by inOut from an in curve.
 * Back and elastic curves leave the 0 to 1 range on the way.
 */
#include <cmath>

#include "platform/tween/tween.h"

namespace engine::tween {

namespace {

constexpr float k_Pi = 3.14159265358979323846f;
constexpr float k_Back = 1.70158f;              // ~10% overshoot
constexpr float k_BackInOut = k_Back * 1.525f;  // same overshoot over each half

// Four parabolas of the same steepness, each shifted and raised to meet its neighbours at 1. As n
// equals d squared, the first arc reaches 1 at t = 1/d; there the second gives 0.25 + 0.75 = 1 as
// well.
float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// In-out from an in curve: the in curve over the first half, its mirror over the second.
template <class In>
float inOut(float t, In in) {
  // With a squared in curve, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 =
  // 0.875.
  return t < 0.5f ? in(2.f * t) * 0.5f : 1.f - in(2.f - 2.f * t) * 0.5f;
}

float inPow(float t, int n) {
  float r = t;
  for (int i = 1; i < n; ++i) r *= t;
  return r;
}

}  // namespace

// The negated test also sends NaN to 0.
float Evaluate(Ease ease, float t) {
  // Exact ends whatever the curve's rounding, so a finished tween sits exactly on its end value.
  if (!(t > 0.f)) return 0.f;
  if (t >= 1.f) return 1.f;
  const float u = 1.f - t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.f - std::cos(t * k_Pi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * k_Pi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.f - std::cos(k_Pi * t));
    case Ease::InQuad:
      return inPow(t, 2);
    case Ease::OutQuad:
      return 1.f - inPow(u, 2);
    case Ease::InOutQuad:
      return inOut(t, [](float x) { return inPow(x, 2); });
    case Ease::InCubic:
      return inPow(t, 3);
    case Ease::OutCubic:
      return 1.f - inPow(u, 3);
    case Ease::InOutCubic:
      return inOut(t, [](float x) { return inPow(x, 3); });
    case Ease::InQuart:
      return inPow(t, 4);
    case Ease::OutQuart:
      return 1.f - inPow(u, 4);
    case Ease::InOutQuart:
      return inOut(t, [](float x) { return inPow(x, 4); });
    case Ease::InQuint:
      return inPow(t, 5);
    case Ease::OutQuint:
      return 1.f - inPow(u, 5);
    case Ease::InOutQuint:
      return inOut(t, [](float x) { return inPow(x, 5); });
    case Ease::InExpo:
      // Tends to 2^-10, about 0.001, near t = 0; the early return supplies the exact 0.
      return std::exp2(10.f * t - 10.f);
    case Ease::OutExpo:
      return 1.f - std::exp2(-10.f * t);
    case Ease::InOutExpo:
      return inOut(t, [](float x) { return std::exp2(10.f * x - 10.f); });
    case Ease::InCirc:
      return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc:
      return std::sqrt(1.f - u * u);
    case Ease::InOutCirc:
      return inOut(t, [](float x) { return 1.f - std::sqrt(1.f - x * x); });
    case Ease::InBack:
      // Negative while t is below k_Back / (k_Back + 1), about 0.63, which is the pull back before
      // the move.
      return t * t * ((k_Back + 1.f) * t - k_Back);
    case Ease::OutBack:
      return 1.f - u * u * ((k_Back + 1.f) * u - k_Back);
    case Ease::InOutBack:
      return inOut(t, [](float x) { return x * x * ((k_BackInOut + 1.f) * x - k_BackInOut); });
    case Ease::InElastic:
      // Period 0.3 of the unit interval, amplitude 1.
      return -std::exp2(10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * (2.f * k_Pi / 3.f));
    case Ease::OutElastic:
      // The 0.75 shift makes the sine -1 at t = 0, so the curve starts from 0.
      return 1.f + std::exp2(-10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * k_Pi / 3.f));
    case Ease::InOutElastic:
      // A longer period (0.45) than the in curve, so each half still swings about as often.
      return inOut(t, [](float x) {
        // At x = 1 the shift of 11.125 puts the sine at -1, so the result is 1 and the halves meet
        // at 0.5.
        return -std::exp2(10.f * x - 10.f) * std::sin((x * 10.f - 11.125f) * (2.f * k_Pi / 4.5f));
      });
    case Ease::InBounce:
      return 1.f - outBounce(u);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      return inOut(t, [](float x) { return 1.f - outBounce(1.f - x); });
  }
  // A value matching no case eases linearly.
  return t;
}

}  // namespace engine::tween
