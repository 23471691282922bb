#pragma once
// The game's images, painted by the program: antialiased sprites and the ball's faces. Pure data, no graphics calls.
//
// Each is 256 x 256, 8-bit RGBA with straight (not premultiplied) alpha, row 0 at the top. Fully transparent pixels
// carry the colour of the nearest painted ones, so filtering and mipmaps blend in no colour that is not there.
// - "emoji.happy", "emoji.angry", "emoji.dead", "emoji.cry": a face on a transparent ground, centred on the middle
//   of the image; the ball's own colour shows around it.
// - "circle", "ring", "particle": white, for tinting. "blob": a black shadow fading to nothing at the rim.
// - "marker": the hammer's target on the ground, in its own reds (draw it with a white material colour).
// - "arrow": white, pointing to the top of the image. "ground": opaque, tileable, light grey around white, to
//   multiply over the arena's colour.
// - Interface sprites, white for tinting unless said: "panel" (rounded rectangle, corner radius 56, for sliced
//   drawing; see sprite_info.h), "panel.frame" (its outline only), "star", "coin" (in its own golds),
//   "icon.settings" (a cog).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render::art {

struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Width 0 for an unknown name. Every call paints anew: the caller keeps one per name.
TextureImage BuildTexture(std::string_view name);
// Every name BuildTexture knows.
std::vector<std::string> TextureNames();

}  // namespace engine::render::art
