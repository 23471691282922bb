/*
 * Builds a one-tile Detour mesh from the registered surfaces, answers point and path queries on
 * it, and moves the agents through a DetourCrowd. A listed agent is seated in the crowd while its
 * m_CrowdIndex is 0 or more. A new mesh or crowd voids those indices, so the agents are saved
 * before the change and seated again after it. Each frame Update takes changes to agents and their
 * transforms into the crowd, steps it, then writes positions and headings back. The applied size
 * and the position last written are kept on the agent itself.
 */
#include "platform/nav/internal/nav_world.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/engine/game_object.h"
#include "platform/nav/internal/mesh_builder.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"

namespace engine::nav::detail {

static_assert(std::is_same_v<dtPolyRef, uint32_t>, "the agent keeps polygon references in 32 bits");

namespace {

using Clock = std::chrono::steady_clock;

// Bounds both the polygons of a path and its corners. A route through more polygons is cut off at
// this count and reported as partial.
constexpr int k_MaxPath = 256;
// Size of the query's search node pool. A search that runs out of nodes ends at the best polygon
// it reached, which also gives a partial path.
constexpr int k_QueryNodes = 2048;
// Longest crowd step: a stalled frame (up to 1/3 s) is cut into steps the steering and collision passes handle.
constexpr float k_MaxStep = 1.f / 20.f;
// An agent this close to its destination has arrived, even with no stopping distance: Detour eases in over the
// last two radii and would otherwise creep on for ever.
constexpr float k_ArriveDistance = 0.05f;
// DetourCrowd avoids reciprocally and knows no priorities, so an agent's avoidance profile is chosen each frame
// from the priorities of the agents around it: more important than all of them, it holds its line (they will give
// way); as important as the most important, it shares the avoiding; less important, it gives way early and wide.
enum eAvoidance : unsigned char { k_Hold, k_Share, k_GiveWay, k_AvoidanceCount };

// Obstacle avoidance is left out on purpose: syncIn adds it only while an agent has neighbours.
constexpr unsigned char k_BaseFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Vector3 vec(const float* p) { return {p[0], p[1], p[2]}; }
void put(const Vector3& v, float* p) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

// The shorter way round, in degrees within -180..180. From 350 to 10 the difference is -340, which
// becomes 20.
float deltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

// The crowd keeps each agent's priority in its user data, so that neighbours' priorities are read without
// touching the components (one may have gone since the crowd last listed the neighbours).
void* priorityTag(int priority) { return reinterpret_cast<void*>(intptr_t(priority) + 1); }
// The tag is the priority plus one, so that priority 0 is not a null pointer: 50 is stored as 51
// and read back as 50.
int priorityOf(const dtCrowdAgent* ag) { return int(reinterpret_cast<intptr_t>(ag->params.userData)) - 1; }

// Along the agent's next corners; beyond the last one the rest is taken as straight.
float cornerDistance(const dtCrowdAgent* ag) {
  float d = 0;
  const float* from = ag->npos;
  for (int i = 0; i < ag->ncorners; ++i) {
    d += dtVdist(from, &ag->cornerVerts[i * 3]);
    from = &ag->cornerVerts[i * 3];
  }
  // The crowd lists only the next few corners. Unless the last of them is flagged as the path's
  // end, the stretch to the target is still missing; with no corners at all this is the straight
  // line from the agent.
  if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
    d += dtVdist(from, ag->targetPos);
  return d;
}

// The three states between asking for a target and having a path to it.
bool pending(const dtCrowdAgent* ag) {
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// Wall time of a call into the nav system from outside; only the outermost call counts.
struct NavWorld::Scope {
  // The depth rises for inner scopes too, and each destructor lowers it again, so a public method
  // that calls another one adds its time once.
  explicit Scope(NavWorld& w) : world(w), outer(w.m_ScopeDepth++ == 0) {
    if (outer) start = Clock::now();
  }
  ~Scope() {
    if (outer) world.m_Stats.navSeconds += seconds(Clock::now() - start);
    --world.m_ScopeDepth;
  }
  NavWorld& world;
  bool outer;
  Clock::time_point start;
};

// Wall time inside Detour. Builds are timed as a whole instead.
struct NavWorld::DetourScope {
  // Unlike Scope this keeps no depth, so nested ones would count the same time twice. Callers
  // therefore hold it in narrow blocks and close it before calling another method that opens its
  // own.
  explicit DetourScope(NavWorld& w) : world(w), start(Clock::now()) {}
  ~DetourScope() {
    if (!world.m_Building) world.m_Stats.detourSeconds += seconds(Clock::now() - start);
  }
  NavWorld& world;
  Clock::time_point start;
};

// What carries an agent over a change of crowd. The destination is not here because it stays on
// the agent, and seat aims at it again.
struct NavWorld::Saved {
  NavMeshAgent* agent;
  Vector3 position;
  Vector3 velocity;
};

NavWorld::NavWorld(NavSystem::Stats& stats) : m_Stats(stats), m_Filter(std::make_unique<dtQueryFilter>()) {}

NavWorld::~NavWorld() {
  // The agents are not owned and may outlive this object, so they must not keep an index into a
  // crowd that is gone.
  for (NavMeshAgent* a : m_Agents) a->m_CrowdIndex = -1;
  dtFreeCrowd(m_Crowd);
  dtFreeNavMeshQuery(m_Query);
  dtFreeNavMesh(m_Mesh);
}

// ---------------------------------------------------------------------------------------------------------------
// Mesh

bool NavWorld::Build(const NavBuildSettings& settings, const NavMeshSurface* also) {
  const auto start = Clock::now();
  m_Building = true;
  std::vector<const NavMeshSurface*> sources(m_Surfaces.begin(), m_Surfaces.end());
  // Takes part in this build without being registered; a surface already in the list is not
  // collected twice.
  if (also && std::find(sources.begin(), sources.end(), also) == sources.end()) sources.push_back(also);
  std::vector<float> verts;
  std::vector<int> tris;
  // With a ground extent of zero nothing is coarsened, so this is the voxel size the settings ask
  // for.
  const float rim = VoxelSize(settings, 0, 0);
  for (const NavMeshSurface* s : sources) s->CollectTriangles(verts, tris, rim);

  TileData tile;
  bool ok = buildTile(std::move(verts), std::move(tris), settings, tile);
  // Must come before dropMesh, which voids the crowd indices through which positions and
  // velocities are read. The old mesh is dropped even when the new tile failed, so a failed build
  // leaves no mesh at all.
  std::vector<Saved> saved = saveAgents();
  dropMesh();
  if (ok) {
    m_Mesh = dtAllocNavMesh();
    // The mesh takes over the tile data only when init succeeds; until then it is still ours to
    // free.
    if (!m_Mesh || dtStatusFailed(m_Mesh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
      dtFree(tile.data);
      ok = false;
    }
  }
  if (ok) {
    m_Query = dtAllocNavMeshQuery();
    ok = m_Query && dtStatusSucceed(m_Query->init(m_Mesh, k_QueryNodes));
  }
  if (ok) {
    // The pointer to const picks the public getTile; the overload for a non-const mesh is private
    // in Detour.
    const dtNavMesh* mesh = m_Mesh;
    const dtMeshHeader* h = mesh->getTile(0)->header;
    dtVlerp(m_MeshCenter, h->bmin, h->bmax, 0.5f);
    m_MeshExtent = dtVdist(h->bmin, h->bmax) * 0.5f;
    m_PolygonCount = tile.polygons;
    // Needs m_Mesh, and the seating after it needs m_Query as well, so both come last.
    createCrowd();
    restoreAgents(saved);
  } else {
    dropMesh();
  }
  m_Building = false;
  m_Stats.buildSeconds += seconds(Clock::now() - start);
  ++m_Stats.builds;
  return ok;
}

namespace {
// Decides whether the cached tile is used again. A new setting that affects the build has to be
// compared here too, or changing it alone would return the old tile.
bool sameSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
  return a.agentRadius == b.agentRadius && a.agentHeight == b.agentHeight && a.maxSlope == b.maxSlope &&
         a.stepHeight == b.stepHeight && a.voxelSize == b.voxelSize;
}
}  // namespace

bool NavWorld::buildTile(std::vector<float>&& verts, std::vector<int>&& tris, const NavBuildSettings& settings,
                         TileData& tile) {
  tile = {};
  // Compares the whole input, not a hash, so a match is exact. Failed builds are remembered as
  // well, and the same unwalkable ground is turned down without running Recast again.
  if (m_LastTile && m_LastTile->verts == verts && m_LastTile->tris == tris &&
      sameSettings(m_LastTile->settings, settings)) {
    if (!m_LastTile->ok) return false;
    tile.size = int(m_LastTile->data.size());
    // Each mesh gets a copy of its own: it frees its data when it goes, and Detour writes its
    // links into it.
    tile.data = static_cast<unsigned char*>(dtAlloc(m_LastTile->data.size(), DT_ALLOC_PERM));
    if (!tile.data) return false;
    std::memcpy(tile.data, m_LastTile->data.data(), m_LastTile->data.size());
    tile.polygons = m_LastTile->polygons;
    return true;
  }
  BuiltTile built;
  built.ok = BuildTile(verts, tris, settings, tile);
  if (built.ok) {
    // Copied now, while the bytes are still as built; the caller hands tile.data to the mesh next.
    built.data.assign(tile.data, tile.data + tile.size);
    built.polygons = tile.polygons;
  }
  // Moved only after BuildTile has read them. They become the key for the next comparison.
  built.verts = std::move(verts);
  built.tris = std::move(tris);
  built.settings = settings;
  m_LastTile = std::move(built);
  return m_LastTile->ok;
}

// Agents stay listed and keep their destinations, so the next successful build seats them and
// sends them on. The cached tile stays too.
void NavWorld::Clear() {
  Scope scope(*this);
  dropMesh();
}

// Frees the crowd and the query before the mesh, since both point into it. Works from any
// half-built state, because Detour's free functions accept null.
void NavWorld::dropMesh() {
  for (NavMeshAgent* a : m_Agents) a->m_CrowdIndex = -1;
  m_Seated = 0;
  dtFreeCrowd(m_Crowd);
  m_Crowd = nullptr;
  dtFreeNavMeshQuery(m_Query);
  m_Query = nullptr;
  dtFreeNavMesh(m_Mesh);
  m_Mesh = nullptr;
  m_PolygonCount = 0;
  m_MeshExtent = 0;
}

// Adding a surface twice has no effect. The mesh does not change until the next Build.
void NavWorld::AddSurface(NavMeshSurface* s) {
  if (std::find(m_Surfaces.begin(), m_Surfaces.end(), s) == m_Surfaces.end()) m_Surfaces.push_back(s);
}

void NavWorld::RemoveSurface(NavMeshSurface* s) { std::erase(m_Surfaces, s); }

// ---------------------------------------------------------------------------------------------------------------
// Queries

bool NavWorld::nearest(const Vector3& p, const float* halfExtents, Vector3& out, uint32_t& ref) {
  if (!m_Query) return false;
  float pos[3], hit[3];
  put(p, pos);
  dtPolyRef r = 0;
  dtStatus status;
  {
    DetourScope d(*this);
    status = m_Query->findNearestPoly(pos, halfExtents, m_Filter.get(), &r, hit);
  }
  if (dtStatusFailed(status) || !r) return false;
  out = vec(hit);
  ref = r;
  return true;
}

// Grows the search box until what it finds is nearer than the box reaches, or the box covers the whole mesh.
bool NavWorld::nearestAnywhere(const Vector3& p, Vector3& out, uint32_t& ref) {
  if (!m_Query) return false;
  // From p, no point of the mesh is farther than its centre plus half its diagonal. With the
  // centre 20 away and a half diagonal of 10 the limit is 31, so the box grows 2, 8, 32 and stops
  // there.
  const float limit = Vector3::Distance(p, vec(m_MeshCenter)) + m_MeshExtent + 1.f;
  for (float e = 2.f;; e *= 4.f) {
    const float ext[3] = {e, e, e};
    // A hit farther than e may lie in a corner of the box while a nearer point lies just outside
    // it, so it counts only within e.
    if (nearest(p, ext, out, ref) && Vector3::Distance(p, out) <= e) return true;
    if (e >= limit) return nearest(p, ext, out, ref);
  }
}

std::optional<Vector3> NavWorld::SamplePosition(const Vector3& point, float maxDistance) {
  Scope scope(*this);
  // Written this way round so that NaN is turned down along with negative distances.
  if (!(maxDistance >= 0)) return std::nullopt;
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  Vector3 hit;
  uint32_t ref = 0;
  // The box reaches farther at its corners than maxDistance, so the true distance is checked as
  // well. The small slack absorbs rounding and lets a distance of 0 find a point that lies on the
  // mesh.
  if (!nearest(point, ext, hit, ref) || Vector3::Distance(point, hit) > maxDistance * (1.f + 1e-5f) + 1e-5f)
    return std::nullopt;
  return hit;
}

NavMeshPath NavWorld::CalculatePath(const Vector3& from, const Vector3& to) {
  Scope scope(*this);
  NavMeshPath path;
  Vector3 start, end;
  uint32_t startRef = 0, endRef = 0;
  const float startExt[3] = {2.f, 2.f, 2.f};
  // The start must lie within 2 units of the mesh on each axis, while the end may be anywhere and
  // is moved to the mesh.
  if (!nearest(from, startExt, start, startRef) || !nearestAnywhere(to, end, endRef)) return path;
  float s[3], e[3];
  put(start, s);
  put(end, e);
  dtPolyRef polys[k_MaxPath];
  int n = 0;
  float points[k_MaxPath * 3];
  int np = 0;
  {
    DetourScope d(*this);
    const dtStatus status = m_Query->findPath(startRef, endRef, s, e, m_Filter.get(), polys, &n, k_MaxPath);
    if (dtStatusFailed(status) || n == 0) return path;
    // The last polygon is compared as well, which also catches a route cut short by the size of
    // the buffer.
    const bool partial = (status & DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    // The end lies outside the last polygon reached, so it is moved to the closest point on that
    // polygon before the corners are drawn.
    if (partial) m_Query->closestPointOnPoly(polys[n - 1], e, e, nullptr);
    m_Query->findStraightPath(s, e, polys, n, points, nullptr, nullptr, &np, k_MaxPath);
    path.status = partial ? NavMeshPath::eStatus::Partial : NavMeshPath::eStatus::Complete;
  }
  path.corners.reserve(size_t(np));
  for (int i = 0; i < np; ++i) path.corners.push_back(vec(&points[i * 3]));
  return path;
}

int NavWorld::AgentCount() const { return m_Seated; }

// ---------------------------------------------------------------------------------------------------------------
// Crowd

void NavWorld::effectiveSize(const NavMeshAgent* a, float& radius, float& height) const {
  // The wider horizontal scale counts, because the crowd treats agents as upright cylinders.
  // Radius 0.5 at scale (2, 3, 1) gives 1, and the height is tripled. The floor keeps a zero scale
  // from giving an empty cylinder.
  const Vector3 s = a->transform().lossyScale();
  radius = std::max(0.01f, a->m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)));
  height = std::max(0.01f, a->m_Height * std::fabs(s.y));
}

// Replaces the crowd by an empty one and voids every seat, so callers save the agents first.
// Capacity is a power of two with room for twice the listed agents: 20 agents give 64. If it
// fails, m_Crowd is null and nobody is seated.
void NavWorld::createCrowd() {
  dtFreeCrowd(m_Crowd);
  m_Crowd = nullptr;
  m_Seated = 0;
  for (NavMeshAgent* a : m_Agents) a->m_CrowdIndex = -1;
  if (!m_Mesh) return;
  int capacity = 16;
  while (capacity < int(m_Agents.size()) * 2) capacity *= 2;
  // The crowd sizes its neighbour grid and placement search by the largest agent; room to grow saves re-seating
  // every collector as it swells.
  float maxRadius = 2.f;
  for (const NavMeshAgent* a : m_Agents) {
    float r, h;
    effectiveSize(a, r, h);
    maxRadius = std::max(maxRadius, r * 1.5f);
  }
  DetourScope d(*this);
  m_Crowd = dtAllocCrowd();
  if (!m_Crowd || !m_Crowd->init(capacity, maxRadius, m_Mesh)) {
    dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
    return;
  }
  m_CrowdCapacity = capacity;
  m_CrowdMaxRadius = maxRadius;
  struct Profile {
    float weightDesVel, weightToi, horizTime;
  };
  // Shared: Detour's usual weights. Hold: keeps to the wanted velocity and looks under a second ahead.
  static constexpr Profile k_Profiles[k_AvoidanceCount] = {{4.f, 0.25f, 0.75f}, {2.f, 2.5f, 2.5f}, {1.f, 5.f, 4.f}};
  // The slot number is the eAvoidance value later stored in obstacleAvoidanceType, so the rows
  // above must keep the order of that enum.
  for (int i = 0; i < k_AvoidanceCount; ++i) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = k_Profiles[i].weightDesVel;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = k_Profiles[i].weightToi;
    p.horizTime = k_Profiles[i].horizTime;
    p.gridSize = 33;
    p.adaptiveDivs = 7;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 3;
    m_Crowd->setObstacleAvoidanceParams(i, &p);
  }
}

std::vector<NavWorld::Saved> NavWorld::saveAgents() {
  std::vector<Saved> saved;
  saved.reserve(m_Agents.size());
  for (NavMeshAgent* a : m_Agents) {
    Saved s{a, a->transform().position(), {}};
    // A seated agent is read from the crowd, because its object may stand elsewhere when
    // m_UpdatePosition is off.
    if (a->m_CrowdIndex >= 0 && m_Crowd) {
      const dtCrowdAgent* ag = m_Crowd->getAgent(a->m_CrowdIndex);
      s.position = vec(ag->npos);
      s.velocity = vec(ag->vel);
    }
    saved.push_back(s);
  }
  return saved;
}

void NavWorld::restoreAgents(const std::vector<Saved>& saved) {
  for (const Saved& s : saved) seat(s.agent, s.position, s.velocity);
}

void NavWorld::rebuildCrowd() {
  std::vector<Saved> saved = saveAgents();
  createCrowd();
  restoreAgents(saved);
}

static dtCrowdAgentParams agentParams(const NavMeshAgent& a, float radius, float height) {
  dtCrowdAgentParams p{};
  p.radius = radius;
  p.height = height;
  p.maxAcceleration = a.acceleration();
  p.maxSpeed = a.speed();
  p.collisionQueryRange = radius * 12.f;
  p.pathOptimizationRange = radius * 30.f;
  p.updateFlags = k_BaseFlags;
  p.obstacleAvoidanceType = k_Share;
  p.queryFilterType = 0;
  p.separationWeight = 0;
  p.userData = priorityTag(a.avoidancePriority());
  return p;
}

// Puts the agent on the mesh near position and resumes its walk if it has one. Returns true at
// once for an agent already seated. The agent must be in m_Agents, since a rebuild seats only
// those.
bool NavWorld::seat(NavMeshAgent* a, const Vector3& position, const Vector3& velocity) {
  if (!m_Crowd || a->m_CrowdIndex >= 0) return a->m_CrowdIndex >= 0;
  float r, h;
  effectiveSize(a, r, h);
  // createCrowd leaves room beyond the present number and 1.5 times the largest radius, so the
  // seat calls made by the rebuild do not end up here again.
  if (m_Seated >= m_CrowdCapacity || r > m_CrowdMaxRadius) {
    rebuildCrowd();  // seats this agent too, at the object's position
    return a->m_CrowdIndex >= 0;
  }
  // Generous: an agent spawned on the rim of the ground stands beyond the eroded edge of the mesh.
  const float side = std::max(2.f, 4.f * r);
  const float ext[3] = {side, std::max(2.f, h), side};
  Vector3 snap;
  uint32_t ref = 0;
  if (!nearest(position, ext, snap, ref)) return false;
  const dtCrowdAgentParams p = agentParams(*a, r, h);
  float pos[3];
  put(snap, pos);
  int idx;
  {
    DetourScope d(*this);
    idx = m_Crowd->addAgent(pos, &p);
    // addAgent starts at rest, so the speed an agent had before a rebuild is put back by hand.
    if (idx >= 0 && velocity.sqrMagnitude() > 0) put(velocity, m_Crowd->getEditableAgent(idx)->vel);
  }
  if (idx < 0) return false;
  a->m_CrowdIndex = idx;
  ++m_Seated;
  a->m_AppliedRadius = r;
  a->m_AppliedHeight = h;
  a->m_ParamsDirty = false;
  Transform& t = a->transform();
  if (a->m_UpdatePosition) t.SetPosition(snap);
  // Read back from the transform, so that it also holds when the agent does not move its object.
  // syncIn takes any later difference for a move by hand.
  a->m_WrittenPosition = t.position();
  if (a->m_HasDestination && !a->m_Arrived) aim(a);
  return true;
}

// Keeps the destination, so that seating the agent again resumes its walk.
void NavWorld::unseat(NavMeshAgent* a) {
  if (a->m_CrowdIndex < 0) return;
  if (m_Crowd) {
    DetourScope d(*this);
    m_Crowd->removeAgent(a->m_CrowdIndex);
  }
  a->m_CrowdIndex = -1;
  --m_Seated;
}

// Places the destination on the current mesh (it may have been rebuilt since it was asked for) and walks there.
bool NavWorld::aim(NavMeshAgent* a) {
  Vector3 target;
  uint32_t ref = 0;
  if (!nearestAnywhere(a->m_Destination, target, ref)) {
    a->m_HasDestination = false;
    return false;
  }
  // Polygon references belong to one mesh, so the point and its reference are always renewed
  // together. A stopped agent only stores them, and SetStopped requests them later.
  a->m_Target = target;
  a->m_TargetRef = ref;
  if (!a->m_IsStopped) requestTarget(a);
  return true;
}

bool NavWorld::requestTarget(NavMeshAgent* a) {
  if (a->m_CrowdIndex < 0) return false;
  float pos[3];
  put(a->m_Target, pos);
  DetourScope d(*this);
  return m_Crowd->requestMoveTarget(a->m_CrowdIndex, a->m_TargetRef, pos);
}

void NavWorld::AddAgent(NavMeshAgent* a) {
  Scope scope(*this);
  // Listed before seat is called, because seat may rebuild the crowd from this list.
  if (std::find(m_Agents.begin(), m_Agents.end(), a) == m_Agents.end()) m_Agents.push_back(a);
  a->m_ParamsDirty = true;
  seat(a, a->transform().position(), {});
}

void NavWorld::RemoveAgent(NavMeshAgent* a) {
  Scope scope(*this);
  unseat(a);
  std::erase(m_Agents, a);
  a->m_HasDestination = false;
  a->m_Arrived = false;
}

bool NavWorld::SetDestination(NavMeshAgent* a, const Vector3& target) {
  Scope scope(*this);
  if (a->m_CrowdIndex < 0) return false;
  // A failing aim clears m_HasDestination but leaves m_Target alone. Restoring these three
  // therefore lets the agent go on to its former destination.
  const Vector3 previous = a->m_Destination;
  const bool had = a->m_HasDestination, arrived = a->m_Arrived;
  a->m_Destination = target;
  a->m_HasDestination = true;
  a->m_Arrived = false;
  if (aim(a)) return true;
  a->m_Destination = previous;
  a->m_HasDestination = had;
  a->m_Arrived = arrived;
  return false;
}

void NavWorld::ResetPath(NavMeshAgent* a) {
  Scope scope(*this);
  a->m_HasDestination = false;
  a->m_Arrived = false;
  if (a->m_CrowdIndex >= 0) {
    DetourScope d(*this);
    m_Crowd->resetMoveTarget(a->m_CrowdIndex);
  }
}

void NavWorld::SetStopped(NavMeshAgent* a, bool stopped) {
  Scope scope(*this);
  if (a->m_CrowdIndex < 0 || !a->hasPath()) return;
  // Stopping takes the target from the crowd only. The agent keeps its point and reference, so
  // going on needs no new search.
  if (stopped) {
    DetourScope d(*this);
    m_Crowd->resetMoveTarget(a->m_CrowdIndex);
  } else {
    requestTarget(a);
  }
}

bool NavWorld::Warp(NavMeshAgent* a, const Vector3& position) {
  Scope scope(*this);
  if (!m_Crowd) return false;
  float r, h;
  effectiveSize(a, r, h);
  const float side = std::max(2.f, 4.f * r);
  const float ext[3] = {side, std::max(2.f, h), side};
  Vector3 snap;
  uint32_t ref = 0;
  // Checked before unseat, so that a position with no mesh nearby costs the agent neither its seat
  // nor its walk.
  if (!nearest(position, ext, snap, ref)) return false;  // stays where it was
  unseat(a);
  return seat(a, snap, {});
}

bool NavWorld::PathPending(const NavMeshAgent* a) const {
  return a->m_CrowdIndex >= 0 && a->m_HasDestination && pending(m_Crowd->getAgent(a->m_CrowdIndex));
}

float NavWorld::RemainingDistance(const NavMeshAgent* a) {
  if (!a->m_HasDestination) return 0;
  // Off the mesh there is no path to measure, so this is the straight line to the last target
  // found.
  if (a->m_CrowdIndex < 0) return Vector3::Distance(a->transform().position(), a->m_Target);
  const dtCrowdAgent* ag = m_Crowd->getAgent(a->m_CrowdIndex);
  if (!a->m_Arrived && !a->m_IsStopped && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0)
    return cornerDistance(ag);
  // Stopped, arrived or still planning: the crowd follows no corners, so ask the mesh.
  NavMeshPath path = CalculatePath(vec(ag->npos), a->m_Target);
  return path.status == NavMeshPath::eStatus::Invalid ? Vector3::Distance(vec(ag->npos), a->m_Target)
                                                       : path.Length();
}

Vector3 NavWorld::Velocity(const NavMeshAgent* a) const {
  if (a->m_CrowdIndex < 0) return {};
  return vec(m_Crowd->getAgent(a->m_CrowdIndex)->vel);
}

Vector3 NavWorld::NextPosition(const NavMeshAgent* a) const {
  if (a->m_CrowdIndex < 0) return a->transform().position();
  return vec(m_Crowd->getAgent(a->m_CrowdIndex)->npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame

void NavWorld::syncIn(NavMeshAgent* a) {
  Transform& t = a->transform();
  if (a->m_CrowdIndex < 0) {
    if (m_Crowd) seat(a, t.position(), {});
    return;
  }
  if (a->m_UpdatePosition) {
    const Vector3 p = t.position();
    // Compared with the square of a thousandth of a unit, so that rounding in the transform does
    // not count as a move. Seating again drops the velocity but keeps the destination.
    if ((p - a->m_WrittenPosition).sqrMagnitude() > 1e-6f) {  // moved by hand: the agent follows
      unseat(a);
      seat(a, p, {});
      return;
    }
  }
  float r, h;
  effectiveSize(a, r, h);
  // Avoidance only with others in range (looked for within 12 radii, about a second before any contact). Alone, its
  // velocity sampling only adds noise: a lone agent would wobble as it eases in and never face straight.
  const dtCrowdAgent* ag = m_Crowd->getAgent(a->m_CrowdIndex);
  // A lower number is more important. This stays at 100 when no active neighbour is listed, which
  // turns avoidance off below. The neighbours date from the crowd's last step.
  int mostImportant = 100;
  for (int i = 0; i < ag->nneis; ++i) {
    const dtCrowdAgent* other = m_Crowd->getAgent(ag->neis[i].idx);
    if (other->active) mostImportant = std::min(mostImportant, priorityOf(other));
  }
  const bool avoid = mostImportant < 100;
  const int own = a->m_AvoidancePriority;
  // With own priority 50 and neighbours at 30 and 70 the most important is 30, so this agent gives
  // way. The one at 30 holds its line, and two at 30 share.
  const unsigned char profile = own < mostImportant ? k_Hold : own == mostImportant ? k_Share : k_GiveWay;
  const bool avoiding = ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE;
  // Nothing is sent to the crowd unless something changed. A different profile alone does not
  // count while avoidance is off.
  if (!a->m_ParamsDirty && std::fabs(r - a->m_AppliedRadius) < 1e-4f && std::fabs(h - a->m_AppliedHeight) < 1e-4f &&
      avoid == avoiding && (!avoid || profile == ag->params.obstacleAvoidanceType))
    return;
  // The crowd was sized for smaller agents. Rebuilding applies the new size to this agent through
  // seat.
  if (r > m_CrowdMaxRadius) {
    rebuildCrowd();
    return;
  }
  dtCrowdAgentParams p = agentParams(*a, r, h);
  if (avoid) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = profile;
  {
    DetourScope d(*this);
    m_Crowd->updateAgentParameters(a->m_CrowdIndex, &p);
  }
  a->m_AppliedRadius = r;
  a->m_AppliedHeight = h;
  a->m_ParamsDirty = false;
}

void NavWorld::syncOut(NavMeshAgent* a, float dt) {
  if (a->m_CrowdIndex < 0) return;
  const dtCrowdAgent* ag = m_Crowd->getAgent(a->m_CrowdIndex);
  const Vector3 vel = vec(ag->vel);
  if (a->m_HasDestination && !a->m_Arrived && !a->m_IsStopped && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    // Braking at the agent's acceleration from here ends about where it should stop.
    const float braking = a->m_Acceleration > 0 ? vel.sqrMagnitude() / (2.f * a->m_Acceleration) : 0.f;
    if (cornerDistance(ag) <= a->m_StoppingDistance + std::max(k_ArriveDistance, braking)) {
      // m_HasDestination stays set. The flag keeps seat from sending the agent off again after a
      // rebuild, and the crowd now slows it to rest.
      a->m_Arrived = true;
      DetourScope d(*this);
      m_Crowd->resetMoveTarget(a->m_CrowdIndex);
    }
  }
  Transform& t = a->transform();
  if (a->m_UpdatePosition) t.SetPosition(vec(ag->npos));
  // Recorded with position updates off too, so that switching them on does not by itself look like
  // a move by hand.
  a->m_WrittenPosition = t.position();

  const float flat = std::sqrt(vel.x * vel.x + vel.z * vel.z);
  // Below 2% of full speed the direction is mostly noise: at speed 3.5 the heading is left alone
  // up to 0.07.
  if (!a->m_UpdateRotation || dt <= 0 || flat <= std::max(1e-3f, 0.02f * a->m_Speed)) return;
  const Quaternion rot = t.rotation();
  const Vector3 fwd = rot * Vector3::forward();
  if (fwd.x * fwd.x + fwd.z * fwd.z < 1e-8f) return;  // facing straight up or down: no heading to turn
  const float current = std::atan2(fwd.x, fwd.z) * Mathf::Rad2Deg;
  const float wanted = std::atan2(vel.x, vel.z) * Mathf::Rad2Deg;
  // Never negative, since clamp needs its lower bound not above the upper one. At 120 degrees a
  // second and a step of 0.05 s, a wanted turn of 40 is cut to 6.
  const float maxTurn = std::max(0.f, a->m_AngularSpeed) * dt;
  const float turn = std::clamp(deltaAngle(current, wanted), -maxTurn, maxTurn);
  // Applied on the left, about the world's up axis, so that the object's own tilt is kept.
  if (turn != 0) t.SetRotation(Quaternion::AngleAxis(turn, Vector3::up()) * rot);
}

void NavWorld::Update(float dt) {
  if (m_Agents.empty()) return;
  Scope scope(*this);
  // No user code runs from here to the end, so the agent list cannot change under the loops.
  for (size_t i = 0; i < m_Agents.size(); ++i) syncIn(m_Agents[i]);
  // With no time passing the crowd stands still, but both sync passes run, so moves by hand and
  // new settings are still taken over.
  if (m_Crowd && m_Seated > 0 && dt > 0) {
    // A frame of 1/3 s gives 6.67, rounded up to 7 equal steps of about 0.048 s; one of 1/60 s
    // stays a single step.
    const int steps = std::max(1, int(std::ceil(dt / k_MaxStep)));
    const float h = dt / float(steps);
    DetourScope d(*this);
    for (int i = 0; i < steps; ++i) m_Crowd->update(h, nullptr);
    ++m_Stats.updates;
  }
  // Runs once after the last step, so transforms show only the end of the frame, and turning uses
  // the whole dt.
  for (size_t i = 0; i < m_Agents.size(); ++i) syncOut(m_Agents[i], dt);
}

}  // namespace engine::nav::detail
