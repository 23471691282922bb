#include "platform/render/art/procedural_mesh.h"

#include <cmath>
#include <utility>

namespace engine::render::art {

namespace {

constexpr float k_Pi = Mathf::PI;

class Builder {
 public:
  uint32_t Add(const Vector3& p, const Vector3& n, Vector2 uv) {
    m_Mesh.vertices.push_back({p, n, uv});
    return uint32_t(m_Mesh.vertices.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) { m_Mesh.indices.insert(m_Mesh.indices.end(), {a, b, c}); }

  // A flat, convex, planar polygon with its own vertices; the normal follows the winding.
  void Facet(const std::vector<Vector3>& p, const std::vector<Vector2>& uv) {
    Vector3 n = PolygonNormal(p);
    uint32_t first = Add(p[0], n, uv[0]);
    for (size_t i = 1; i < p.size(); ++i) Add(p[i], n, uv[i]);
    for (uint32_t i = 1; i + 1 < p.size(); ++i) Triangle(first, first + i, first + i + 1);
  }

  // Everything added since `from`, turned by a proper rotation (winding stays outward).
  void Rotate(size_t from, Vector3 (*rotate)(const Vector3&)) {
    for (size_t i = from; i < m_Mesh.vertices.size(); ++i) {
      Vertex& v = m_Mesh.vertices[i];
      v.position = rotate(v.position);
      v.normal = rotate(v.normal);
    }
  }
  // Everything added since `from`, scaled (positive factors) then moved; normals take the inverse scale.
  void Stretch(size_t from, const Vector3& scale, const Vector3& offset) {
    for (size_t i = from; i < m_Mesh.vertices.size(); ++i) {
      Vertex& v = m_Mesh.vertices[i];
      v.position = Vector3::Scale(v.position, scale) + offset;
      v.normal = Vector3{v.normal.x / scale.x, v.normal.y / scale.y, v.normal.z / scale.z}.normalized();
    }
  }

  size_t size() const { return m_Mesh.vertices.size(); }
  MeshData Take() { return std::move(m_Mesh); }

  static Vector3 PolygonNormal(const std::vector<Vector3>& p) {
    Vector3 c;
    for (const Vector3& q : p) c += q;
    c /= float(p.size());
    Vector3 n;
    for (size_t i = 0; i < p.size(); ++i) n += Vector3::Cross(p[i] - c, p[(i + 1) % p.size()] - c);
    return n.normalized();
  }

 private:
  MeshData m_Mesh;
};

// One ring of a shape turned about the y axis. `n` is the outward normal in the (radius, y) plane; left at zero it
// is taken from the neighbouring rings. Two rings at the same place with different normals make a hard edge.
struct Ring {
  float y = 0;
  float r = 0;
  Vector2 n{};
  float v = 0;
  bool planar = false;  // uv (x + 0.5, z + 0.5), for flat caps
};

Vector3 around(float r, float y, float u) {
  float a = 2.f * k_Pi * (u - 0.5f);
  return {r * std::sin(a), y, r * std::cos(a)};
}

void fillProfileNormals(std::vector<Ring>& rings) {
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].n.sqrMagnitude() > 0) continue;
    if (rings[i].r == 0) {
      rings[i].n = {0, i == 0 ? -1.f : 1.f};
      continue;
    }
    const Ring& a = rings[i == 0 ? 0 : i - 1];
    const Ring& b = rings[i + 1 == rings.size() ? i : i + 1];
    rings[i].n = Vector2{b.y - a.y, -(b.r - a.r)}.normalized();
  }
}

// Rings listed bottom to top. Smooth shading shares vertices along each ring; flat shading gives every facet its own.
void lathe(Builder& b, std::vector<Ring> rings, int segments, bool flat) {
  fillProfileNormals(rings);
  auto uvOf = [&](const Ring& ring, int j, const Vector3& p) {
    if (ring.planar) return Vector2{p.x + 0.5f, p.z + 0.5f};
    // At a pole every column meets; the middle of its wedge keeps the texture from shearing there.
    float u = float(j) / float(segments);
    if (ring.r == 0) u += 0.5f / float(segments);
    return Vector2{u, ring.v};
  };
  auto point = [&](size_t i, int j) { return around(rings[i].r, rings[i].y, float(j) / float(segments)); };

  if (flat) {
    for (size_t i = 0; i + 1 < rings.size(); ++i)
      for (int j = 0; j < segments; ++j) {
        std::pair<size_t, int> corners[4] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
        std::vector<Vector3> p;
        std::vector<Vector2> uv;
        for (auto [ri, cj] : corners) {
          Vector3 q = point(ri, cj);
          if (!p.empty() && (q - p.back()).sqrMagnitude() < 1e-12f) continue;
          p.push_back(q);
          uv.push_back(uvOf(rings[ri], cj, q));
        }
        // A facet at a pole or between rings at one place loses corners.
        if (p.size() > 1 && (p.back() - p.front()).sqrMagnitude() < 1e-12f) {
          p.pop_back();
          uv.pop_back();
        }
        if (p.size() >= 3 && Vector3::Cross(p[1] - p[0], p[2] - p[0]).sqrMagnitude() > 1e-14f) b.Facet(p, uv);
      }
    return;
  }

  size_t base = b.size();
  for (size_t i = 0; i < rings.size(); ++i)
    for (int j = 0; j <= segments; ++j) {
      Vector3 p = point(i, j);
      Vector3 dir = around(1, 0, float(j) / float(segments));
      Vector3 n = Vector3{dir.x * rings[i].n.x, rings[i].n.y, dir.z * rings[i].n.x}.normalized();
      b.Add(p, n, uvOf(rings[i], j, p));
    }
  auto index = [&](size_t i, int j) { return uint32_t(base + i * size_t(segments + 1) + size_t(j)); };
  auto nonDegenerate = [&](size_t i0, int j0, size_t i1, int j1, size_t i2, int j2) {
    Vector3 a = point(i0, j0), c = point(i1, j1), d = point(i2, j2);
    return Vector3::Cross(c - a, d - a).sqrMagnitude() > 1e-14f;
  };
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (int j = 0; j < segments; ++j) {
      if (nonDegenerate(i, j, i, j + 1, i + 1, j + 1)) b.Triangle(index(i, j), index(i, j + 1), index(i + 1, j + 1));
      if (nonDegenerate(i, j, i + 1, j + 1, i + 1, j)) b.Triangle(index(i, j), index(i + 1, j + 1), index(i + 1, j));
    }
}

// A circular arc of the profile from angle a0 to a1 (radians, 0 at the equator, +pi/2 at the top).
void arc(std::vector<Ring>& rings, float centreY, float radius, float radiusY, float a0, float a1, int steps, float v0,
         float v1) {
  for (int k = 0; k <= steps; ++k) {
    float t = float(k) / float(steps);
    float a = a0 + (a1 - a0) * t;
    float c = std::cos(a), s = std::sin(a);
    if (std::fabs(c) < 1e-6f) c = 0;
    // The normal of an ellipse x = R cos a, y = Ry sin a is (Ry cos a, R sin a).
    rings.push_back(
        {centreY + radiusY * s, radius * c, Vector2{radiusY * c, radius * s}.normalized(), v0 + (v1 - v0) * t});
  }
}

MeshData sphere() {
  Builder b;
  std::vector<Ring> rings;
  arc(rings, 0, 0.5f, 0.5f, -k_Pi / 2, k_Pi / 2, 20, 0, 1);
  lathe(b, rings, 32, false);
  return b.Take();
}

MeshData capsule() {
  Builder b;
  std::vector<Ring> rings;
  arc(rings, -0.5f, 0.5f, 0.5f, -k_Pi / 2, 0, 8, 0, 0.25f);
  arc(rings, 0.5f, 0.5f, 0.5f, 0, k_Pi / 2, 8, 0.75f, 1);
  lathe(b, rings, 24, false);
  return b.Take();
}

// Flat caps with hard rims and a smooth side; the caps' v values matter only where `planar` is off.
std::vector<Ring> cylinderRings(float sideTopV, float sideBottomV, float bottomV, bool bottomPlanar) {
  return {
      {-0.5f, 0, {0, -1}, bottomV, bottomPlanar},
      {-0.5f, 0.5f, {0, -1}, bottomV, bottomPlanar},
      {-0.5f, 0.5f, {1, 0}, sideBottomV},
      {0.5f, 0.5f, {1, 0}, sideTopV},
      {0.5f, 0.5f, {0, 1}, 1, true},
      {0.5f, 0, {0, 1}, 1, true},
  };
}

MeshData cylinder() {
  Builder b;
  lathe(b, cylinderRings(1, 0, 0, true), 24, false);
  return b.Take();
}

MeshData disc() {
  Builder b;
  lathe(b, cylinderRings(-1, -2, -2, false), 72, false);
  return b.Take();
}

// A square face of the unit cube (or a lone quad) with normal n; t1 runs along u.
void square(Builder& b, const Vector3& centre, const Vector3& n, const Vector3& t1) {
  Vector3 t2 = Vector3::Cross(n, t1);
  const float s[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  std::vector<Vector3> p;
  std::vector<Vector2> uv;
  for (auto [a, c] : s) {
    p.push_back(centre + t1 * a + t2 * c);
    uv.push_back({a + 0.5f, c + 0.5f});
  }
  b.Facet(p, uv);
}

MeshData box() {
  Builder b;
  const Vector3 faces[6][2] = {{{1, 0, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}},
                               {{0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {-1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}}};
  for (const auto& f : faces) square(b, f[0] * 0.5f, f[0], f[1]);
  return b.Take();
}

// Facing the camera, which looks along +z: uv (x + 0.5, y + 0.5).
MeshData quad() {
  Builder b;
  std::vector<Vector3> p = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
  std::vector<Vector2> uv;
  for (const Vector3& q : p) uv.push_back({q.x + 0.5f, q.y + 0.5f});
  b.Facet(p, uv);
  return b.Take();
}

// Lying on the ground, facing up: uv (x + 0.5, z + 0.5), so an image's top points forward.
MeshData groundQuad() {
  Builder b;
  std::vector<Vector3> p = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
  std::vector<Vector2> uv;
  for (const Vector3& q : p) uv.push_back({q.x + 0.5f, q.z + 0.5f});
  b.Facet(p, uv);
  return b.Take();
}

// A rounded block: |r / R|^p + |y / H|^p = 1, fuller below the middle, scaled to fill the unit box.
MeshData body() {
  Builder b;
  constexpr int k_Rings = 6;
  constexpr float k_Power = 2.6f, k_Pear = 0.12f;
  std::vector<Ring> rings;
  float widest = 0;
  for (int i = 0; i <= k_Rings; ++i) {
    float t = float(i) / float(k_Rings);
    // Denser near the top and bottom, where the profile turns.
    float y = -std::cos(t * k_Pi);
    float r = std::pow(std::max(0.f, 1.f - std::pow(std::fabs(y), k_Power)), 1.f / k_Power) * (1.f - k_Pear * y);
    if (i == 0 || i == k_Rings) r = 0;
    widest = std::max(widest, r);
    rings.push_back({0.5f * y, r, {}, t});
  }
  for (Ring& ring : rings) ring.r *= 0.5f / widest;
  // Smooth and few vertices: a crowd of hundreds draws every part of every member, and software drivers shade each
  // vertex on the calling thread.
  lathe(b, rings, 12, false);
  return b.Take();
}

MeshData head() {
  Builder b;
  std::vector<Ring> rings;
  arc(rings, 0, 0.5f, 0.5f, -k_Pi / 2, k_Pi / 2, 6, 0, 1);
  lathe(b, rings, 12, false);
  return b.Take();
}

// Hangs from y = 0 to -1, widening from `top` to `bottom` radius. The caps are flattened in y because the
// templates stretch limbs about four times as long as they are thick: they come out round in the world.
std::vector<Ring> limbRings(float top, float bottom, float bottomY, float capY) {
  std::vector<Ring> rings;
  arc(rings, bottomY + capY, bottom, capY, -k_Pi / 2, 0, 3, 0, 0.15f);
  arc(rings, -capY, top, capY, 0, k_Pi / 2, 3, 0.85f, 1);
  return rings;
}

MeshData arm() {
  Builder b;
  lathe(b, limbRings(0.42f, 0.5f, -1, 0.13f), 8, false);
  return b.Take();
}

MeshData leg() {
  Builder b;
  lathe(b, limbRings(0.5f, 0.42f, -0.93f, 0.12f), 8, false);
  // The shoe: a dome on a flat sole, longer than wide, its toe forward.
  size_t shoe = b.size();
  std::vector<Ring> rings = {{0, 0, {0, -1}, 0}, {0, 1, {0, -1}, 0}};
  arc(rings, 0, 1, 1, 0, k_Pi / 2, 2, 0, 1);
  lathe(b, rings, 8, false);
  b.Stretch(shoe, {0.5f, 0.2f, 0.78f}, {0, -1, 0.24f});
  return b.Take();
}

// A barrel with bevelled faces, turned to lie along z.
MeshData hammerHead() {
  Builder b;
  std::vector<Ring> rings = {
      {-0.5f, 0, {0, -1}, 0},  {-0.5f, 0.4f, {0, -1}, 0}, {-0.42f, 0.5f, {}, 0.1f},
      {0.42f, 0.5f, {}, 0.9f}, {0.5f, 0.4f, {0, 1}, 1},   {0.5f, 0, {0, 1}, 1},
  };
  lathe(b, rings, 8, true);
  b.Rotate(0, [](const Vector3& v) { return Vector3{v.x, -v.z, v.y}; });  // about x, +y to +z
  return b.Take();
}

struct Entry {
  const char* name;
  MeshData (*build)();
};

constexpr Entry k_Meshes[] = {
    {"sphere", sphere},      {"capsule", capsule},  {"cylinder", cylinder},      {"box", box},
    {"disc", disc},          {"quad", quad},        {"ground_quad", groundQuad}, {"humanoid.body", body},
    {"humanoid.head", head}, {"humanoid.arm", arm}, {"humanoid.leg", leg},       {"hammer.head", hammerHead},
};

}  // namespace

MeshData BuildMesh(std::string_view name) {
  for (const Entry& e : k_Meshes)
    if (name == e.name) return e.build();
  return {};
}

std::vector<std::string> MeshNames() {
  std::vector<std::string> names;
  for (const Entry& e : k_Meshes) names.emplace_back(e.name);
  return names;
}

}  // namespace engine::render::art
