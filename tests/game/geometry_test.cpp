// Plane geometry and scene-tree helpers: the circle, line and segment tests the arena builds its spawn points from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/extensions/extension_methods_v2.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

using engine::Vector2;
using engine::Vector3;
using QB::Game::Extensions::ExtensionMethodsV2;

namespace {

// Each coordinate is compared on its own within 1e-4, which absorbs the rounding in square-root
// results such as 0.8660254. A mismatch is non-fatal, so the caller still checks its next point.
void expectNear(const Vector2& actual, const Vector2& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

}  // namespace

// The two points give an infinite line: the last row runs from x = 5 to x = 6 yet meets the circle
// at x = -1 and x = 1. A tangent fills both outputs with the same point, and a miss fills both
// with -99999.
TEST(GeometryTest, CircleAgainstLineMissesTouchesOrCrossesTwice) {
  struct Case {
    const char* what;
    Vector2 centre;
    float r;
    Vector2 p1, p2;
    bool hit;
    Vector2 out1, out2;
  } cases[] = {
      {"miss", {0, 0}, 1, {-1, 2}, {1, 2}, false, {-99999, -99999}, {-99999, -99999}},
      {"tangent", {0, 0}, 1, {-1, 1}, {1, 1}, true, {0, 1}, {0, 1}},
      {"through the centre", {0, 0}, 1, {-2, 0}, {2, 0}, true, {-1, 0}, {1, 0}},
      {"offset circle, vertical line", {3, 4}, 2, {3, 0}, {3, 10}, true, {3, 2}, {3, 6}},
      {"line given outside the circle's span", {0, 0}, 1, {5, 0}, {6, 0}, true, {-1, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start at (7, 7), which no row expects, so a call that leaves them unwritten
    // fails on the miss row too.
    Vector2 a{7, 7}, b{7, 7};
    EXPECT_EQ(ExtensionMethodsV2::InterrectCircleLine(c.centre, c.r, c.p1, c.p2, a, b), c.hit);
    expectNear(a, c.out1);
    expectNear(b, c.out2);
  }
}

// Here p1 and p2 bound the segment. The slanted row runs from (-2, -2) to the centre, so it keeps
// the crossing at -1/√2 on both axes and drops the mirrored one, which lies past its end.
TEST(GeometryTest, CircleAgainstSegmentKeepsOnlyCrossingsOnTheSegment) {
  struct Case {
    const char* what;
    Vector2 p1, p2;
    std::vector<Vector2> expected;
  } cases[] = {
      {"both crossings", {-2, 0}, {2, 0}, {{-1, 0}, {1, 0}}},
      {"one end inside", {0, 0}, {2, 0}, {{1, 0}}},
      {"wholly inside", {-0.5f, 0}, {0.5f, 0}, {}},
      {"tangent counts once", {-1, 1}, {1, 1}, {{0, 1}}},
      {"miss", {-1, 2}, {1, 2}, {}},
      {"slanted", {-2, -2}, {0, 0}, {{-0.70710678f, -0.70710678f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vector2> got = ExtensionMethodsV2::InterrectCircleSection({0, 0}, 1, c.p1, c.p2);
    // A fatal check, because the loop below indexes the expected list by the size of the result
    // and would read past its end if the result were longer.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) expectNear(got[i], c.expected[i]);
  }
}

// The ends count on a slanted segment, as (0, 0) and (2, 2) do on the diagonal, but not on a
// vertical or horizontal one. Being 0.0005 off the line still passes while 0.01 does not, and the
// points may come in either order.
TEST(GeometryTest, PointOnSegmentExcludesTheEndsOfAxisAlignedSegments) {
  struct Case {
    Vector2 q, p1, p2;
    bool on;
  } cases[] = {
      {{0, 1}, {0, 0}, {0, 2}, true},       {{0, 0}, {0, 0}, {0, 2}, false},     {{0, 2}, {0, 0}, {0, 2}, false},
      {{0.0005f, 1}, {0, 0}, {0, 2}, true}, {{0.01f, 1}, {0, 0}, {0, 2}, false}, {{0, 3}, {0, 0}, {0, 2}, false},
      {{1, 0}, {2, 0}, {0, 0}, true},       {{2, 0}, {0, 0}, {2, 0}, false},     {{1, 1}, {0, 0}, {2, 2}, true},
      {{0, 0}, {0, 0}, {2, 2}, true},       {{2, 2}, {0, 0}, {2, 2}, true},      {{1, 1.01f}, {0, 0}, {2, 2}, false},
      {{3, 3}, {0, 0}, {2, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.q.x << ", " << c.q.y << ") on (" << c.p1.x << ", " << c.p1.y << ")-("
                                    << c.p2.x << ", " << c.p2.y << ")");
    EXPECT_EQ(ExtensionMethodsV2::IsHavePointInSection(c.q, c.p1, c.p2), c.on);
  }
}

TEST(GeometryTest, PointInPolygonByTheEvenOddRule) {
  // The first corner is not repeated at the end, so the edge from the last corner back to the
  // first is implied. Without it the square would have no left side.
  const std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // An L whose notch is the upper right quarter. A ray to the left from (1.5, 1.5) crosses x = 1
  // and x = 0, an even count, so the point is outside; from (0.5, 1.5) it crosses x = 0 alone and
  // the point is inside.
  const std::vector<Vector2> ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  struct Case {
    const std::vector<Vector2>& polygon;
    Vector2 q;
    bool inside;
  } cases[] = {{square, {0.5f, 0.5f}, true},  {square, {1.5f, 0.5f}, false}, {square, {-0.5f, 0.5f}, false},
               {square, {0.5f, 1.5f}, false}, {ell, {0.5f, 1.5f}, true},     {ell, {1.5f, 1.5f}, false},
               {ell, {1.5f, 0.5f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.q.x << ", " << c.q.y << ")");
    EXPECT_EQ(ExtensionMethodsV2::IsPointInPolygon(c.q, c.polygon), c.inside);
  }
  // With no corners there are no edges to cross, so the answer is false even for the origin.
  EXPECT_FALSE(ExtensionMethodsV2::IsPointInPolygon({0, 0}, {}));
}

// Inside is strict: 0.5 + 1 < 3 holds, but 2 + 1 = 3 is a touch and counts as a crossing with one
// point given twice. For the overlapping pair the shared chord stands at x = 0.5, with half its
// height √(1 - 0.25) = 0.866.
TEST(GeometryTest, TwoCircles) {
  struct Case {
    const char* what;
    Vector2 c1;
    float r1;
    Vector2 c2;
    float r2;
    bool inside, cross;
    Vector2 out1, out2;
  } cases[] = {
      {"small one inside", {0, 0}, 3, {0.5f, 0}, 1, true, false, {0, 0}, {0, 0}},
      {"inner touching the outer", {0, 0}, 3, {2, 0}, 1, false, true, {3, 0}, {3, 0}},
      {"overlapping", {0, 0}, 1, {1, 0}, 1, false, true, {0.5f, 0.8660254f}, {0.5f, -0.8660254f}},
      {"apart", {0, 0}, 1, {5, 0}, 1, false, false, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtensionMethodsV2::CirclesInside(c.c1, c.r1, c.c2, c.r2), c.inside);
    // When the circles do not cross, both outputs must be overwritten with (0, 0), not with the
    // -99999 that the line test uses.
    Vector2 a{7, 7}, b{7, 7};
    EXPECT_EQ(ExtensionMethodsV2::InterrectCircles(c.c1, c.r1, c.c2, c.r2, a, b), c.cross);
    expectNear(a, c.out1);
    expectNear(b, c.out2);
  }
}

TEST(GeometryTest, LinesRotationsAndTolerances) {
  float A, B, C;
  // The line is Ax + By + C = 0 with A = y2 - y1 = 3, B = x1 - x2 = -2 and C = -(3·1 - 2·2) = 1.
  // The second point satisfies it as well: 9 - 10 + 1 = 0.
  ExtensionMethodsV2::CalcLine({1, 2}, {3, 5}, A, B, C);
  EXPECT_EQ(A, 3.f);
  EXPECT_EQ(B, -2.f);
  EXPECT_EQ(C, 1.f);

  // Positive angles turn counter-clockwise, in degrees unless the third argument is true, which
  // makes them radians.
  expectNear(ExtensionMethodsV2::RotateBy({1, 0}, 90), {0, 1});
  expectNear(ExtensionMethodsV2::RotateBy({0, 1}, -90), {1, 0});
  expectNear(ExtensionMethodsV2::RotateBy({1, 0}, engine::Mathf::PI, true), {-1, 0});

  // The offset from the pivot is (1, 0, 0). A quarter turn about y takes it to (0, 0, -1), and
  // adding the pivot back gives (1, 0, -1).
  Vector3 p = ExtensionMethodsV2::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, {0, 90, 0});
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.y, 0, 1e-5f);
  EXPECT_NEAR(p.z, -1, 1e-5f);
  EXPECT_EQ(ExtensionMethodsV2::DistanceSqr({1, 2, 3}, {4, 6, 3}), 25.f);

  // The values 1.0009 and 1.0011 bracket a tolerance of 0.001. For vectors a single coordinate out
  // of range is enough to fail, as the last check shows with y alone.
  EXPECT_TRUE(ExtensionMethodsV2::Approximately(1.f, 1.0009f));
  EXPECT_FALSE(ExtensionMethodsV2::Approximately(1.f, 1.0011f));
  EXPECT_TRUE(ExtensionMethodsV2::Approximately(Vector2{1, 2}, Vector2{1.0005f, 1.9995f}));
  EXPECT_FALSE(ExtensionMethodsV2::Approximately(Vector2{1, 2}, Vector2{1, 2.01f}));
}

namespace {

class SceneTreeTest : public ::testing::Test {
 protected:
  engine::GameObject* child(engine::GameObject* parent, const std::string& name, bool active = true) {
    engine::GameObject* go = engine::GameObject::Create(name, &parent->transform());
    go->SetActive(active);
    return go;
  }
  // As a fixture member the runtime exists before a test body creates its first object and is torn
  // down after the body ends.
  engine::Runtime rt;
};

}  // namespace

// The inactive "X" comes first in pre-order, so it wins when inactive objects count. Otherwise its
// whole branch is skipped: "Y" is not found although its own flag is on. The starting node itself
// can match, and a null start gives null.
TEST_F(SceneTreeTest, FindByNameSearchesPreOrderAndSkipsInactiveUnlessAsked) {
  // Root { Hidden "X" (inactive) { "Y" }, "Z" { "X" } }
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* hidden = child(root, "X", false);
  engine::GameObject* y = child(hidden, "Y");
  engine::GameObject* z = child(root, "Z");
  engine::GameObject* shown = child(z, "X");

  struct Case {
    engine::Transform* from;
    const char* name;
    bool inactive;
    engine::GameObject* expected;
  } cases[] = {{&root->transform(), "X", false, shown},   {&root->transform(), "X", true, hidden},
               {&root->transform(), "Y", false, nullptr}, {&root->transform(), "Y", true, y},
               {&root->transform(), "Root", false, root}, {&hidden->transform(), "Y", true, y},
               {&root->transform(), "W", true, nullptr},  {nullptr, "X", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.inactive ? " incl. inactive" : ""));
    engine::Transform* found = ExtensionMethodsV2::FindByName(c.from, c.name, c.inactive);
    EXPECT_EQ(found ? &found->gameObject() : nullptr, c.expected);
  }
}

// A and B are the two direct children; A1 goes along with its parent, and B must go even though it
// is inactive.
TEST_F(SceneTreeTest, RemoveAllChildTakesEffectAtTheEndOfTheFrame) {
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* a = child(root, "A");
  child(a, "A1");
  child(root, "B", false);
  // The reference tests false once its object is destroyed, which the plain pointer a could not
  // show.
  engine::Ref<engine::GameObject> first(a);
  ExtensionMethodsV2::RemoveAllChild(&root->transform());
  EXPECT_EQ(root->transform().childCount(), 2) << "still there for the rest of the frame";
  rt.RunFrame(1.f / 60);
  EXPECT_EQ(root->transform().childCount(), 0);
  EXPECT_FALSE(first);
  EXPECT_TRUE(root->activeSelf());
  ExtensionMethodsV2::RemoveAllChild(nullptr);
}
