// The program-made art: every mesh is a watertight (or flat) surface with unit normals that point out, at the size
// the templates place it; every image is antialiased with straight alpha; every name the game's data uses exists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "platform/render/art/procedural_mesh.h"
#include "platform/render/art/procedural_texture.h"

namespace {

using namespace engine;
using namespace engine::render::art;

// Starts inverted, lo at 1e9 and hi at -1e9, so the first vertex replaces both corners. A mesh
// without vertices leaves lo above hi, and no size comparison can then pass.
struct Bounds {
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

// Takes in every vertex, even one that no triangle uses, so a stray vertex widens the box.
Bounds BoundsOf(const MeshData& m) {
  Bounds b;
  for (const Vertex& v : m.vertices) {
    b.lo = {std::min(b.lo.x, v.position.x), std::min(b.lo.y, v.position.y), std::min(b.lo.z, v.position.z)};
    b.hi = {std::max(b.hi.x, v.position.x), std::max(b.hi.y, v.position.y), std::max(b.hi.z, v.position.z)};
  }
  return b;
}

// By the divergence theorem: positive, and the enclosed volume, when every triangle of a closed surface winds
// outward.
double SignedVolume(const MeshData& m) {
  double v = 0;
  // Each triangle and the origin span a tetrahedron of signed volume a·(b×c)/6, and for a closed
  // surface the parts outside it cancel. The triangle (1,0,0), (0,1,0), (0,0,1) gives +1/6; with
  // two corners swapped it gives -1/6. The index count must be a multiple of three, as t + 1 and t
  // + 2 are read unchecked.
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vector3 &a = m.vertices[m.indices[t]].position, &b = m.vertices[m.indices[t + 1]].position,
                  &c = m.vertices[m.indices[t + 2]].position;
    v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
  }
  return v;
}

// Every edge, matched by position (hard edges duplicate vertices), is crossed once each way: the surface is closed
// and its winding consistent.
bool Watertight(const MeshData& m) {
  // Rounds a position to steps of 1e-4, so 0.5 becomes 5000. Vertices that hard edges duplicate,
  // or that differ by float noise, then nearly always share a key.
  auto key = [&](uint32_t i) {
    const Vector3& p = m.vertices[i].position;
    return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
  };
  // Keeps a balance per directed edge. A triangle running a to b adds 1 to (a,b) and takes 1 from
  // (b,a); its neighbour running b to a undoes both. A border edge is left at +1 and -1, and two
  // neighbours wound the same way leave +2 and -2.
  std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
  for (size_t t = 0; t < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      auto a = key(m.indices[t + e]), b = key(m.indices[t + (e + 1) % 3]);
      ++edges[{a, b}];
      --edges[{b, a}];
    }
  for (const auto& [edge, count] : edges)
    if (count != 0) return false;
  return true;
}

TEST(ProceduralMesh, EveryMeshIsAClosedSurfaceWithUnitNormalsThatAgreeWithItsOutwardWinding) {
  const std::set<std::string> flat = {"quad", "ground_quad"};
  for (const std::string& name : MeshNames()) {
    SCOPED_TRACE(name);
    MeshData m = BuildMesh(name);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The checks on the indices are fatal and come first, because the loops below and both helpers
    // index the vertices without a bounds check.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (const Vertex& v : m.vertices) ASSERT_NEAR(v.normal.magnitude(), 1.f, 1e-4f);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const Vertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
      // The cross product is as long as twice the triangle's area and points along the side its
      // winding faces. A near-zero length has no usable direction, so it is ruled out before
      // normalized() is called.
      Vector3 face = Vector3::Cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
      ASSERT_GT(face.magnitude(), 1e-7f) << "degenerate triangle " << t / 3;
      // A dot product of 0.2 is an angle of about 78 degrees: smooth shading may tilt a corner's
      // normal away from the face, but not turn it sideways or inward.
      for (const Vertex* corner : v)
        ASSERT_GT(Vector3::Dot(face.normalized(), corner->normal), 0.2f) << "triangle " << t / 3;
    }
    // A flat mesh has border edges crossed only once, so Watertight would reject it, and it
    // encloses no volume.
    if (flat.count(name)) continue;
    EXPECT_TRUE(Watertight(m));
    EXPECT_GT(SignedVolume(m), 0.0);
  }
}

TEST(ProceduralMesh, ShapesHaveTheirUnitSizes) {
  constexpr float h = 0.5f;
  struct Case {
    const char* name;
    Vector3 lo, hi;
    double volume;  // 0: not checked
  };
  // The volumes follow from the radius of 0.5: the sphere is 4/3·π·0.125, about 0.524, and the
  // capsule adds a cylinder of height 1, π·0.25, for about 1.309 in all.
  const Case cases[] = {
      {"sphere", {-h, -h, -h}, {h, h, h}, 4.0 / 3.0 * M_PI * 0.125},
      {"capsule", {-h, -1, -h}, {h, 1, h}, M_PI * 0.25 + 4.0 / 3.0 * M_PI * 0.125},
      {"cylinder", {-h, -h, -h}, {h, h, h}, M_PI * 0.25},
      {"disc", {-h, -h, -h}, {h, h, h}, M_PI * 0.25},
      {"box", {-h, -h, -h}, {h, h, h}, 1},
      {"quad", {-h, -h, 0}, {h, h, 0}, 0},
      {"ground_quad", {-h, 0, -h}, {h, 0, h}, 0},
      {"humanoid.body", {-h, -h, -h}, {h, h, h}, 0},
      {"humanoid.head", {-h, -h, -h}, {h, h, h}, 0},
      {"humanoid.arm", {-h, -1, -h}, {h, 0, h}, 0},  // hangs from the shoulder
      {"hammer.head", {-h, -h, -h}, {h, h, h}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData m = BuildMesh(c.name);
    Bounds b = BoundsOf(m);
    for (int axis = 0; axis < 3; ++axis) {
      // Reads x, y and z as elements 0 to 2 counted from x, which relies on the three floats lying
      // next to each other in that order.
      EXPECT_NEAR((&b.lo.x)[axis], (&c.lo.x)[axis], 1e-4f) << "axis " << axis;
      EXPECT_NEAR((&b.hi.x)[axis], (&c.hi.x)[axis], 1e-4f) << "axis " << axis;
    }
    if (c.volume > 0) {
      // Flat facets cut the corners of a curved solid, so the mesh holds a little less than the
      // formula says. With 3 percent either way the sphere may measure about 0.508 to 0.539.
      EXPECT_NEAR(SignedVolume(m), c.volume, 0.03 * c.volume);
    }
  }
}

TEST(ProceduralMesh, TheLegHangsFromTheHipToTheGroundWithItsShoePointingForward) {
  // The origin is at the hip, so y runs from 0 down to -1. Forward is +z: the toe must reach past
  // 0.8 there while the heel stays within 0.6 behind.
  Bounds b = BoundsOf(BuildMesh("humanoid.leg"));
  EXPECT_NEAR(b.hi.y, 0, 1e-4f);
  EXPECT_NEAR(b.lo.y, -1, 1e-4f);
  EXPECT_LE(std::max(-b.lo.x, b.hi.x), 0.5f + 1e-4f);
  EXPECT_GT(b.hi.z, 0.8f);   // the toe
  EXPECT_LT(-b.lo.z, 0.6f);  // the heel, short
}

TEST(ProceduralMesh, TheSphereIsMappedByLongitudeAndLatitude) {
  for (const Vertex& v : BuildMesh("sphere").vertices) {
    const Vector3& p = v.position;
    // Latitude gives v: 0 at the bottom, 0.5 at the equator, 1 at the top. The clamp is needed
    // because rounding can push p.y / 0.5 just past 1, where asin returns NaN.
    ASSERT_NEAR(v.uv.y, 0.5f + std::asin(std::clamp(p.y / 0.5f, -1.f, 1.f)) / Mathf::PI, 1e-4f);
    ASSERT_NEAR(v.normal.x, p.x / 0.5f, 1e-4f);  // smooth: the normal is the direction from the centre
    // At a pole x and z are almost zero, so the longitude means nothing, and on the seam one
    // position carries both u = 0 and u = 1. Neither can be held to the formula below.
    bool pole = std::fabs(p.y) > 0.5f - 1e-4f, seam = v.uv.x < 1e-4f || v.uv.x > 1 - 1e-4f;
    if (!pole && !seam) {
      // Straight ahead on +z atan2 gives 0 and u is 0.5; on +x it gives π/2 and u is 0.75.
      ASSERT_NEAR(v.uv.x, 0.5f + std::atan2(p.x, p.z) / (2 * Mathf::PI), 1e-4f) << p.x << " " << p.z;
    }
  }
}

TEST(ProceduralMesh, FlatFacesMapTheirPlaneToTheUnitSquareAndTheArenaSideIsMarkedApart) {
  struct Case {
    const char* name;
    Vector3 normal;
  };
  for (const Case& c : {Case{"quad", {0, 0, -1}}, Case{"ground_quad", {0, 1, 0}}, Case{"disc", {0, 1, 0}}}) {
    SCOPED_TRACE(c.name);
    int faces = 0;
    for (const Vertex& v : BuildMesh(c.name).vertices) {
      // Tells the vertices of the flat face from the others by their normal; only the disc may
      // have others, and theirs carry a v of -1 or less, outside the 0 to 1 of the face.
      bool top = Vector3::Dot(v.normal, c.normal) > 0.999f;
      if (!top) {
        EXPECT_LE(v.uv.y, -1.f) << "side or bottom of the disc";
        continue;
      }
      ++faces;
      // A face looking along z lies in the x-y plane, the other two in x-z. Adding 0.5 moves the
      // range -0.5 to 0.5 onto 0 to 1.
      Vector2 plane = c.normal.z != 0 ? Vector2{v.position.x, v.position.y} : Vector2{v.position.x, v.position.z};
      EXPECT_NEAR(v.uv.x, plane.x + 0.5f, 1e-5f);
      EXPECT_NEAR(v.uv.y, plane.y + 0.5f, 1e-5f);
    }
    // Without this, a mesh with no vertex on the expected face could pass unmeasured.
    EXPECT_GT(faces, 0);
  }
}

TEST(ProceduralArt, UnknownNamesGiveNothing) {
  EXPECT_TRUE(BuildMesh("humanoid.tail").vertices.empty());
  EXPECT_TRUE(BuildMesh("").indices.empty());
  EXPECT_EQ(BuildTexture("emoji.sleepy").width, 0);
  EXPECT_TRUE(BuildTexture("").rgba.empty());
}

// Every mesh and texture named by the game's data: renderers' meshes (the default "box" where none is given),
// material textures and the faces' texture tables.
void CollectNames(const nlohmann::json& j, std::set<std::string>& meshes, std::set<std::string>& textures) {
  if (j.is_object()) {
    if (j.value("type", "") == "MeshRenderer") meshes.insert(j.value("m_Mesh", "box"));
    // Only the values are texture names; the slot keys are ignored.
    if (auto t = j.find("textures"); t != j.end() && t->is_object())
      for (const auto& [slot, texture] : t->items()) textures.insert(texture.get<std::string>());
    if (auto t = j.find("Texture"); t != j.end() && t->is_string()) textures.insert(t->get<std::string>());
  }
  // Iterating an object yields its values, so the walk goes down through objects and arrays alike
  // and ends at plain values.
  if (j.is_structured())
    for (const auto& child : j) CollectNames(child, meshes, textures);
}

TEST(ProceduralArt, EveryMeshAndTextureTheGameDataNamesExists) {
  std::set<std::string> meshes, textures;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CROWDSUMO_ASSETS_DIR))
    if (entry.path().extension() == ".json") {
      std::ifstream in(entry.path());
      // The last two arguments make malformed JSON throw and let comments in the data pass.
      CollectNames(nlohmann::json::parse(in, nullptr, true, true), meshes, textures);
    }
  // An empty folder would leave both sets empty and the loops below with nothing to check, so a
  // few known names must turn up first.
  ASSERT_TRUE(meshes.count("humanoid.body") && meshes.count("disc")) << "the templates were not read";
  ASSERT_TRUE(textures.count("emoji.cry"));
  for (const std::string& m : meshes) EXPECT_FALSE(BuildMesh(m).indices.empty()) << m;
  for (const std::string& t : textures) EXPECT_GT(BuildTexture(t).width, 0) << t;
}

struct Image {
  TextureImage t;
  explicit Image(std::string_view name) : t(BuildTexture(name)) {}
  // Four bytes per pixel, rows from the top: at width 64, pixel (3, 2) starts at byte (2·64 + 3)·4
  // = 524. Nothing checks the range, so the fractions given to atf must stay below 1.
  const uint8_t* at(int x, int y) const { return &t.rgba[(size_t(y) * size_t(t.width) + size_t(x)) * 4]; }
  int alpha(int x, int y) const { return at(x, y)[3]; }
  // At a fraction of the size from the top-left corner.
  const uint8_t* atf(float fx, float fy) const { return at(int(fx * float(t.width)), int(fy * float(t.height))); }
  template <class F>
  int count(F&& f) const {
    int n = 0;
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) n += f(at(x, y)) ? 1 : 0;
    return n;
  }
};

TEST(ProceduralTexture, EveryTextureIsAFullRGBAImage) {
  for (const std::string& name : TextureNames()) {
    SCOPED_TRACE(name);
    TextureImage t = BuildTexture(name);
    ASSERT_GT(t.width, 0);
    ASSERT_GT(t.height, 0);
    EXPECT_EQ(t.rgba.size(), size_t(t.width) * size_t(t.height) * 4);
  }
}

TEST(ProceduralTexture, SpritesAreOpaqueInsideTransparentOutsideAndAntialiasedWithStraightAlpha) {
  struct Case {
    // The ring is hollow in the middle, so its point is at 0.04, halfway through a stroke 0.08 of
    // the width wide.
    const char* name;
    float insideX;  // a point inside, on the middle row
    uint8_t grey;   // the colour of every painted pixel
  };
  for (const Case& c :
       {Case{"circle", 0.5f, 255}, Case{"ring", 0.04f, 255}, Case{"particle", 0.5f, 255}, Case{"blob", 0.5f, 0}}) {
    SCOPED_TRACE(c.name);
    Image img(c.name);
    EXPECT_EQ(img.atf(c.insideX, 0.5f)[3], 255);
    for (auto [x, y] :
         {std::pair{0, 0}, {img.t.width - 1, 0}, {0, img.t.height - 1}, {img.t.width - 1, img.t.height - 1}})
      EXPECT_EQ(img.alpha(x, y), 0);
    EXPECT_GT(img.count([](const uint8_t* p) { return p[3] > 0 && p[3] < 255; }), 0) << "no soft edge";
    // Premultiplied pixels would darken towards the edge.
    EXPECT_EQ(
        img.count([&](const uint8_t* p) { return p[3] > 0 && (p[0] != c.grey || p[1] != c.grey || p[2] != c.grey); }),
        0);
  }
  Image ring("ring");
  EXPECT_EQ(ring.atf(0.5f, 0.5f)[3], 0);
  int stroke = 0;
  // Counts the pixels of the left half of the middle row that are at least half opaque, which is
  // the stroke's width: for an image 256 wide, 20.48 give or take 2.
  for (int x = 0; x < ring.t.width / 2; ++x) stroke += ring.alpha(x, ring.t.height / 2) >= 128;
  EXPECT_NEAR(stroke, 0.08 * ring.t.width, 2);
}

TEST(ProceduralTexture, ShadowAndParticleFadeSmoothlyOutward) {
  for (const char* name : {"blob", "particle"}) {
    SCOPED_TRACE(name);
    Image img(name);
    // Starting at 256 lets a centre of 255 pass both checks, while a centre below 233 already
    // counts as a step of 24 or more.
    int mid = img.t.height / 2, last = 256;
    for (int x = img.t.width / 2; x < img.t.width; ++x) {
      int a = img.alpha(x, mid);
      EXPECT_LE(a, last) << "x " << x;
      EXPECT_LT(last - a, 24) << "a step at x " << x;
      last = a;
    }
    // A fade still visible in the last column would be cut off in a straight line by the image's
    // border.
    EXPECT_EQ(last, 0);
  }
}

TEST(ProceduralTexture, FacesLeaveTheBallShowingAndHaveDarkEyes) {
  std::vector<TextureImage> all;
  for (const char* name : {"emoji.happy", "emoji.angry", "emoji.dead", "emoji.cry"}) {
    SCOPED_TRACE(name);
    Image img(name);
    int w = img.t.width, h = img.t.height;
    // Nothing is painted far from the middle: the face stays on the front of the ball.
    int outside = 0;
    // Distance is taken from pixel centres, hence the 0.5; at a width of 256 anything painted more
    // than about 107 pixels out is counted.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) > 0.42 * w) outside += img.alpha(x, y) > 0;
    EXPECT_EQ(outside, 0);
    // An opaque dark pixel in each eye's place, above the middle on either side.
    for (float side : {-1.f, 1.f}) {
      bool dark = false;
      // Searches a band above the middle, going outward from 0.08 to 0.25 of the width, leftward
      // for side -1 and rightward for +1. At a width of 100 the right eye is sought in columns 58
      // to 74 or so.
      for (int y = int(0.32f * h); y < int(0.5f * h); ++y)
        for (int x = int((0.5f + side * 0.08f) * w); x != int((0.5f + side * 0.25f) * w); x += side > 0 ? 1 : -1) {
          const uint8_t* p = img.at(x, y);
          dark |= p[3] == 255 && std::max({p[0], p[1], p[2]}) < 80;
        }
      EXPECT_TRUE(dark) << "side " << side;
    }
    // Counts strongly blue, nearly opaque pixels; only the crying face may have them, and it needs
    // more than 400.
    int tears = img.count([](const uint8_t* p) { return p[3] > 200 && p[2] > 200 && p[0] < 120; });
    if (std::string_view(name) == "emoji.cry")
      EXPECT_GT(tears, 400);
    else
      EXPECT_EQ(tears, 0);
    // Compared with each face built before it, so two names cannot share one picture.
    for (const TextureImage& other : all) EXPECT_NE(other.rgba, img.t.rgba);
    all.push_back(img.t);
  }
}

TEST(ProceduralTexture, TheHammerMarkerIsABoldRedRingAroundASeeThroughFill) {
  Image m("marker");
  const uint8_t* ring = m.atf(0.5f, 0.03f);
  EXPECT_EQ(ring[3], 255);
  EXPECT_GT(ring[0], 200);
  EXPECT_LT(ring[1], 80);
  const uint8_t* fill = m.atf(0.35f, 0.35f);  // between the cross's arms
  EXPECT_GT(fill[3], 40);
  EXPECT_LT(fill[3], 200);
  EXPECT_GT(fill[0], fill[2]);
  EXPECT_EQ(m.alpha(0, 0), 0);
}

TEST(ProceduralTexture, TheGroundTileIsOpaqueSubtleAndSeamless) {
  Image g("ground");
  int w = g.t.width, h = g.t.height;
  // Requires equal red, green and blue, which is why the loops below can compare channel 0 alone.
  EXPECT_EQ(g.count([](const uint8_t* p) { return p[3] != 255 || p[0] < 200 || p[0] != p[1] || p[1] != p[2]; }), 0);
  // Across the wrap, neighbouring pixels differ no more than neighbours inside do.
  int inside = 0, across = 0;
  // Rows first: the largest step between neighbours inside, and the step from the last column back
  // to the first. The next loop does the same for columns and adds to the same two maxima.
  for (int i = 0; i < h; ++i) {
    for (int x = 0; x + 1 < w; ++x) inside = std::max(inside, std::abs(g.at(x, i)[0] - g.at(x + 1, i)[0]));
    across = std::max(across, std::abs(g.at(w - 1, i)[0] - g.at(0, i)[0]));
  }
  for (int j = 0; j < w; ++j) {
    for (int y = 0; y + 1 < h; ++y) inside = std::max(inside, std::abs(g.at(j, y)[0] - g.at(j, y + 1)[0]));
    across = std::max(across, std::abs(g.at(j, h - 1)[0] - g.at(j, 0)[0]));
  }
  EXPECT_LE(across, inside);
  // A single flat colour would pass the seam check as 0 <= 0.
  EXPECT_GT(inside, 0) << "flat: no detail at all";
}

}  // namespace
