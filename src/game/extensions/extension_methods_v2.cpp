/*
 * Searches and empties parts of the scene tree, and solves plane problems with circles, lines,
 * segments and polygons. The functions are static and keep nothing between calls. The segment test
 * is layered: InterrectCircleSection takes the crossings of the infinite line from
 * InterrectCircleLine, which gets its coefficients from CalcLine, and keeps those that
 * IsHavePointInSection accepts.
 */
#include "game/extensions/extension_methods_v2.h"

#include <cmath>
#include <limits>

#include "platform/engine/game_object.h"

namespace QB::Game::Extensions {

using engine::Vector2;
using engine::Vector3;

namespace {
// An absolute distance in the caller's units, except at the end of IsHavePointInSection, where it
// limits a difference of fractions.
constexpr float k_Tolerance = 0.001f;
// The smallest positive float: the line test is in effect an exact comparison.
constexpr float k_Epsilon = std::numeric_limits<float>::denorm_min();
constexpr float k_Miss = -99999.f;

// Relative equality of two floats, for telling two computed crossing points apart.
bool nearlyEqual(float a, float b) {
  // The limit grows with the values: near 100 it is 0.0001. The small floor lets two exact zeros
  // count as equal, since 0 < 0 would fail.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), k_Epsilon * 8);
}
}  // namespace

void ExtensionMethodsV2::RemoveAllChild(engine::Transform* i_Parent) {
  if (!i_Parent) return;
  // The runtime has no edit mode: this is always the running game's deferred destruction, so the list of children
  // does not change while it is walked.
  for (engine::Transform* child : i_Parent->children()) engine::Destroy(&child->gameObject());
}

engine::Transform* ExtensionMethodsV2::FindByName(engine::Transform* i_Parent, std::string_view i_Name,
                                                  bool i_Inactive) {
  if (!i_Parent) return nullptr;
  engine::GameObject& go = i_Parent->gameObject();
  if (go.name() == i_Name && (i_Inactive || go.activeInHierarchy())) return i_Parent;
  for (engine::Transform* child : i_Parent->children())
    if (engine::Transform* found = FindByName(child, i_Name, i_Inactive)) return found;
  return nullptr;
}

// Squared, which saves the root, so compare it with a squared range: offsets of 3 and 4 give 25,
// not 5.
float ExtensionMethodsV2::DistanceSqr(const Vector3& i_Pos01, const Vector3& i_Pos02) {
  return (i_Pos01 - i_Pos02).sqrMagnitude();
}

Vector3 ExtensionMethodsV2::RotatePointAroundPivot(const Vector3& i_Point, const Vector3& i_Pivot,
                                                   const Vector3& i_Angles) {
  // Rotates the offset from the pivot, then adds the pivot back: (2, 0, 0) turned 180 degrees
  // about y around (1, 0, 0) lands on the origin.
  return i_Pivot + engine::Quaternion::Euler(i_Angles) * (i_Point - i_Pivot);
}

Vector2 ExtensionMethodsV2::RotateBy(const Vector2& v, float a, bool i_UseRadians) {
  // Degrees to radians, pi / 180. Turning (1, 0) by 90 degrees gives about (0, 1).
  if (!i_UseRadians) a *= 0.017453292f;
  float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool ExtensionMethodsV2::Approximately(float i_A, float i_B) {
  return std::fabs(i_A - i_B) < k_Tolerance;
}

bool ExtensionMethodsV2::Approximately(const Vector2& i_A, const Vector2& i_B) {
  return Approximately(i_A.x, i_B.x) && Approximately(i_A.y, i_B.y);
}

bool ExtensionMethodsV2::CirclesInside(const Vector2& c1, float r1, const Vector2& c2, float r2) {
  float d = Vector2::Distance(c1, c2);
  if (d > r1 + r2) return false;
  // Radii 5 and 2 with centres 1 apart give 1 < 3, so true. At exactly 3 the circles touch from
  // within and the answer is false.
  return d < std::fabs(r1 - r2);
}

bool ExtensionMethodsV2::InterrectCircles(const Vector2& c1, float r1, const Vector2& c2, float r2, Vector2& i_Point01,
                                          Vector2& i_Point02) {
  float d = Vector2::Distance(c1, c2);
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) {
    i_Point01 = i_Point02 = Vector2{};
    return false;
  }
  // a is the distance from c1 along the centre line to the chord through both crossings, and h is
  // half that chord. For radii 5 and 5 with centres (0, 0) and (6, 0), a = 36 / 12 = 3 and h = 4,
  // giving (3, 4) and (3, -4).
  float a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  float h = std::sqrt(r1 * r1 - a * a);
  Vector2 m = c1 + (c2 - c1) * (a / d);
  i_Point01 = {m.x - (c2.y - c1.y) * h / d, m.y + (c2.x - c1.x) * h / d};
  i_Point02 = {m.x + (c2.y - c1.y) * h / d, m.y - (c2.x - c1.x) * h / d};
  return true;
}

void ExtensionMethodsV2::CalcLine(const Vector2& p1, const Vector2& p2, float& i_A, float& i_B, float& i_C) {
  i_A = p2.y - p1.y;
  i_B = p1.x - p2.x;
  i_C = p1.y * p2.x - p1.x * p2.y;
}

bool ExtensionMethodsV2::InterrectCircleLine(const Vector2& i_Center, float r, const Vector2& i_Point01,
                                             const Vector2& i_Point02, Vector2& i_Point01Out, Vector2& i_Point02Out) {
  float A, B, C;
  // Shifting the points puts the circle at the origin, so C * C / N is the squared distance from
  // its centre to the line. The results get i_Center added back.
  CalcLine(i_Point01 - i_Center, i_Point02 - i_Center, A, B, C);
  // The squared distance between the two points. They must differ, or the divisions by N below
  // have no meaning.
  float N = A * A + B * B;
  if (C * C > r * r * N + k_Epsilon) {
    i_Point01Out = i_Point02Out = Vector2{k_Miss, k_Miss};
    return false;
  }
  float x0 = -A * C / N, y0 = -B * C / N;
  if (std::fabs(C * C - r * r * N) < k_Epsilon) {
    i_Point01Out = i_Point02Out = i_Center + Vector2{x0, y0};
    return true;
  }
  // (x0, y0) is the line's nearest point to the centre, and m scales the step from there to each
  // crossing. For radius 5 at the origin and a line through (0, 3) and (1, 3), N is 1, the nearest
  // point is (0, 3) and m is 4, giving (-4, 3) and (4, 3).
  float m = std::sqrt((r * r - C * C / N) / N);
  i_Point01Out = i_Center + Vector2{x0 + B * m, y0 - A * m};
  i_Point02Out = i_Center + Vector2{x0 - B * m, y0 + A * m};
  return true;
}

std::vector<Vector2> ExtensionMethodsV2::InterrectCircleSection(const Vector2& i_Center, float i_Radius,
                                                                const Vector2& i_Point01, const Vector2& i_Point02) {
  std::vector<Vector2> out;
  Vector2 a, b;
  if (!InterrectCircleLine(i_Center, i_Radius, i_Point01, i_Point02, a, b)) return out;
  if (IsHavePointInSection(a, i_Point01, i_Point02)) out.push_back(a);
  // A tangent yields one point twice; stopping here keeps it from being listed twice.
  if (nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y)) return out;
  if (IsHavePointInSection(b, i_Point01, i_Point02)) out.push_back(b);
  return out;
}

bool ExtensionMethodsV2::IsHavePointInSection(const Vector2& q, const Vector2& p1, const Vector2& p2) {
  auto strictlyBetween = [](float v, float e1, float e2) { return (e1 < v && v < e2) || (e2 < v && v < e1); };
  // Near-vertical and near-horizontal segments are handled apart, since the fractions below would
  // divide by almost zero.
  if (std::fabs(p1.x - p2.x) < k_Tolerance)
    return strictlyBetween(q.y, p1.y, p2.y) && std::fabs(p1.x - q.x) < k_Tolerance;
  if (std::fabs(p1.y - p2.y) < k_Tolerance)
    return strictlyBetween(q.x, p1.x, p2.x) && std::fabs(p1.y - q.y) < k_Tolerance;
  // The fraction of the way from p2 to p1, which must agree on both axes. For p1 (4, 2) and p2 (0,
  // 0), the point (2, 1) gives 0.5 twice and passes; (2, 1.5) gives 0.5 and 0.75 and fails.
  float t = (q.x - p2.x) / (p1.x - p2.x);
  return t >= 0 && t <= 1 && std::fabs(t - (q.y - p2.y) / (p1.y - p2.y)) < k_Tolerance;
}

bool ExtensionMethodsV2::IsPointInPolygon(const Vector2& q, const std::vector<Vector2>& v) {
  size_t n = v.size();
  int crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2& a = v[i];
    // The modulo closes the outline, so callers need not repeat the first vertex.
    const Vector2& b = v[(i + 1) % n];
    // An edge owns its lower end but not its upper one, so a vertex where the outline passes
    // through q's height is counted once. Horizontal edges never span, which also keeps the
    // division below from zero.
    bool spans = (a.y <= q.y && q.y < b.y) || (q.y < a.y && b.y <= q.y);
    // Counts the edges crossed to the left of q.
    if (spans && a.y != b.y && q.x > a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y)) ++crossings;
  }
  return crossings % 2 == 1;
}

}  // namespace QB::Game::Extensions
