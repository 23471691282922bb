#pragma once
// The game's meshes, made by the program: unit-sized shapes that a transform's scale sizes. Pure data, no graphics
// calls; the window's renderer uploads each once.
//
// Conventions shared by every mesh:
// - Object space is left-handed (x right, y up, +z forward). Triangles wind so that Cross(b - a, c - a) points along
//   the outward normal; normals are unit length.
// - uv v runs bottom 0 to top 1 (an image's row 0 is v = 1). Around the y axis, u is 0.5 at +z, 0.75 at +x, and the
//   seam is at -z.
// - "disc" (the arena): only the top face has uv in [0, 1], (x + 0.5, z + 0.5). The side has uv.y in [-2, -1]
//   (-1 at the top rim, -2 at the bottom) and the bottom face uv.y = -2, so a shader tells them apart by uv.y < 0.
// - The humanoid parts fit the templates' transforms: body and head are centred on their pivot; arms and legs hang
//   from theirs (y from 0 down to -1), so a turn about the pivot swings them from the shoulder or hip. The leg ends
//   in a shoe that points forward (+z) past the unit box.
// - "hammer.head" is a mallet barrel along z (the direction of the blow when the arm swings about x), in the unit box.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace engine::render::art {

struct Vertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
};

// A triangle list.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// Empty for an unknown name. Every call builds anew: the caller keeps one per name.
MeshData BuildMesh(std::string_view name);
// Every name BuildMesh knows.
std::vector<std::string> MeshNames();

}  // namespace engine::render::art
