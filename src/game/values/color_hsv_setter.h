#pragma once
// Shifts a colour in hue-saturation-value space (all three in 0..1 units): the hue wraps round once, saturation and
// value are clamped. The result is always opaque, whatever the input's alpha.
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class ColorHSVSetter {
 public:
  float AddH = 0;
  float AddS = 0;
  float AddV = 0;

  ColorHSVSetter() = default;
  ColorHSVSetter(float i_AddH, float i_AddS, float i_AddV) : AddH(i_AddH), AddS(i_AddS), AddV(i_AddV) {}

  engine::Color GetColor(const engine::Color& i_Color) const;

  // Hue, saturation and value of a colour's red, green and blue, each in 0..1 (hue 0 for greys).
  static void RGBToHSV(const engine::Color& i_Color, float& o_H, float& o_S, float& o_V);
  // Opaque colour of a hue (any real number: whole turns are dropped), saturation and value.
  static engine::Color HSVToRGB(float i_H, float i_S, float i_V);

  void Reflect(engine::Reflector& r) {
    r.Field("AddH", AddH);
    r.Field("AddS", AddS);
    r.Field("AddV", AddV);
  }
};

}  // namespace QB::Game::Data
