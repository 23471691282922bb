#pragma once
// Image: a graphic showing a sprite, tinted by its colour, whole or partly filled (progress bars, radial timers).
//
// Simple stretches the sprite over the rectangle (Tiled draws as Simple). Sliced keeps the sprite's borders at their
// size (pixels / pixelsPerUnitMultiplier canvas units, shrunk together when the rectangle is smaller than they are)
// and stretches the middle. Filled shows the share fillAmount of the sprite:
//   Horizontal  origin 0 left, 1 right          Vertical  origin 0 bottom, 1 top
//   Radial90    around corner origin: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
//   Radial180   around the middle of edge origin: 0 bottom, 1 left, 2 top, 3 right
//   Radial360   around the centre, starting towards edge origin: 0 bottom, 1 right, 2 top, 3 left
// Radial fills sweep clockwise on the screen when fillClockwise is set. Their angles are those of the unit square
// stretched over the rectangle, so a quarter always covers a quarter of the area.
// preserveAspect (Simple and Filled) fits the sprite's aspect inside the rectangle, placed by the pivot.
#include <string>

#include "platform/canvas/graphic.h"

namespace engine::canvas {

class Image : public Graphic {
 public:
  enum class eType { Simple, Sliced, Tiled, Filled };
  enum class eFillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  // The sprite's name in the art set; empty draws a plain rectangle of the colour.
  const std::string& sprite() const { return m_Sprite; }
  void SetSprite(std::string name) { m_Sprite = std::move(name); }
  eType type() const { return m_Type; }
  void SetType(eType t) { m_Type = t; }
  eFillMethod fillMethod() const { return m_FillMethod; }
  void SetFillMethod(eFillMethod m) { m_FillMethod = m; }
  // 0..1, the shown share of a Filled image.
  float fillAmount() const { return m_FillAmount; }
  void SetFillAmount(float v);
  // Where the fill starts: 0 left or bottom (or the first corner, for radial fills), counting on around the rect.
  int fillOrigin() const { return m_FillOrigin; }
  void SetFillOrigin(int v) { m_FillOrigin = v; }
  bool fillClockwise() const { return m_FillClockwise; }
  void SetFillClockwise(bool v) { m_FillClockwise = v; }
  bool preserveAspect() const { return m_PreserveAspect; }
  void SetPreserveAspect(bool v) { m_PreserveAspect = v; }
  bool fillCenter() const { return m_FillCenter; }
  void SetFillCenter(bool v) { m_FillCenter = v; }
  float pixelsPerUnitMultiplier() const { return m_PixelsPerUnitMultiplier; }
  void SetPixelsPerUnitMultiplier(float v) { m_PixelsPerUnitMultiplier = v; }

  void PopulateMesh(std::vector<UIVertex>& out) const override;

  void Reflect(Reflector& r) override;

 private:
  std::string m_Sprite;
  eType m_Type = eType::Simple;
  eFillMethod m_FillMethod = eFillMethod::Radial360;
  float m_FillAmount = 1.f;
  int m_FillOrigin = 0;
  bool m_FillClockwise = true;
  bool m_PreserveAspect = false;
  bool m_FillCenter = true;  // sliced: false leaves the middle out (frames)
  float m_PixelsPerUnitMultiplier = 1.f;
};

}  // namespace engine::canvas

namespace engine {
template <>
struct EnumNames<canvas::Image::eType> {
  static constexpr const char* const k_Names[] = {"Simple", "Sliced", "Tiled", "Filled"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 4;
};
template <>
struct EnumNames<canvas::Image::eFillMethod> {
  static constexpr const char* const k_Names[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 5;
};
}  // namespace engine
