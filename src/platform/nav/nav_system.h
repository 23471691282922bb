#pragma once
// The navigation of one runtime: the walkable mesh built from the NavMeshSurface components, the crowd that moves
// the NavMeshAgent components over it, and queries on the mesh. One per runtime:
// Runtime::Current().Service<NavSystem>().
//
// The crowd moves in AfterUpdate, after Update and the routines and after the tweens (Priority 10), before
// LateUpdate. Gameplay sets destinations in Update and in event handlers, so the same frame acts on them; LateUpdate
// (the camera rig) sees where the agents are this frame; and the step is the frame's scaled time, as gameplay code
// moves with. The fixed step would make agents stutter: 0.02 s steps against 1/60 s frames move them 0, 1 or 2 steps
// a frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/runtime.h"

namespace engine::nav {

class NavMeshAgent;
class NavMeshSurface;

namespace detail {
class NavWorld;
}

// How the walkable area is worked out from the surfaces' shapes.
struct NavBuildSettings {
  float agentRadius = 0.5f;  // the mesh keeps this far from every edge, world units
  float agentHeight = 2.f;   // clearance needed above the ground
  float maxSlope = 45.f;     // degrees; steeper faces are not walkable
  float stepHeight = 0.4f;   // height differences up to this are walked over
  float voxelSize = 0.f;     // horizontal sampling step, world units; 0 picks agentRadius / 3 (0.17 m)

  // The longest radius, height, step or voxel a build takes; beyond it (or negative, or not a number) a build finds
  // nothing walkable.
  static constexpr float k_MaxLength = 1000.f;

  void Reflect(Reflector& r);
};

struct NavMeshPath {
  enum class eStatus { Complete, Partial, Invalid };
  eStatus status = eStatus::Invalid;
  std::vector<Vector3> corners;  // start, turning points, end; all on the mesh

  float Length() const;
};

class NavSystem : public System {
 public:
  struct Stats {
    double detourSeconds = 0;  // wall time inside Detour: crowd updates, queries, adding and removing agents
    double navSeconds = 0;     // wall time inside this system outside builds, Detour included
    double buildSeconds = 0;   // wall time of mesh builds (Recast and Detour)
    uint64_t updates = 0;      // frames the crowd moved
    uint64_t builds = 0;
  };

  NavSystem();
  ~NavSystem() override;
  NavSystem(const NavSystem&) = delete;
  NavSystem& operator=(const NavSystem&) = delete;

  int Priority() const override { return 10; }
  void AfterUpdate() override;

  // Builds the mesh from every enabled surface, plus `also` (a surface building while it wakes, before it is
  // enabled). The new mesh replaces the old one and every agent is seated again on it at its position, keeping its
  // destination and speed. False when nothing is walkable: the mesh is then empty and agents wait off it. Shapes
  // beyond what floats resolve at the build's voxel size (about a million units out at the usual voxel) and settings
  // out of their range build nothing either.
  bool Build(const NavBuildSettings& settings = {}, const NavMeshSurface* also = nullptr);
  void Clear();
  bool HasMesh() const;
  int PolygonCount() const;

  // The nearest point of the mesh within maxDistance of point.
  std::optional<Vector3> SamplePosition(const Vector3& point, float maxDistance);
  // The path an agent at `from` would walk to `to`. `to` off the mesh aims at the nearest mesh point; when that is
  // not reachable the path is Partial and ends at the reachable point nearest to it. Invalid when `from` is not on
  // the mesh (within 2 units).
  NavMeshPath CalculatePath(const Vector3& from, const Vector3& to);

  // Agents moving in the crowd (enabled and on the mesh).
  int AgentCount() const;

  const Stats& stats() const { return m_Stats; }
  void ResetStats() { m_Stats = {}; }

  detail::NavWorld& Internal_World() { return *m_World; }

 private:
  Stats m_Stats;
  std::unique_ptr<detail::NavWorld> m_World;
};

}  // namespace engine::nav
