// The ease curves: exact ends, the in/out/in-out relations of each family, and known values that pin each formula.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/tween.h"

using engine::tween::Ease;
using engine::tween::Evaluate;

namespace {

struct Family {
  const char* name;
  Ease in, out, inOut;
  bool inOutIsHalvedIn;  // back and elastic stretch their in-out halves (more overshoot, longer period)
};

const Family k_Families[] = {
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
    {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
};

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(Evaluate(Ease(e), 0.f), 0.f);
    EXPECT_EQ(Evaluate(Ease(e), 1.f), 1.f);
    // Outside the unit interval the curve holds its ends (a Goto past the end, rounding below 0).
    EXPECT_EQ(Evaluate(Ease(e), -0.5f), 0.f);
    EXPECT_EQ(Evaluate(Ease(e), 1.5f), 1.f);
  }
}

TEST(EaseTest, OutMirrorsInAndInOutJoinsThemAtTheMiddle) {
  for (const Family& f : k_Families) {
    SCOPED_TRACE(f.name);
    EXPECT_NEAR(Evaluate(f.inOut, 0.5f), 0.5f, 1e-5f);
    for (float t = 0.05f; t < 1.f; t += 0.05f) {
      EXPECT_NEAR(Evaluate(f.out, t), 1.f - Evaluate(f.in, 1.f - t), 2e-5f) << "t=" << t;
      EXPECT_NEAR(Evaluate(f.inOut, t), 1.f - Evaluate(f.inOut, 1.f - t), 2e-5f) << "t=" << t;
      if (f.inOutIsHalvedIn && t < 0.5f) {
        EXPECT_NEAR(Evaluate(f.inOut, t), 0.5f * Evaluate(f.in, 2.f * t), 2e-5f) << "t=" << t;
      }
    }
  }
}

TEST(EaseTest, KnownValuesOfEachFormula) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InSine, 0.5f, 1.f - std::cos(3.14159265f / 4.f)},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 1.f - 1.f / 32.f},
      {Ease::InCirc, 0.5f, 1.f - std::sqrt(0.75f)},
      {Ease::OutBounce, 1.f / 2.75f, 1.f},  // first landing
      {Ease::OutBounce, 2.f / 2.75f, 1.f},  // second landing
      {Ease::InBack, 0.5f, -0.0876975f},    // dips below the start
      {Ease::OutElastic, 0.1f, 1.25f},      // overshoots the end
      {Ease::InOutBack, 0.25f, -0.0996813f},
      {Ease::InOutElastic, 0.25f, 0.0119694f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ease));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f);
  }
}

}  // namespace
