/*
 * Supplies scalar helpers, vectors, a quaternion and a colour as plain values whose operators
 * return new values, apart from the compound assignments. Directions follow one convention: x is
 * right, y up and z forward. Angles enter and leave in degrees and are converted to radians
 * inside. Quaternion builds on Vector3 for its axes and for turning vectors, and its formulas
 * count on unit length, so a quaternion filled in by hand must be normalised first.
 */
#pragma once
// Small value types of the runtime: vectors, quaternions and colours, with the operations gameplay code needs.
#include <algorithm>
#include <cmath>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 180.f / PI;
inline constexpr float Epsilon = 1e-6f;
// Needs lo <= hi, as std::clamp has undefined behaviour otherwise.
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Extrapolates when t lies outside [0, 1]: a = 0, b = 10, t = 1.5 gives 15, where Lerp would stop
// at 10.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends return 0 instead of dividing by zero. The ends may also run downwards: a = 20, b =
// 10, v = 15 gives -5 / -10 = 0.5.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
// Returns target itself once it is within reach, so repeated steps neither overshoot nor stop
// short through rounding: from 0 to 10 by 4 gives 4, 8, 10.
inline float MoveTowards(float cur, float target, float maxDelta) {
  return std::fabs(target - cur) <= maxDelta ? target : cur + std::copysign(maxDelta, target - cur);
}
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  // Compares the components exactly, without a tolerance, so results of different calculations may
  // differ by rounding alone.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    float m = magnitude();
    // A vector too short to have a dependable direction becomes zero, which spares the division
    // and gives callers a value they can test for.
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  static Vector2 ClampMagnitude(Vector2 v, float max) {
    float m = v.magnitude();
    // Scales both components by the same factor, so the direction stays: (6, 8) has length 10, and
    // with max = 5 it becomes (3, 4).
    return m > max && m > 0 ? v * (max / m) : v;
  }
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  Vector3& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vector3&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Avoids the square root, which suits comparisons; compare it with a squared distance.
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    float m = magnitude();
    // The zero result for tiny input is relied on by LookRotation, which tests for it to detect a
    // missing or parallel direction.
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the arguments sets the sign: Cross(right, up) is forward, and swapping them gives
  // back. The result is zero for parallel vectors, and its length is 1 only for perpendicular unit
  // vectors.
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
    Vector3 d = target - cur;
    float m = d.magnitude();
    // The step goes along the unit direction d / m, so its length is maxDelta whatever the
    // distance. Within reach the exact target is returned, and the m == 0 test keeps a negative
    // maxDelta from causing 0 / 0.
    return m <= maxDelta || m == 0 ? target : cur + d / m * maxDelta;
  }
  static Vector3 ClampMagnitude(const Vector3& v, float max) {
    float m = v.magnitude();
    return m > max && m > 0 ? v * (max / m) : v;
  }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
};
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

struct Vector2Int {
  int x = 0, y = 0;
  constexpr bool operator==(const Vector2Int&) const = default;
};

// Unit quaternion; rotations compose as in q1 * q2 = first q2, then q1.
struct Quaternion {
  // The defaults form the identity rotation, which is why identity() can return an empty
  // initialiser.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {}; }
  // Swapping the factors generally gives another rotation, so the order matters when a parent and
  // a local rotation are combined.
  constexpr Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Turns v without building a matrix; this matches q * v * Inverse(q) only for unit length. For
  // 90 degrees about y, u = (0, 0.707, 0) and w = 0.707: v = (0, 0, 1) gives t = (1.414, 0, 0),
  // and the sum (0, 0, 1) + (1, 0, 0) + (0, 0, -1) is (1, 0, 0), so forward becomes right.
  Vector3 operator*(const Vector3& v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
  }
  // q and -q describe the same rotation but compare unequal here; Angle treats them as equal.
  constexpr bool operator==(const Quaternion&) const = default;
  Quaternion normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    // A quaternion of length zero has no rotation to keep, so it becomes the identity.
    return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : Quaternion{};
  }
  // Negating the vector part alone inverts a unit quaternion; any other length would also need a
  // division by its square.
  static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 a = axis.normalized();
    // Half the angle goes in because turning a vector applies the quaternion on both sides.
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Degrees; applied z, then x, then y (the usual convention of game editors). The turn of a zero angle is exactly
  // the identity, so it is left out: most poses turn about one or two axes.
  static Quaternion Euler(float ex, float ey, float ez) {
    Quaternion q = ey != 0 ? AngleAxis(ey, Vector3::up()) : identity();
    // Each new factor goes on the right, so it acts on a vector before those already in q; the
    // full product is y * x * z.
    if (ex != 0) q = q * AngleAxis(ex, Vector3::right());
    if (ez != 0) q = q * AngleAxis(ez, Vector3::forward());
    return q;
  }
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
  Vector3 eulerAngles() const;
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value makes q and -q count as the same rotation, and the cap keeps rounding
    // from handing acos a value above 1.
    float d = std::min(std::fabs(Dot(a, b)), 1.f);
    // Differences below about 0.16 degrees read as exactly 0, which RotateTowards tests for before
    // it divides.
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Mathf::Rad2Deg;
  }
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Turns the step into a fraction of the whole arc: 30 degrees of a 90 degree gap give t = 1/3.
    // The cap at 1 stops at the target.
    return angle == 0 ? to : Slerp(from, to, std::min(1.f, maxDegrees / angle));
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  // Alpha is scaled along with the colour channels, and nothing is clamped, so results can leave
  // [0, 1].
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  static Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
};

}  // namespace engine
