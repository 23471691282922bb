#include "platform/render/art/procedural_texture.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace engine::render::art {

namespace {

using P = Vector2;

struct Paint {
  float r = 0, g = 0, b = 0, a = 0;
};

constexpr Paint hex(uint32_t rgb, float a = 1) {
  return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f, a};
}

constexpr Paint k_Ink = hex(0x2B1A14);
constexpr Paint k_White = hex(0xFFFFFF);
constexpr Paint k_MouthInside = hex(0x4A1C17);
constexpr Paint k_Tongue = hex(0xFF6B7A);
constexpr Paint k_TongueLine = hex(0xD94457);
constexpr Paint k_Blush = hex(0xFF6F86, 0.4f);
constexpr Paint k_Tear = hex(0x3FB2FF);
constexpr Paint k_TearShine = hex(0xC9F0FF);

// Signed distances in the canvas's 256-unit square (y down), negative inside.
float circle(P p, P c, float r) {
  return (p - c).magnitude() - r;
}

float ellipse(P p, P c, float rx, float ry) {
  P d = p - c;
  float k0 = P{d.x / rx, d.y / ry}.magnitude();
  float k1 = P{d.x / (rx * rx), d.y / (ry * ry)}.magnitude();
  return k1 < 1e-6f ? -std::min(rx, ry) : k0 * (k0 - 1.f) / k1;
}

float segment(P p, P a, P b, float r) {
  P pa = p - a, ba = b - a;
  float h = Mathf::Clamp01(P::Dot(pa, ba) / P::Dot(ba, ba));
  return (pa - ba * h).magnitude() - r;
}

// Positive beyond the line through a along the unit normal n.
float halfPlane(P p, P a, P n) {
  return P::Dot(p - a, n);
}

// A stroke of half-width t along the circle (c, R) from angle a0 to a1 (radians, y down, so +pi/2 is straight
// down), with round ends.
float arc(P p, P c, float radius, float a0, float a1, float t) {
  P d = p - c;
  float a = std::atan2(d.y, d.x);
  while (a < a0) a += 2.f * Mathf::PI;
  while (a >= a0 + 2.f * Mathf::PI) a -= 2.f * Mathf::PI;
  if (a <= a1) return std::fabs(d.magnitude() - radius) - t;
  P e0 = c + P{std::cos(a0), std::sin(a0)} * radius, e1 = c + P{std::cos(a1), std::sin(a1)} * radius;
  return std::min((p - e0).magnitude(), (p - e1).magnitude()) - t;
}

float triangle(P p, P p0, P p1, P p2) {
  P e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  P v0 = p - p0, v1 = p - p1, v2 = p - p2;
  P q0 = v0 - e0 * Mathf::Clamp01(P::Dot(v0, e0) / P::Dot(e0, e0));
  P q1 = v1 - e1 * Mathf::Clamp01(P::Dot(v1, e1) / P::Dot(e1, e1));
  P q2 = v2 - e2 * Mathf::Clamp01(P::Dot(v2, e2) / P::Dot(e2, e2));
  float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.f : -1.f;
  float d = std::min({q0.sqrMagnitude(), q1.sqrMagnitude(), q2.sqrMagnitude()});
  float inside =
      std::min({s * (v0.x * e0.y - v0.y * e0.x), s * (v1.x * e1.y - v1.y * e1.x), s * (v2.x * e2.y - v2.y * e2.x)});
  return inside < 0 ? std::sqrt(d) : -std::sqrt(d);
}

float intersect(float a, float b) {
  return std::max(a, b);
}
// Intersection with its outer corners rounded by k.
float intersectRound(float a, float b, float k) {
  return std::max(a + k, b + k) - k;
}
P mirror(P p) {
  return {256.f - p.x, p.y};
}

float smoothstep(float a, float b, float x) {
  float t = Mathf::Clamp01((x - a) / (b - a));
  return t * t * (3.f - 2.f * t);
}

// Premultiplied float pixels; painting is "over" with coverage from a distance, so every edge is antialiased.
class Canvas {
 public:
  explicit Canvas(int size) : m_Size(size), m_Px(size_t(size) * size_t(size)) {}

  template <class Shape>
  void Fill(Shape&& shape, Paint c) {
    float unit = float(m_Size) / 256.f;
    for (int y = 0; y < m_Size; ++y)
      for (int x = 0; x < m_Size; ++x) {
        P p{(float(x) + 0.5f) / unit, (float(y) + 0.5f) / unit};
        float coverage = Mathf::Clamp01(0.5f - shape(p) * unit);
        if (coverage > 0) blend(x, y, c, coverage);
      }
  }

  // `alpha` of the distance from the centre over the radius, 0 at the middle and 1 at the rim.
  template <class Profile>
  void Radial(Profile&& alpha, Paint c) {
    float half = float(m_Size) * 0.5f, radius = half - 0.5f;
    for (int y = 0; y < m_Size; ++y)
      for (int x = 0; x < m_Size; ++x) {
        float r = P{float(x) + 0.5f - half, float(y) + 0.5f - half}.magnitude() / radius;
        float a = r >= 1 ? 0.f : Mathf::Clamp01(alpha(r));
        if (a > 0) blend(x, y, c, a);
      }
  }

  template <class Shade>
  void Opaque(Shade&& shade) {
    for (int y = 0; y < m_Size; ++y)
      for (int x = 0; x < m_Size; ++x) {
        float v = Mathf::Clamp01(shade(x, y));
        m_Px[index(x, y)] = {v, v, v, 1};
      }
  }

  TextureImage Finish() {
    std::vector<Paint> straight(m_Px.size());
    std::vector<uint8_t> known(m_Px.size());
    for (size_t i = 0; i < m_Px.size(); ++i) {
      const Paint& q = m_Px[i];
      if (q.a > 0.5f / 255.f) {
        straight[i] = {q.r / q.a, q.g / q.a, q.b / q.a, q.a};
        known[i] = 1;
      }
    }
    bleedColour(straight, known);
    TextureImage img{m_Size, m_Size, std::vector<uint8_t>(m_Px.size() * 4)};
    auto byte = [](float v) { return uint8_t(std::lround(Mathf::Clamp01(v) * 255.f)); };
    for (size_t i = 0; i < m_Px.size(); ++i) {
      const Paint& q = straight[i];
      img.rgba[4 * i + 0] = byte(q.r);
      img.rgba[4 * i + 1] = byte(q.g);
      img.rgba[4 * i + 2] = byte(q.b);
      img.rgba[4 * i + 3] = known[i] == 1 ? byte(q.a) : 0;
    }
    return img;
  }

 private:
  size_t index(int x, int y) const { return size_t(y) * size_t(m_Size) + size_t(x); }

  void blend(int x, int y, Paint c, float coverage) {
    Paint& d = m_Px[index(x, y)];
    float a = c.a * coverage;
    d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
  }

  // Transparent pixels take the colour of painted ones nearby, growing outward a pixel per pass; whatever is still
  // far from everything takes the mean painted colour.
  void bleedColour(std::vector<Paint>& px, std::vector<uint8_t>& known) const {
    Paint mean{0, 0, 0, 0};
    float count = 0;
    for (size_t i = 0; i < px.size(); ++i)
      if (known[i]) {
        mean = {mean.r + px[i].r, mean.g + px[i].g, mean.b + px[i].b, 0};
        ++count;
      }
    if (count == 0) return;
    mean = {mean.r / count, mean.g / count, mean.b / count, 0};
    std::vector<uint8_t> next = known;
    for (int pass = 0; pass < 8; ++pass) {
      bool grew = false;
      for (int y = 0; y < m_Size; ++y)
        for (int x = 0; x < m_Size; ++x) {
          size_t i = index(x, y);
          if (known[i]) continue;
          Paint sum{0, 0, 0, 0};
          float n = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= m_Size || ny >= m_Size || !known[index(nx, ny)]) continue;
              const Paint& q = px[index(nx, ny)];
              sum = {sum.r + q.r, sum.g + q.g, sum.b + q.b, 0};
              ++n;
            }
          if (n == 0) continue;
          px[i] = {sum.r / n, sum.g / n, sum.b / n, 0};
          next[i] = 2;  // coloured, still transparent
          grew = true;
        }
      known = next;
      if (!grew) break;
    }
    for (size_t i = 0; i < px.size(); ++i)
      if (!known[i]) px[i] = mean;
  }

  int m_Size;
  std::vector<Paint> m_Px;
};

// Eyes sit a little above the middle and the mouth below it, all within about 80 units of the centre so the face
// stays on the front of the ball.
constexpr P k_LeftEye{90, 106};

void eyes(Canvas& c, float rx, float ry) {
  for (P e : {k_LeftEye, mirror(k_LeftEye)}) c.Fill([&](P p) { return ellipse(p, e, rx, ry); }, k_Ink);
}

void shine(Canvas& c, P offset, float r, float rSmall) {
  for (P e : {k_LeftEye, mirror(k_LeftEye)}) {
    c.Fill([&](P p) { return circle(p, e + offset, r); }, k_White);
    c.Fill([&](P p) { return circle(p, e + P{-offset.x * 0.4f, -offset.y * 0.9f}, rSmall); }, k_White);
  }
}

TextureImage happy() {
  Canvas c(256);
  for (P b : {P{58, 150}, mirror(P{58, 150})}) c.Fill([&](P p) { return ellipse(p, b, 20, 12); }, k_Blush);
  eyes(c, 17, 24);
  shine(c, {-6, -10}, 6.5f, 3);
  // A wide open grin: the lower half of a disc, its corners rounded, with the tongue inside.
  auto mouth = [](P p) { return intersectRound(circle(p, {128, 140}, 56), halfPlane(p, {128, 140}, {0, -1}), 7); };
  c.Fill(mouth, k_MouthInside);
  c.Fill([&](P p) { return intersect(circle(p, {128, 206}, 34), mouth(p) + 0.5f); }, k_Tongue);
  c.Fill([&](P p) { return intersect(segment(p, {128, 178}, {128, 196}, 2), mouth(p)); }, k_TongueLine);
  return c.Finish();
}

TextureImage angry() {
  Canvas c(256);
  // Eyes lidded by a line that falls towards the nose, under brows that do the same.
  for (bool right : {false, true}) {
    P e = right ? mirror(k_LeftEye) : k_LeftEye;
    P lidA = right ? mirror(P{62, 90}) : P{62, 90}, lidB = right ? mirror(P{118, 108}) : P{118, 108};
    P along = (lidB - lidA).normalized();
    P up = right ? P{-along.y, along.x} : P{along.y, -along.x};
    c.Fill([&](P p) { return intersectRound(ellipse(p, e + P{0, 6}, 16, 21), halfPlane(p, lidA, up), 3); }, k_Ink);
    c.Fill([&](P p) { return circle(p, e + P{right ? -5.f : 5.f, 12}, 5); }, k_White);
    P browA = right ? mirror(P{56, 70}) : P{56, 70}, browB = right ? mirror(P{114, 92}) : P{114, 92};
    c.Fill([&](P p) { return segment(p, browA, browB, 8.5f); }, k_Ink);
  }
  // A tight frown: the top of a circle.
  c.Fill([](P p) { return arc(p, {128, 214}, 44, -Mathf::PI / 2 - 0.62f, -Mathf::PI / 2 + 0.62f, 7.5f); }, k_Ink);
  return c.Finish();
}

TextureImage dead() {
  Canvas c(256);
  for (P e : {k_LeftEye, mirror(k_LeftEye)}) {
    c.Fill([&](P p) { return segment(p, e + P{-17, -17}, e + P{17, 17}, 7); }, k_Ink);
    c.Fill([&](P p) { return segment(p, e + P{17, -17}, e + P{-17, 17}, 7); }, k_Ink);
  }
  // A slack mouth with the tongue hanging out of one corner.
  P tongueTop{146, 170}, tongueTip{146, 190};
  auto below = [](P p) { return halfPlane(p, {0, 168}, {0, -1}); };
  c.Fill([&](P p) { return intersect(segment(p, tongueTop, tongueTip, 17), below(p)); }, k_Ink);
  c.Fill([&](P p) { return intersect(segment(p, tongueTop, tongueTip, 12), below(p) + 3); }, k_Tongue);
  c.Fill([&](P p) { return segment(p, tongueTop + P{0, 6}, tongueTip, 1.8f); }, k_TongueLine);
  c.Fill([](P p) { return segment(p, {98, 168}, {162, 164}, 6.5f); }, k_Ink);
  return c.Finish();
}

TextureImage cry() {
  Canvas c(256);
  // Brows raised towards the middle.
  for (bool right : {false, true}) {
    P a = right ? mirror(P{66, 80}) : P{66, 80}, b = right ? mirror(P{112, 64}) : P{112, 64};
    c.Fill([&](P p) { return segment(p, a, b, 6); }, k_Ink);
  }
  eyes(c, 16, 21);
  shine(c, {-5, -8}, 7.5f, 3.5f);
  // Tears welling over the lower lids and running down the cheeks.
  for (bool right : {false, true}) {
    P e = right ? mirror(k_LeftEye) : k_LeftEye;
    float side = right ? -1.f : 1.f;
    P top = e + P{-6 * side, 18}, bottom = e + P{-12 * side, 82};
    auto stream = [&](P p) { return std::min(segment(p, top, bottom, 9), circle(p, bottom + P{0, 4}, 13)); };
    c.Fill(stream, k_Tear);
    c.Fill([&](P p) { return segment(p, top + P{-3 * side, 8}, bottom + P{-5 * side, -2}, 2.5f); }, k_TearShine);
    c.Fill([&](P p) { return intersect(ellipse(p, e + P{0, 8}, 16, 21), -ellipse(p, e + P{0, 2}, 18, 19)); }, k_Tear);
  }
  // A wobbly open frown: the top half of a small disc.
  auto mouth = [](P p) { return intersectRound(circle(p, {128, 196}, 30), halfPlane(p, {128, 196}, {0, 1}), 6); };
  c.Fill(mouth, k_MouthInside);
  c.Fill([&](P p) { return intersect(ellipse(p, {128, 198}, 16, 9), mouth(p) + 0.5f); }, k_Tongue);
  return c.Finish();
}

TextureImage disc() {
  Canvas c(256);
  c.Fill([](P p) { return circle(p, {128, 128}, 127); }, k_White);
  return c.Finish();
}

TextureImage ring() {
  Canvas c(256);
  // 20 of 256 units wide: about 8% of the size.
  c.Fill([](P p) { return std::fabs(circle(p, {128, 128}, 117)) - 10; }, k_White);
  return c.Finish();
}

TextureImage blob() {
  Canvas c(256);
  c.Radial([](float r) { return (1 - r * r) * (1 - r * r); }, hex(0x000000));
  return c.Finish();
}

TextureImage particle() {
  Canvas c(256);
  c.Radial([](float r) { return 1 - smoothstep(0.3f, 1.f, r); }, k_White);
  return c.Finish();
}

TextureImage marker() {
  Canvas c(256);
  P centre{128, 128};
  c.Fill([&](P p) { return circle(p, centre, 112); }, hex(0xFF6A5C, 0.4f));
  c.Fill([&](P p) { return std::fabs(circle(p, centre, 114)) - 12; }, hex(0xE3261B));
  c.Fill([&](P p) { return std::fabs(circle(p, centre, 97)) - 2.5f; }, hex(0xFFFFFF, 0.85f));
  for (P dir : {P{1, 0}, P{-1, 0}, P{0, 1}, P{0, -1}})
    c.Fill([&](P p) { return segment(p, centre + dir * 88, centre + dir * 56, 9); }, hex(0xE3261B));
  c.Fill([&](P p) { return circle(p, centre, 15); }, hex(0xE3261B));
  return c.Finish();
}

TextureImage arrow() {
  Canvas c(256);
  // A rounded head over a thick shaft.
  c.Fill(
      [](P p) {
        float head = triangle(p, {128, 30}, {218, 128}, {38, 128}) - 12;
        return std::min(head, segment(p, {128, 120}, {128, 214}, 30));
      },
      k_White);
  return c.Finish();
}

// Value noise on a lattice that wraps, so the tile repeats without a seam.
float latticeNoise(float x, float y, int period, uint32_t seed) {
  auto hash = [&](int i, int j) {
    uint32_t h = uint32_t((i % period + period) % period) * 73856093u ^
                 uint32_t((j % period + period) % period) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 65535.f;
  };
  int i = int(std::floor(x)), j = int(std::floor(y));
  float fx = x - float(i), fy = y - float(j);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
  return Mathf::LerpUnclamped(Mathf::LerpUnclamped(a, b, fx), Mathf::LerpUnclamped(c, d, fx), fy);
}

TextureImage ground() {
  constexpr int k_Size = 256;
  Canvas c(k_Size);
  c.Opaque([](int x, int y) {
    float n = 0, weight = 0, amplitude = 1;
    for (int period : {4, 8, 16, 32}) {
      float s = float(period) / float(k_Size);
      n += amplitude * latticeNoise(float(x) * s, float(y) * s, period, uint32_t(period));
      weight += amplitude;
      amplitude *= 0.55f;
    }
    n /= weight;
    // Sparse darker grains from the finest lattice.
    float grain = latticeNoise(float(x) * 64.f / k_Size, float(y) * 64.f / k_Size, 64, 7u);
    return 0.95f + 0.07f * (n - 0.5f) - 0.05f * smoothstep(0.8f, 0.95f, grain);
  });
  return c.Finish();
}

// Rounded rectangle of half-size h centred on c with corner radius r.
float roundedBox(P p, P c, P h, float r) {
  P q{std::fabs(p.x - c.x) - h.x + r, std::fabs(p.y - c.y) - h.y + r};
  P outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return outside.magnitude() + std::min(std::max(q.x, q.y), 0.f) - r;
}

// A five-pointed star with its points at radius R and its inner corners at radius r, point up.
float star(P p, P c, float R, float r) {
  float best = 1e9f;
  bool inside = false;
  P pts[10];
  for (int i = 0; i < 10; ++i) {
    float a = -Mathf::PI * 0.5f + float(i) * Mathf::PI / 5.f;
    float rad = i % 2 ? r : R;
    pts[i] = c + P{std::cos(a), std::sin(a)} * rad;
  }
  for (int i = 0, j = 9; i < 10; j = i++) {
    P a = pts[j], b = pts[i];
    best = std::min(best, segment(p, a, b, 0));
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -best : best;
}

// A white rounded panel; its corners (radius 56 of 256) stay whole when the panel is drawn sliced.
TextureImage panel() {
  Canvas c(256);
  c.Fill([](P p) { return roundedBox(p, {128, 128}, {127, 127}, 56); }, k_White);
  return c.Finish();
}

// The same outline only, 14 wide, for frames and the pressed look of buttons.
TextureImage panelFrame() {
  Canvas c(256);
  c.Fill([](P p) { return std::fabs(roundedBox(p, {128, 128}, {120, 120}, 49)) - 7; }, k_White);
  return c.Finish();
}

TextureImage starShape() {
  Canvas c(256);
  c.Fill([](P p) { return star(p, {128, 136}, 124, 52) + 4; }, k_White);
  return c.Finish();
}

// The same star as an outline only: an unlit rating star.
TextureImage starOutline() {
  Canvas c(256);
  c.Fill([](P p) { return std::fabs(star(p, {128, 136}, 118, 49)) - 7; }, k_White);
  return c.Finish();
}

// A gold coin with a darker rim and a raised star.
TextureImage coin() {
  Canvas c(256);
  c.Fill([](P p) { return circle(p, {128, 128}, 124); }, hex(0xE09A12));
  c.Fill([](P p) { return circle(p, {128, 122}, 108); }, hex(0xFFC928));
  c.Fill([](P p) { return std::fabs(circle(p, {128, 122}, 92)) - 4; }, hex(0xF0A91A));
  c.Fill([](P p) { return star(p, {128, 128}, 62, 27) + 3; }, hex(0xFFE680));
  return c.Finish();
}

// A settings cog: eight teeth around a ring, white.
TextureImage cog() {
  Canvas c(256);
  c.Fill(
      [](P p) {
        float body = circle(p, {128, 128}, 86);
        for (int i = 0; i < 8; ++i) {
          float a = float(i) * Mathf::PI / 4.f;
          P d{std::cos(a), std::sin(a)};
          body = std::min(body, segment(p, P{128, 128} + d * 70, P{128, 128} + d * 104, 17));
        }
        return intersect(body, -circle(p, {128, 128}, 38));
      },
      k_White);
  return c.Finish();
}

struct Entry {
  const char* name;
  TextureImage (*build)();
};

constexpr Entry k_Textures[] = {
    {"emoji.happy", happy}, {"emoji.angry", angry}, {"emoji.dead", dead},        {"emoji.cry", cry},  {"circle", disc},
    {"ring", ring},         {"blob", blob},         {"particle", particle},      {"marker", marker},  {"arrow", arrow},
    {"ground", ground},     {"panel", panel},       {"panel.frame", panelFrame}, {"star", starShape}, {"star.off", starOutline}, {"coin", coin},
    {"icon.settings", cog},
};

}  // namespace

TextureImage BuildTexture(std::string_view name) {
  for (const Entry& e : k_Textures)
    if (name == e.name) return e.build();
  return {};
}

std::vector<std::string> TextureNames() {
  std::vector<std::string> names;
  for (const Entry& e : k_Textures) names.emplace_back(e.name);
  return names;
}

}  // namespace engine::render::art
