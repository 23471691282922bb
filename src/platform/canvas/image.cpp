/*
 * Builds the triangles of a sprite image. PopulateMesh takes the rectangle, hands Sliced images to
 * a nine-cell grid, fits the aspect where asked, and then emits either a partial fill or one whole
 * quad. Fills are worked out in a unit square whose coordinates double as the sprite's uv, and
 * Mapper stretches the result over the rectangle. Radial fills are fans around a corner, an edge's
 * middle or the centre, differing only in centre, start angle and full sweep.
 */
#include "platform/canvas/image.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/rect_transform.h"
#include "platform/render/art/sprite_info.h"

namespace engine::canvas {

namespace {

// Normalised square coordinates (0..1) to the rectangle, with the same point as the sprite's uv.
struct Mapper {
  Rect r;
  Color c;
  // Using n for both position and uv makes a partial fill uncover the sprite instead of squeezing
  // it: with r.x = 10 and width 200, n.x = 0.25 gives x = 60 and u = 0.25.
  UIVertex at(Vector2 n) const { return {{r.x + n.x * r.width, r.y + n.y * r.height}, n, c}; }
};

// The point where a ray from centre c at angle a (radians, counter-clockwise from +x) leaves the unit square.
Vector2 boundaryPoint(Vector2 c, float a) {
  Vector2 d{std::cos(a), std::sin(a)};
  // t becomes the smallest distance along the ray to a side it heads for. Components within 1e-6
  // of zero are skipped: for c = (0, 0) and 90 degrees, rounding can make d.x slightly negative,
  // which would give t = 0 and return the corner itself instead of (0, 1).
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (1 - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
  if (d.y > 1e-6f) t = std::min(t, (1 - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
  return {c.x + d.x * t, c.y + d.y * t};
}

// The part of the unit square swept from angle a0 by `sweep` radians (negative: clockwise) around c, as a fan. Cut
// at the square's corners, so every triangle's outer edge lies on one side and the fan is exact.
void radialFan(const Mapper& m, Vector2 c, float a0, float sweep, std::vector<UIVertex>& out) {
  if (std::fabs(sweep) < 1e-6f) return;
  float dir = sweep < 0 ? -1.f : 1.f;
  std::vector<float> cuts{0.f};
  for (Vector2 corner : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}}) {
    Vector2 d = corner - c;
    // A corner that is itself the centre, as in Radial90, has no direction from it.
    if (d.sqrMagnitude() < 1e-10f) continue;
    float rel = (std::atan2(d.y, d.x) - a0) * dir;  // how far along the sweep, in its own direction
    // fmod keeps the sign, so negative results are moved up into one turn. Clockwise from -90
    // degrees around the centre, the corner at -135 lies 45 along the sweep, and the one at -45
    // gives -45, hence 315.
    rel = std::fmod(rel, 2 * Mathf::PI);
    if (rel < 0) rel += 2 * Mathf::PI;
    // Corners at either end of the sweep are left out, since they would only add triangles with
    // next to no area.
    if (rel > 1e-5f && rel < std::fabs(sweep) - 1e-5f) cuts.push_back(rel);
  }
  cuts.push_back(std::fabs(sweep));
  // The corners were visited in a fixed order, not in sweep order. Half a clockwise turn from the
  // bottom of the centre gives cuts at 0, 45, 135 and 180 degrees, hence three triangles.
  std::sort(cuts.begin(), cuts.end());
  UIVertex centre = m.at(c);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    UIVertex a = m.at(boundaryPoint(c, a0 + dir * cuts[i])), b = m.at(boundaryPoint(c, a0 + dir * cuts[i + 1]));
    // Counter-clockwise triangles whatever the sweep's direction.
    if (dir > 0)
      out.insert(out.end(), {centre, a, b});
    else
      out.insert(out.end(), {centre, b, a});
  }
}

// Expects fillAmount already clamped to at most 1; a larger value would push the linear quads past
// the rectangle and the fans past their full sweep.
void filled(const Image& img, const Mapper& m, std::vector<UIVertex>& out) {
  float f = img.fillAmount();
  if (f <= 0) return;
  int origin = img.fillOrigin();
  bool cw = img.fillClockwise();
  auto quad = [&](Vector2 lo, Vector2 hi) {
    UIVertex q[4] = {m.at(lo), m.at({lo.x, hi.y}), m.at(hi), m.at({hi.x, lo.y})};
    // Both triangles run counter-clockwise, like those of radialFan.
    for (int i : {0, 2, 1, 0, 3, 2}) out.push_back(q[i]);
  };
  constexpr float k_Deg = Mathf::Deg2Rad;
  switch (img.fillMethod()) {
    case Image::eFillMethod::Horizontal:
      // Only the parity of the origin counts for linear fills. With origin 1 and f = 0.25 the quad
      // spans 0.75 to 1, in position and in uv alike.
      if (origin % 2 == 0)
        quad({0, 0}, {f, 1});
      else
        quad({1 - f, 0}, {1, 1});
      return;
    case Image::eFillMethod::Vertical:
      if (origin % 2 == 0)
        quad({0, 0}, {1, f});
      else
        quad({0, 1 - f}, {1, 1});
      return;
    case Image::eFillMethod::Radial90: {
      static constexpr Vector2 k_Corner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      static constexpr float k_Inward[4] = {45, -45, -135, 135};  // towards the square from each corner
      // The mask keeps any origin inside the four-entry tables. The sweep starts half its range to
      // one side of the inward direction: clockwise from the bottom-left corner it runs from 90
      // degrees down to 0, and f = 0.5 stops on the diagonal.
      float d = k_Inward[origin & 3] * k_Deg, half = 45 * k_Deg;
      radialFan(m, k_Corner[origin & 3], cw ? d + half : d - half, (cw ? -1 : 1) * f * 2 * half, out);
      return;
    }
    case Image::eFillMethod::Radial180: {
      static constexpr Vector2 k_Edge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      static constexpr float k_Inward[4] = {90, 0, -90, 180};
      // The same scheme over a half turn: clockwise from the bottom edge's middle it starts at 180
      // degrees, pointing left, and passes over the top to 0.
      float d = k_Inward[origin & 3] * k_Deg, half = 90 * k_Deg;
      radialFan(m, k_Edge[origin & 3], cw ? d + half : d - half, (cw ? -1 : 1) * f * 2 * half, out);
      return;
    }
    case Image::eFillMethod::Radial360: {
      static constexpr float k_Start[4] = {-90, 0, 90, 180};  // towards the bottom, right, top, left edge
      radialFan(m, {0.5f, 0.5f}, k_Start[origin & 3] * k_Deg, (cw ? -1 : 1) * f * 2 * Mathf::PI, out);
      return;
    }
  }
}

void sliced(const Image& img, const render::art::SpriteInfo& sprite, const Rect& r, const Color& c,
            std::vector<UIVertex>& out) {
  // The floor keeps a zero or negative multiplier from dividing by zero or turning the borders
  // inside out.
  float ppu = std::max(img.pixelsPerUnitMultiplier(), 1e-4f);
  // Canvas units of each border, and the uv where it ends.
  float bl = sprite.borderLeft / ppu, br = sprite.borderRight / ppu;
  float bb = sprite.borderBottom / ppu, bt = sprite.borderTop / ppu;
  // Opposite borders shrink by one factor, which keeps their proportion: 30 and 10 on a width of
  // 20 become 15 and 5, leaving no middle column.
  if (bl + br > r.width && bl + br > 0) {
    float k = r.width / (bl + br);
    bl *= k, br *= k;
  }
  if (bb + bt > r.height && bb + bt > 0) {
    float k = r.height / (bb + bt);
    bb *= k, bt *= k;
  }
  float w = float(sprite.width), h = float(sprite.height);
  float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
  float ys[4] = {r.y, r.y + bb, r.y + r.height - bt, r.y + r.height};
  // The uvs come from the unscaled borders in sprite pixels, so shrinking or the multiplier
  // changes how large a border is drawn, not which part of the sprite it shows.
  float us[4] = {0, sprite.borderLeft / w, 1 - sprite.borderRight / w, 1};
  float vs[4] = {0, sprite.borderBottom / h, 1 - sprite.borderTop / h, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !img.fillCenter()) continue;
      // Drops cells without area, such as those of a missing border or a middle squeezed out
      // above.
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      UIVertex q[4] = {{{xs[i], ys[j]}, {us[i], vs[j]}, c},
                       {{xs[i], ys[j + 1]}, {us[i], vs[j + 1]}, c},
                       {{xs[i + 1], ys[j + 1]}, {us[i + 1], vs[j + 1]}, c},
                       {{xs[i + 1], ys[j]}, {us[i + 1], vs[j]}, c}};
      for (int k : {0, 2, 1, 0, 3, 2}) out.push_back(q[k]);
    }
}

}  // namespace

void Image::SetFillAmount(float v) {
  m_FillAmount = Mathf::Clamp01(v);
}

void Image::PopulateMesh(std::vector<UIVertex>& out) const {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  // Also keeps the aspect test below from dividing by a zero height.
  if (r.width <= 0 || r.height <= 0) return;
  render::art::SpriteInfo sprite = m_Sprite.empty() ? render::art::SpriteInfo{} : render::art::GetSpriteInfo(m_Sprite);
  // Without a known sprite width there are no borders to place, and a Sliced image ends as the
  // plain quad at the bottom.
  if (m_Type == eType::Sliced && sprite.width > 0) {
    sliced(*this, sprite, r, color(), out);
    return;
  }
  if (m_PreserveAspect && sprite.width > 0 && sprite.height > 0) {
    float aspect = float(sprite.width) / float(sprite.height);
    Vector2 pivot = rt->pivot();
    // The spare length is shared out by the pivot. A square sprite in a 200 by 100 rectangle gets
    // width 100, and pivot.x = 0.5 moves it right by 50; pivot 0 keeps the left edge, 1 the right.
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    }
  }
  Mapper m{r, color()};
  if (m_Type == eType::Filled) {
    filled(*this, m, out);
    return;
  }
  AddQuad(out, r.min(), r.max(), {0, 0}, {1, 1}, color());
}

void Image::Reflect(Reflector& r) {
  Graphic::Reflect(r);
  r.Field("m_Sprite", m_Sprite);
  r.Field("m_Type", m_Type);
  r.Field("m_FillMethod", m_FillMethod);
  r.Field("m_FillAmount", m_FillAmount);
  r.Field("m_FillOrigin", m_FillOrigin);
  r.Field("m_FillClockwise", m_FillClockwise);
  r.Field("m_PreserveAspect", m_PreserveAspect);
  r.Field("m_FillCenter", m_FillCenter);
  r.Field("m_PixelsPerUnitMultiplier", m_PixelsPerUnitMultiplier);
  // Reading writes the field directly, past SetFillAmount, so the 0..1 range that the fills rely
  // on is restored here.
  if (r.IsReading()) m_FillAmount = Mathf::Clamp01(m_FillAmount);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::Image);
