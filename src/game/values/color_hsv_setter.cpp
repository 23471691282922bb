/*
 * Converts a colour to hue, saturation and value, adds the configured offsets and converts the sum
 * back.
 */
#include "game/values/color_hsv_setter.h"

#include <algorithm>
#include <cmath>

namespace QB::Game::Data {

void ColorHSVSetter::RGBToHSV(const engine::Color& c, float& h, float& s, float& v) {
  float max = std::max({c.r, c.g, c.b});
  float min = std::min({c.r, c.g, c.b});
  float delta = max - min;
  v = max;
  s = max > 0 ? delta / max : 0.f;
  if (delta <= 0) {
    h = 0;
    return;
  }
  // The largest channel picks the third of the colour circle. Red 1, green 0, blue 0.5 gives -0.5,
  // then -0.083 after the division by 6, and wraps to 0.917.
  if (max == c.r) {
    h = (c.g - c.b) / delta;
  } else if (max == c.g) {
    h = 2.f + (c.b - c.r) / delta;
  } else {
    h = 4.f + (c.r - c.g) / delta;
  }
  h /= 6.f;
  if (h < 0) h += 1.f;
}

engine::Color ColorHSVSetter::HSVToRGB(float h, float s, float v) {
  h -= std::floor(h);
  float sector = h * 6.f;
  // A tiny negative hue can round up to a full turn, which makes sector 6; the cap keeps it in the
  // last sector.
  int i = std::min(int(sector), 5);
  float f = sector - float(i);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

engine::Color ColorHSVSetter::GetColor(const engine::Color& i_Color) const {
  float h, s, v;
  RGBToHSV(i_Color, h, s, v);
  h += AddH;
  s += AddS;
  v += AddV;
  // One turn is enough for offsets from -1 to 1; HSVToRGB drops whole turns beyond that.
  if (h > 1) {
    h -= 1;
  } else if (h < 0) {
    h += 1;
  }
  return HSVToRGB(h, engine::Mathf::Clamp01(s), engine::Mathf::Clamp01(v));
}

}  // namespace QB::Game::Data
