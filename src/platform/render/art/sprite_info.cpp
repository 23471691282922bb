#include "platform/render/art/sprite_info.h"

#include "platform/render/art/procedural_texture.h"

namespace engine::render::art {

SpriteInfo GetSpriteInfo(std::string_view name) {
  static const std::vector<std::string> s_Names = TextureNames();
  SpriteInfo info;
  for (const std::string& n : s_Names)
    if (n == name) info.width = info.height = 256;  // every program-made image is painted at this size
  // A little past the corner radius, so the straight edges start where the slices meet.
  if (info.width && (name == "panel" || name == "panel.frame"))
    info.borderLeft = info.borderBottom = info.borderRight = info.borderTop = 64;
  return info;
}

}  // namespace engine::render::art
