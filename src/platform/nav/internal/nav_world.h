#pragma once
// The Detour side of NavSystem: mesh, query, crowd, and the per-agent bookkeeping. Only the nav folder includes it.
#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/nav_system.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace engine::nav::detail {

struct TileData;

class NavWorld {
 public:
  explicit NavWorld(NavSystem::Stats& stats);
  ~NavWorld();

  bool Build(const NavBuildSettings& settings, const NavMeshSurface* also);
  void Clear();
  bool HasMesh() const { return m_Mesh != nullptr; }
  int PolygonCount() const { return m_PolygonCount; }
  std::optional<Vector3> SamplePosition(const Vector3& point, float maxDistance);
  NavMeshPath CalculatePath(const Vector3& from, const Vector3& to);
  int AgentCount() const;
  void Update(float dt);

  void AddSurface(NavMeshSurface* s);
  void RemoveSurface(NavMeshSurface* s);

  void AddAgent(NavMeshAgent* a);
  void RemoveAgent(NavMeshAgent* a);
  bool SetDestination(NavMeshAgent* a, const Vector3& target);
  void ResetPath(NavMeshAgent* a);
  void SetStopped(NavMeshAgent* a, bool stopped);
  bool Warp(NavMeshAgent* a, const Vector3& position);
  bool PathPending(const NavMeshAgent* a) const;
  float RemainingDistance(const NavMeshAgent* a);
  Vector3 Velocity(const NavMeshAgent* a) const;
  Vector3 NextPosition(const NavMeshAgent* a) const;

 private:
  struct Saved;
  struct Scope;
  struct DetourScope;

  void dropMesh();
  void createCrowd();
  std::vector<Saved> saveAgents();
  void restoreAgents(const std::vector<Saved>& saved);
  void rebuildCrowd();
  bool seat(NavMeshAgent* a, const Vector3& position, const Vector3& velocity);
  void unseat(NavMeshAgent* a);
  bool requestTarget(NavMeshAgent* a);
  bool aim(NavMeshAgent* a);
  void syncIn(NavMeshAgent* a);
  void syncOut(NavMeshAgent* a, float dt);
  bool nearest(const Vector3& p, const float* halfExtents, Vector3& out, uint32_t& ref);
  bool nearestAnywhere(const Vector3& p, Vector3& out, uint32_t& ref);
  void effectiveSize(const NavMeshAgent* a, float& radius, float& height) const;

  // The last tile built, as Recast made it (before Detour links it up), and what it was built from: every level
  // spawns the same ground, and the same triangles and settings make the same bytes.
  struct BuiltTile {
    std::vector<float> verts;
    std::vector<int> tris;
    NavBuildSettings settings;
    bool ok = false;
    std::vector<unsigned char> data;
    int polygons = 0;
  };
  bool buildTile(std::vector<float>&& verts, std::vector<int>&& tris, const NavBuildSettings& settings,
                 TileData& tile);

  NavSystem::Stats& m_Stats;
  std::optional<BuiltTile> m_LastTile;
  int m_ScopeDepth = 0;
  bool m_Building = false;
  dtNavMesh* m_Mesh = nullptr;
  dtNavMeshQuery* m_Query = nullptr;
  dtCrowd* m_Crowd = nullptr;
  std::unique_ptr<dtQueryFilter> m_Filter;
  int m_PolygonCount = 0;
  float m_MeshExtent = 0;  // half the diagonal of the mesh bounds, for searches that must reach the whole mesh
  float m_MeshCenter[3] = {0, 0, 0};
  int m_CrowdCapacity = 0;
  float m_CrowdMaxRadius = 0;
  int m_Seated = 0;
  std::vector<NavMeshAgent*> m_Agents;  // enabled agents in enable order; each leaves in its OnDisable
  std::vector<NavMeshSurface*> m_Surfaces;
};

}  // namespace engine::nav::detail
