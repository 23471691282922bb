#pragma once
// Recast: world-space triangles to the data of one Detour tile.
#include <vector>

#include "platform/nav/nav_system.h"

namespace engine::nav::detail {

struct TileData {
  unsigned char* data = nullptr;  // dtAlloc'd; the mesh frees it once it owns it
  int size = 0;
  int polygons = 0;
};

// The horizontal voxel size a build uses: the settings' (agentRadius / 3 when 0), coarsened so that the grid stays
// within k_MaxGridCells a side however large the ground grows.
float VoxelSize(const NavBuildSettings& s, float extentX, float extentZ);
inline constexpr int k_MaxGridCells = 1024;

// False when nothing is walkable (no triangles, all too steep, or every area narrower than the agent).
bool BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const NavBuildSettings& s,
               TileData& out);

}  // namespace engine::nav::detail
