#pragma once
// A walkable shape for the navigation mesh: a disc or a box in the object's local space, following its world
// position, rotation and scale. The level's ground carries one (a disc of radius 0.5, so the walkable area follows
// the ground's horizontal scale, its diameter); it builds the runtime's mesh when it wakes, i.e. when the level
// spawns. Later changes of the object (the ground widening) take effect at the next BuildNavMesh().
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/nav/nav_system.h"

namespace engine::nav {

class NavMeshSurface : public Component {
 public:
  enum class eShape { Disc, Box };

  // Builds the runtime's mesh from every enabled surface with this surface's settings (NavSystem::Build).
  bool BuildNavMesh();

  eShape shape() const { return m_Shape; }
  void SetShape(eShape shape) { m_Shape = shape; }
  // Local centre of the shape; a disc lies flat in the local xz plane at its height.
  const Vector3& center() const { return m_Center; }
  void SetCenter(const Vector3& c) { m_Center = c; }
  float radius() const { return m_Radius; }
  void SetRadius(float r) { m_Radius = r; }
  const Vector3& size() const { return m_Size; }
  void SetSize(const Vector3& s) { m_Size = s; }
  NavBuildSettings& settings() { return m_Settings; }
  bool buildOnAwake() const { return m_BuildOnAwake; }
  void SetBuildOnAwake(bool v) { m_BuildOnAwake = v; }

  // The shape as world-space triangles, wound so that the walkable side faces up. voxelSize sets how finely the
  // disc's rim is cut: its chords stray at most a quarter voxel inside the true circle.
  void CollectTriangles(std::vector<float>& verts, std::vector<int>& tris, float voxelSize) const;

  void Reflect(Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  eShape m_Shape = eShape::Disc;
  Vector3 m_Center;
  float m_Radius = 0.5f;           // local units: a unit-scaled disc is one unit across
  Vector3 m_Size = Vector3::one();  // the box, local units
  NavBuildSettings m_Settings;
  bool m_BuildOnAwake = true;
  bool m_Registered = false;
};

}  // namespace engine::nav

namespace engine {
template <>
struct EnumNames<nav::NavMeshSurface::eShape> {
  static constexpr const char* const k_Names[] = {"Disc", "Box"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
