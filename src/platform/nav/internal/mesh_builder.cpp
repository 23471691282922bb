#include "platform/nav/internal/mesh_builder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::nav::detail {

namespace {

struct FreeRecast {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, FreeRecast>;

constexpr unsigned short k_WalkableFlag = 1;  // the query filter passes polygons with any flag set

}  // namespace

bool SettingsInRange(const NavBuildSettings& s) {
  auto length = [](float v) { return v >= 0 && v <= NavBuildSettings::k_MaxLength; };  // false for NaN
  return length(s.agentRadius) && length(s.agentHeight) && length(s.stepHeight) && length(s.voxelSize) &&
         s.maxSlope >= 0 && s.maxSlope <= 90;
}

namespace {
// The shapes' input as Recast would take it: indices naming vertices, coordinates finite and bounded. Returns the
// largest horizontal coordinate, or a negative number when the input is unusable.
float checkedExtent(const std::vector<float>& verts, const std::vector<int>& tris) {
  const int nv = int(verts.size() / 3);
  if (verts.size() % 3 != 0 || tris.size() % 3 != 0) return -1;
  for (int i : tris)
    if (i < 0 || i >= nv) return -1;
  float horizontal = 0;
  for (size_t i = 0; i < verts.size(); ++i) {
    const float a = std::fabs(verts[i]);
    if (!(a <= k_MaxCoordinate)) return -1;  // also NaN
    if (i % 3 != 1) horizontal = std::max(horizontal, a);
  }
  return horizontal;
}
}  // namespace

float VoxelSize(const NavBuildSettings& s, float extentX, float extentZ) {
  float cs = s.voxelSize > 0 ? s.voxelSize : std::max(s.agentRadius, 0.03f) / 3.f;
  const float extent = std::max(extentX, extentZ);
  return std::max(cs, extent / float(k_MaxGridCells));
}

bool BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const NavBuildSettings& s,
               TileData& out) {
  out = {};
  const int nv = int(verts.size() / 3);
  const int nt = int(tris.size() / 3);
  if (nt == 0 || !SettingsInRange(s)) return false;
  const float farthest = checkedExtent(verts, tris);
  if (farthest < 0) return false;

  float bmin[3], bmax[3];
  rcCalcBounds(verts.data(), nv, bmin, bmax);
  const float cs = VoxelSize(s, bmax[0] - bmin[0], bmax[2] - bmin[2]);
  // The spacing of floats at x is at most x * 2^-23.
  if (farthest * 0x1p-23f * 4.f > cs) return false;
  // A tenth of a unit resolves steps of 0.4 in four voxels; small steps need finer ones.
  const float ch = std::clamp(s.stepHeight / 4.f, 0.02f, 0.1f);

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / ch)));
  cfg.walkableClimb = int(std::floor(s.stepHeight / ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cs));
  cfg.maxEdgeLen = int(12.f / cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;     // cells: islands smaller than about 2 m² are dropped
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // One spare cell around the shapes so that their rims erode like any other edge.
  cfg.bmin[0] = bmin[0] - cs;
  cfg.bmin[2] = bmin[2] - cs;
  cfg.bmax[0] = bmax[0] + cs;
  cfg.bmax[2] = bmax[2] + cs;
  // The lowest surface then lies a hair below a voxel boundary and rasterises to a span whose top is that surface
  // to within ch / 1000: the mesh (and every agent on it) sits at the ground's height, not up to a voxel above it.
  cfg.bmin[1] = bmin[1] - ch * 0.999f;
  cfg.bmax[1] = bmax[1] + ch * 2.f;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // VoxelSize keeps the grid within k_MaxGridCells and a spare cell each side; checked again where it is spent.
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > k_MaxGridCells + 4 || cfg.height > k_MaxGridCells + 4)
    return false;

  rcContext ctx(false);
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  std::vector<unsigned char> areas(size_t(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // Monotone regions: no distance field, so a level's ground builds in about half the time of watershed regions.
  // Their long thin polygons only show on ragged shapes; a disc or a box is convex and makes one region.
  if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  RecastPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  if (pmesh->npolys == 0) return false;
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? k_WalkableFlag : 0;

  // No detail mesh: the shapes are planes, on which the polygons' own corners give exact heights. Recast's detail
  // pass would lift the whole mesh by one voxel height.
  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.stepHeight;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  if (!dtCreateNavMeshData(&p, &out.data, &out.size)) return false;
  out.polygons = pmesh->npolys;
  return true;
}

}  // namespace engine::nav::detail
