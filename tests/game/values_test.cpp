// The value types the tuning data is made of: their draws, curves, colour shifts, tag names and data field names.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/values/chance_value.h"
#include "game/values/color_hsv_setter.h"
#include "game/values/progression_value.h"
#include "game/values/range_int_value.h"
#include "game/values/range_value.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

using namespace QB::Game::Data;

namespace {

// Holds one of each value type, so the test reads them from data as a level template would.
class ValuesHolder : public engine::Component {
 public:
  RangeValue Range;
  RangeIntValue RangeInt;
  ChanceValue Chance;
  ProgressionValue Curve;
  ColorHSVSetter Shift;
  // The names bound here are the keys of the component's JSON in the last test; renaming one means
  // changing both.
  void Reflect(engine::Reflector& r) override {
    r.Field("Range", Range);
    r.Field("RangeInt", RangeInt);
    r.Field("Chance", Chance);
    r.Field("Curve", Curve);
    r.Field("Shift", Shift);
  }
};
// Lets template data create the component through "type": "ValuesHolder".
ENGINE_REGISTER_COMPONENT(ValuesHolder);

class ValuesTest : public ::testing::Test {
 protected:
  // A fixed seed makes the draws the same on each run, so the tests that rely on 500 draws hitting
  // both outcomes cannot fail by chance.
  void SetUp() override { engine::Random::InitState(7); }
};

}  // namespace

TEST_F(ValuesTest, IntegerRangeDrawsEveryValueFromMinToMaxAndNothingElse) {
  // Both ends can be drawn. Swapped ends such as {7, 3} give the minimum, and a range ending at
  // INT_MAX must be drawn without computing max + 1 in an int, which would overflow.
  struct Case {
    int min, max;
    std::set<int> expected;
  } cases[] = {
      {2, 4, {2, 3, 4}}, {5, 5, {5}}, {-1, 0, {-1, 0}}, {7, 3, {7}}, {INT_MAX - 1, INT_MAX, {INT_MAX - 1, INT_MAX}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(RangeIntValue(c.min, c.max).ToString());
    RangeIntValue range(c.min, c.max);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) seen.insert(range.Value());
    // Comparing whole sets catches both a value that was not drawn and one outside the range.
    EXPECT_EQ(seen, c.expected);
  }
}

TEST_F(ValuesTest, FloatRangeStaysInsideAndSpreadsAcrossIt) {
  // The one-argument form makes a range whose draws are all that number.
  RangeValue fixed(3);
  RangeValue range(-1, 1);
  bool low = false, high = false;
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(fixed.Value(), 3.f);
    float v = range.Value();
    ASSERT_GE(v, -1.f);
    ASSERT_LE(v, 1.f);
    (v < 0 ? low : high) = true;
  }
  // Draws on both sides of 0 rule out a range stuck at one end.
  EXPECT_TRUE(low && high);
}

TEST_F(ValuesTest, TextFormsNameBothEnds) {
  EXPECT_EQ(RangeValue(1.5f, 3).ToString(), "RangeValue min = 1.5 max = 3");
  // Ends given in the wrong order are printed as they are, not swapped, and 0.1f prints without
  // its float error.
  EXPECT_EQ(RangeValue(0.1f, -2).ToString(), "RangeValue min = 0.1 max = -2");
  EXPECT_EQ(RangeIntValue(2, 4).ToString(), "RangeIntValue min = 2 max = 4");
}

TEST_F(ValuesTest, ChanceIsTrueWhenTheDrawIsAtMostIt) {
  // A chance of 1 or 2 is not below a draw from 0 to 1, so false is not seen; -0.5 is below them
  // all, so true is not seen. 0.5 must show both.
  struct Case {
    float chance;
    bool seesTrue, seesFalse;
  } cases[] = {{1.f, true, false}, {2.f, true, false}, {0.5f, true, true}, {-0.5f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chance);
    ChanceValue chance(c.chance);
    bool t = false, f = false;
    for (int i = 0; i < 500; ++i) (chance.Value() ? t : f) = true;
    EXPECT_EQ(t, c.seesTrue);
    EXPECT_EQ(f, c.seesFalse);
  }
}

TEST_F(ValuesTest, ProgressionIsPiecewiseLinearAndConstantBeyondItsEnds) {
  using P = ProgressionValue::ProgressionValueData;
  ProgressionValue curve({P{0, 1}, P{10, 3}});
  ProgressionValue step({P{0, 1}, P{5, 2}, P{5, 4}, P{10, 6}});  // two points at 5: the first one is met there
  // With one point there is no segment to interpolate, so its result holds on both sides.
  ProgressionValue single({P{3, 9}});
  ProgressionValue empty;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The second argument of GetValue, -7 here, is what comes back when no point applies: for an
  // empty curve, and for NaN, which compares false with every point. step at 5.5 lies a tenth of
  // the way from {5, 4} to {10, 6}: 4 + 0.1 * 2 = 4.2.
  struct Case {
    const ProgressionValue& curve;
    float at, expected;
  } cases[] = {{curve, -5, 1},     {curve, 0, 1},   {curve, 5, 2},    {curve, 10, 3}, {curve, 20, 3},  {step, 5, 2},
               {step, 5.5f, 4.2f}, {single, -1, 9}, {single, 100, 9}, {empty, 5, -7}, {curve, nan, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_FLOAT_EQ(c.curve.GetValue(c.at, -7), c.expected);
  }
}

TEST_F(ValuesTest, HsvShiftWrapsTheHueClampsTheRestAndIsOpaque) {
  // The shift is added to hue, saturation and value, each on a scale of 0 to 1. In the fifth row
  // value 0.6 - 1 is clamped to 0, which gives black; the last row shows that a zero shift
  // survives the conversion there and back.
  struct Case {
    ColorHSVSetter shift;
    engine::Color in, out;
  } cases[] = {
      {{0.3f, 0, 0}, {1, 0, 0.6f, 0.5f}, {0.8f, 1, 0, 1}},  // hue 0.9 + 0.3 wraps to 0.2
      {{-0.2f, 0, 0}, {1, 0, 0, 1}, {0.8f, 0, 1, 1}},       // hue 0 - 0.2 wraps to 0.8
      {{0, -2, 0}, {1, 0, 0, 1}, {1, 1, 1, 1}},             // saturation clamped at 0: grey of the same value
      {{0, 0, 0.5f}, {0.5f, 0, 0, 1}, {1, 0, 0, 1}},        // value clamped at 1
      {{0, 0, -1}, {0.2f, 0.6f, 0.4f, 0}, {0, 0, 0, 1}},
      {{0, 0, 0}, {0.25f, 0.5f, 0.75f, 0.3f}, {0.25f, 0.5f, 0.75f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift.AddH << " " << c.shift.AddS << " " << c.shift.AddV);
    engine::Color out = c.shift.GetColor(c.in);
    EXPECT_NEAR(out.r, c.out.r, 1e-5f);
    EXPECT_NEAR(out.g, c.out.g, 1e-5f);
    EXPECT_NEAR(out.b, c.out.b, 1e-5f);
    // Compared exactly: the input's alpha, such as 0.5 or 0, is replaced by 1 and not carried
    // over.
    EXPECT_EQ(out.a, 1.f);
  }
}

TEST_F(ValuesTest, TagsReadAsTheirNames) {
  struct Case {
    eTags tag;
    const char* name;
  } cases[] = {{eTags::CharacterCrowd, "CharacterCrowd"},
               {eTags::Player, "Player"},
               {eTags::Ball, "Ball"},
               {eTags::CharacterEnemy, "CharacterEnemy"},
               {eTags(4), ""}};
  // The cast value 4 has none of the four names and reads as an empty string.
  for (const Case& c : cases) EXPECT_EQ(TagName(c.tag), c.name);
}

TEST_F(ValuesTest, DataFilesHoldEveryValueTypeUnderItsFieldNames) {
  // The fixture has no runtime, so this test makes its own; it has to exist before Instantiate.
  engine::Runtime rt;
  nlohmann::json data = nlohmann::json::parse(R"({
    "name": "Holder",
    "components": [ {
      "type": "ValuesHolder",
      "Range": { "Min": 1.5, "Max": 2.5 },
      "RangeInt": { "Min": 2, "Max": 4 },
      "Chance": { "Chance": 0.25 },
      "Curve": { "m_Datas": [ { "Progression": 0, "Result": 1 }, { "Progression": 10, "Result": 3 } ] },
      "Shift": { "AddH": 0.1, "AddS": -0.2, "AddV": 0.3 }
    } ] })");
  engine::GameObject* go = engine::Instantiate(engine::ParseTemplate(data, "holder.json"));
  const ValuesHolder& v = *go->GetComponent<ValuesHolder>();
  EXPECT_EQ(v.Range.Min, 1.5f);
  EXPECT_EQ(v.Range.Max, 2.5f);
  EXPECT_EQ(v.RangeInt.Min, 2);
  EXPECT_EQ(v.RangeInt.Max, 4);
  // Exact comparison works in this test because 1.5, 2.5 and 0.25 have exact binary forms, and the
  // shift's values are rounded to the same floats as the literals.
  EXPECT_EQ(v.Chance.Chance, 0.25f);
  // The points are checked through the curve: halfway from result 1 to result 3 is 2.
  EXPECT_FLOAT_EQ(v.Curve.GetValue(5, 0), 2.f);
  EXPECT_EQ(v.Shift.AddH, 0.1f);
  EXPECT_EQ(v.Shift.AddS, -0.2f);
  EXPECT_EQ(v.Shift.AddV, 0.3f);
}
