/*
 * Interpolates, builds and decomposes rotations for the quaternion type. Slerp blends two unit
 * quaternions, LookRotation goes from a forward and an up direction through a rotation matrix to a
 * quaternion, and eulerAngles turns a quaternion back into degrees.
 */
#include "platform/engine/math.h"

namespace engine {

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
  t = Mathf::Clamp01(t);
  Quaternion b = bIn;
  float d = Dot(a, b);
  if (d < 0) {  // take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(theta) approach 0, and the division below would lose its
  // precision. A straight blend, normalised again, is close enough at such small angles.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quaternion Quaternion::LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
  Vector3 f = forwardIn.normalized();
  if (f.sqrMagnitude() == 0) return identity();
  Vector3 r = Vector3::Cross(upIn, f).normalized();
  // When up is parallel to f the first cross product is zero, so world forward stands in: f = (0,
  // 1, 0) then gives r = (-1, 0, 0).
  if (r.sqrMagnitude() == 0) r = Vector3::Cross(Vector3::forward(), f).normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves first for a component that is large enough to divide by, then gets the
  // others from it. For the identity matrix trace is 3, so s = 4 and w = 1; a half turn about x
  // has trace -1 and takes the next branch, where s = 4 gives x = 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): y (yaw), x (pitch), z (roll).
  float sinx = 2.f * (w * x - y * z);
  // Rounding can push sinx just past 1, where asin would return NaN, so the pitch is pinned to 90
  // degrees with the sign kept.
  float ex = std::fabs(sinx) >= 1.f ? std::copysign(90.f, sinx) : std::asin(sinx) * Mathf::Rad2Deg;
  float ey = std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y)) * Mathf::Rad2Deg;
  float ez = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z)) * Mathf::Rad2Deg;
  auto wrap = [](float a) { return a < 0 ? a + 360.f : a; };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace engine
