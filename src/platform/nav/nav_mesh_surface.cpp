#include "platform/nav/nav_mesh_surface.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/nav/internal/nav_world.h"

namespace engine::nav {

namespace {

void pushVertex(std::vector<float>& verts, const Vector3& v) {
  verts.push_back(v.x);
  verts.push_back(v.y);
  verts.push_back(v.z);
}

Vector3 vertexAt(const std::vector<float>& verts, int i) {
  return {verts[size_t(i) * 3], verts[size_t(i) * 3 + 1], verts[size_t(i) * 3 + 2]};
}

// Recast takes a triangle's walkable side from its winding: (b - a) x (c - a) must point away from the solid.
void pushTriangle(std::vector<int>& tris, const std::vector<float>& verts, int a, int b, int c,
                  const Vector3& outward) {
  Vector3 va = vertexAt(verts, a);
  Vector3 n = Vector3::Cross(vertexAt(verts, b) - va, vertexAt(verts, c) - va);
  if (Vector3::Dot(n, outward) < 0) std::swap(b, c);
  tris.push_back(a);
  tris.push_back(b);
  tris.push_back(c);
}

}  // namespace

bool NavMeshSurface::BuildNavMesh() {
  return Runtime::Current().Service<NavSystem>().Build(m_Settings, this);
}

void NavMeshSurface::Awake() {
  if (m_BuildOnAwake) BuildNavMesh();
}

void NavMeshSurface::OnEnable() {
  Runtime::Current().Service<NavSystem>().Internal_World().AddSurface(this);
  m_Registered = true;
}

// The mesh stays as it was built: a level that is being replaced leaves the mesh its successor has already built.
void NavMeshSurface::OnDisable() {
  if (!m_Registered) return;
  m_Registered = false;
  if (auto* nav = Runtime::Current().FindService<NavSystem>()) nav->Internal_World().RemoveSurface(this);
}

void NavMeshSurface::CollectTriangles(std::vector<float>& verts, std::vector<int>& tris, float voxelSize) const {
  const Transform& t = transform();
  const int base = int(verts.size() / 3);
  if (m_Shape == eShape::Disc) {
    const Vector3 scale = t.lossyScale();
    const float worldRadius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    if (!(worldRadius > 0) || !std::isfinite(worldRadius)) return;
    // Chords that stray at most a quarter voxel inside the circle: finer would not show in the voxels.
    const float sag = std::min(std::max(voxelSize, 1e-3f) * 0.25f, worldRadius * 0.5f);
    const float wanted = std::ceil(Mathf::PI / std::acos(1.f - sag / worldRadius));
    const int segments = wanted > 12.f ? int(std::min(wanted, 720.f)) : 12;  // also when not a number
    pushVertex(verts, t.TransformPoint(m_Center));
    for (int i = 0; i < segments; ++i) {
      const float a = 2.f * Mathf::PI * float(i) / float(segments);
      pushVertex(verts, t.TransformPoint(m_Center + Vector3(std::sin(a) * m_Radius, 0, std::cos(a) * m_Radius)));
    }
    // A disc has no inside: its walkable side is whichever faces up.
    const Vector3 up = Vector3::up();
    for (int i = 0; i < segments; ++i)
      pushTriangle(tris, verts, base, base + 1 + i, base + 1 + (i + 1) % segments, up);
    return;
  }
  const Vector3 h = m_Size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vector3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    pushVertex(verts, t.TransformPoint(m_Center + corner));
  }
  // Corner indices per face (bit 0 is +x, bit 1 +y, bit 2 +z) and the face's local normal. Normals follow the
  // rotation and the signs of the scale, so a mirrored or flattened box still faces the right way.
  static constexpr int k_Faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  static constexpr Vector3 k_Normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  const Vector3 scale = t.lossyScale();
  auto sign = [](float v) { return v < 0 ? -1.f : 1.f; };
  const Vector3 flip(sign(scale.x), sign(scale.y), sign(scale.z));
  for (int i = 0; i < 6; ++i) {
    const auto& f = k_Faces[i];
    const Vector3 outward = t.rotation() * Vector3::Scale(k_Normals[i], flip);
    pushTriangle(tris, verts, base + f[0], base + f[1], base + f[2], outward);
    pushTriangle(tris, verts, base + f[0], base + f[2], base + f[3], outward);
  }
}

void NavMeshSurface::Reflect(Reflector& r) {
  r.Field("m_Shape", m_Shape);
  r.Field("m_Center", m_Center, Limit::Coordinate);
  r.Field("m_Radius", m_Radius, Limit::Extent);
  r.Field("m_Size", m_Size, Limit::Extent);
  r.Field("m_Settings", m_Settings);
  r.Field("m_BuildOnAwake", m_BuildOnAwake);
}

}  // namespace engine::nav

ENGINE_REGISTER_COMPONENT(engine::nav::NavMeshSurface);
