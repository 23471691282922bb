#pragma once
// What the canvas needs to know of a sprite without its pixels: its size, for images that keep the sprite's aspect,
// and the borders that stay unscaled when it is drawn sliced (the rounded corners of a panel).
#include <string_view>

namespace engine::render::art {

struct SpriteInfo {
  int width = 0, height = 0;  // 0 for an unknown name
  // Pixels from each edge: left, bottom, right, top.
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
};

SpriteInfo GetSpriteInfo(std::string_view name);

}  // namespace engine::render::art
