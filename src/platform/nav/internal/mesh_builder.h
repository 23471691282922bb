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

// Settings a build can take: every length finite, within 0..NavBuildSettings::k_MaxLength, the slope 0..90.
bool SettingsInRange(const NavBuildSettings& s);

// Recast clips triangles to voxel columns in floats: once the spacing of floats at the shapes' coordinates nears a
// voxel, a clipped piece gets more corners than its buffers hold and it writes past them. Coordinates stay within
// this, and their float spacing within a quarter of the build's voxel.
inline constexpr float k_MaxCoordinate = 1e6f;

// False when nothing is walkable (no triangles, all too steep, or every area narrower than the agent), and when
// the input is out of range (settings, coordinates, triangle indices): Recast never sees it.
bool BuildTile(const std::vector<float>& verts, const std::vector<int>& tris, const NavBuildSettings& s,
               TileData& out);

}  // namespace engine::nav::detail
