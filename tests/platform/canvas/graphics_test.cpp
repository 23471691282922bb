// What the canvas's graphics draw, headless: text laid out from the real font (breaking, alignment, rich-text spans,
// measured size), image fills and slices as triangles, and canvas groups' alpha and pointer pass-through.
#include <cmath>
#include <map>

#include "canvas_test_support.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/text.h"

using namespace canvas_test;

namespace {

// The tests read what the graphics produce as plain data: the lines and glyphs from Layout, the
// triangle lists from PopulateMesh, and the event system's draw list and pointer log. The fixture
// supplies one root canvas on the base class's 400 x 200 screen, and each test hangs its own texts
// and images below it. CoverageOf reduces a triangle list to an area and a centroid, so fills and
// slices can be checked without fixing their exact vertices. The font atlas tests use plain TEST
// because they need neither a canvas nor a runtime.
class GraphicsTest : public CanvasTest {
 protected:
  // The base class has already built its Runtime and set the resolution when this body runs, so
  // the canvas is created in a live runtime.
  GraphicsTest() { root = MakeCanvas(); }
  // The tests rely on the object's default anchors being a single point, which makes `size` the
  // rectangle's real width and height rather than a margin against the canvas.
  Text* MakeText(const std::string& s, Vector2 size, int fontSize = 40) {
    GameObject* go = CreateRectObject("Text", &root->transform());
    go->GetComponent<RectTransform>()->SetSizeDelta(size);
    Text* t = go->AddComponent<Text>();
    t->SetText(s);
    t->SetFontSize(fontSize);
    return t;
  }
  // Narrows each code point to a char, so it is only meaningful for ASCII text.
  static std::string LineText(const TextLine& l) {
    std::string s;
    for (char32_t c : l.characters) s += char(c);
    return s;
  }
  Canvas* root;
};

// Atlas metrics are in pixels at the bake size. Dividing by k_BakeSize gives the height per unit
// of font size, which then scales linearly.
float LineHeight(float fontSize) {
  return FontAtlas::Default().lineHeight() / FontAtlas::k_BakeSize * fontSize;
}

TEST_F(GraphicsTest, TextWrapsAtSpacesAndBreaksWordsWiderThanTheRectangle) {
  Text* t = MakeText("one two three four", {0, 400});
  // Measured on a second text in a rectangle far too wide to wrap, so the expected break does not
  // depend on hard-coded glyph widths.
  float wordsOf3 = MakeText("one two", {1000, 100})->preferredWidth();
  // One unit of slack keeps rounding from pushing "two" down, yet is too little for a further word
  // to join the line.
  t->rectTransform()->SetSizeDelta({wordsOf3 + 1, 400});
  TextLayout l = t->Layout();
  ASSERT_EQ(l.lines.size(), 3u);
  // The space at the break belongs to neither line, or the text here would end in a blank.
  EXPECT_EQ(LineText(l.lines[0]), "one two");
  EXPECT_EQ(LineText(l.lines[1]), "three");
  EXPECT_EQ(LineText(l.lines[2]), "four");
  for (const TextLine& line : l.lines) EXPECT_LE(line.width, wordsOf3 + 1);

  // With no space to break at, the word itself has to be split to stay within 100 units.
  t->SetText("abcdefghijklmnop");
  t->rectTransform()->SetSizeDelta({100, 400});
  l = t->Layout();
  ASSERT_GT(l.lines.size(), 1u);
  for (const TextLine& line : l.lines) EXPECT_LE(line.width, 100.f);

  t->SetText("first\n\nthird");
  // With overflow the rectangle's width no longer breaks lines, so the three lines come from the
  // two newlines alone.
  t->SetHorizontalOverflow(eHorizontalWrapMode::Overflow);
  l = t->Layout();
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(LineText(l.lines[1]), "");
  // The empty middle line still takes a full line height.
  EXPECT_NEAR(l.size.y, 3 * LineHeight(40), 0.01f);
}

TEST_F(GraphicsTest, AlignmentPlacesTheBlockAndEachLine) {
  struct Case {
    eTextAnchor anchor;
    float left;  // of the short line, as a share of the free width
    float top;   // of the block, as a share of the free height from the top
  };
  const Case cases[] = {{eTextAnchor::UpperLeft, 0, 0},
                        {eTextAnchor::MiddleCenter, 0.5f, 0.5f},
                        {eTextAnchor::LowerRight, 1, 1},
                        {eTextAnchor::UpperCenter, 0.5f, 0}};
  // Lines of unequal length show that each line is aligned by its own width, not moved along with
  // the block.
  Text* t = MakeText("wide line here\nab", {600, 300});
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.anchor));
    t->SetAlignment(c.anchor);
    TextLayout l = t->Layout();
    ASSERT_EQ(l.lines.size(), 2u);
    Rect r = t->rectTransform()->rect();
    const TextLine& shortLine = l.lines[1];
    EXPECT_NEAR(shortLine.left, r.x + (r.width - shortLine.width) * c.left, 0.01f);
    // The y axis points up, so the top is r.y + r.height. For a 300 high rectangle from -150 to
    // 150 and a share of 0.5, the block's top is 150 - (300 - h) / 2, which is h / 2.
    float blockTop = r.y + r.height - (r.height - l.size.y) * c.top;
    // 40 is MakeText's default font size; the baseline lies one ascent below the top of the line.
    float ascent = FontAtlas::Default().ascent() / FontAtlas::k_BakeSize * 40;
    EXPECT_NEAR(l.lines[0].baseline, blockTop - ascent, 0.01f);
    for (const TextGlyph& g : l.glyphs) {
      // A glyph's quad carries a margin of k_Spread baked pixels on each side. It is taken off at
      // the glyph's scale, so only the visible shape has to stay inside the rectangle.
      EXPECT_GE(g.quad.x + FontAtlas::k_Spread * g.scale, r.x - 0.5f);
      EXPECT_LE(g.quad.x + g.quad.width - FontAtlas::k_Spread * g.scale, r.x + r.width + 0.5f);
    }
  }
}

TEST_F(GraphicsTest, RichTextTagsColourSizeAndEmboldenTheirSpans) {
  Text* t = MakeText("a<color=#FF0000>b<size=80>c</size></color><b>d</b><i>e", {2000, 400});
  // Half alpha shows that a colour tag without an alpha of its own keeps the text's transparency.
  t->SetColor({1, 1, 1, 0.5f});
  TextLayout l = t->Layout();
  std::string shown;
  for (char32_t c : l.lines.at(0).characters) shown += char(c);
  EXPECT_EQ(shown, "abcd<i>e");  // an unknown tag is shown as written
  // One glyph per shown character, so the indices below are positions in "abcd<i>e".
  ASSERT_EQ(l.glyphs.size(), shown.size());
  const Color red{1, 0, 0, 0.5f}, white{1, 1, 1, 0.5f};
  EXPECT_EQ(l.glyphs[0].color, white);
  EXPECT_EQ(l.glyphs[1].color, red);
  // The size tag is nested in the colour tag, and the inner span keeps the outer colour.
  EXPECT_EQ(l.glyphs[2].color, red);
  EXPECT_EQ(l.glyphs[3].color, white);
  EXPECT_FLOAT_EQ(l.glyphs[2].scale, 80 / FontAtlas::k_BakeSize);
  EXPECT_FLOAT_EQ(l.glyphs[1].scale, 40 / FontAtlas::k_BakeSize);
  EXPECT_TRUE(l.glyphs[3].bold);
  EXPECT_FALSE(l.glyphs[4].bold);
  // The line is as tall as its largest size.
  EXPECT_NEAR(l.lines[0].height, LineHeight(80), 0.01f);
  // Without rich text the tags are plain characters.
  t->SetSupportRichText(false);
  EXPECT_EQ(t->Layout().glyphs.size(), std::string("a<color=#FF0000>b<size=80>c</size></color><b>d</b><i>e").size());
}

TEST_F(GraphicsTest, MeasuredSizeScalesWithTheFontAndFollowsWrapping) {
  Text* t = MakeText("Measure me twice", {2000, 400}, 30);
  float w30 = t->preferredWidth();
  t->SetFontSize(60);
  EXPECT_NEAR(t->preferredWidth(), 2 * w30, 0.01f);
  EXPECT_GT(t->Layout().glyphs.size(), 0u);
  EXPECT_NEAR(t->preferredHeight(), LineHeight(60), 0.01f);
  // The argument is measured before the size changes. At 0.6 of its full width the text no longer
  // fits on one line, and a height of 10 is less than one line at size 60.
  t->rectTransform()->SetSizeDelta({t->preferredWidth() * 0.6f, 10});
  // Wrapped to two lines; the height it asks for ignores the rectangle's, which truncates what is drawn.
  EXPECT_NEAR(t->preferredHeight(), 2 * LineHeight(60), 0.01f);
  EXPECT_TRUE(t->Layout().lines.empty());
  t->SetVerticalOverflow(eVerticalWrapMode::Overflow);
  EXPECT_EQ(t->Layout().lines.size(), 2u);
}

TEST_F(GraphicsTest, OutlineWidensTheDrawnEdgeOfEveryGlyph) {
  Text* t = MakeText("Hi", {400, 100});
  std::vector<UIVertex> plain, outlined;
  t->PopulateMesh(plain);
  t->SetOutlineWidth(3);
  t->SetOutlineColor({0, 0, 1, 1});
  t->PopulateMesh(outlined);
  ASSERT_EQ(plain.size(), 12u);  // two glyphs, two triangles each
  ASSERT_EQ(outlined.size(), plain.size());
  // The edge value changes by 0.5 over k_Spread baked pixels, and one canvas unit at font size 40
  // spans k_BakeSize / 40 of them. This is therefore the change per unit, and an outline of 3
  // lowers the edge by three times as much.
  float perUnit = 0.5f / FontAtlas::k_Spread / (40 / FontAtlas::k_BakeSize);
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_FLOAT_EQ(plain[i].outlineEdge, 0.5f);
    EXPECT_NEAR(outlined[i].outlineEdge, 0.5f - 3 * perUnit, 1e-5f);
    EXPECT_EQ(outlined[i].outlineColor, (Color{0, 0, 1, 1}));
  }
}

TEST(FontAtlasTest, AMissingFontFileIsNamedInOneLine) {
  std::string error;
  auto atlas =
      FontAtlas::Load("/nonexistent/Missing.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error);
  EXPECT_EQ(atlas, nullptr);
  EXPECT_NE(error.find("/nonexistent/Missing.ttf"), std::string::npos);
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // A file that is there but no font is refused too.
  atlas = FontAtlas::Load("/etc/hostname", "/etc/hostname", error);
  EXPECT_EQ(atlas, nullptr);
  // `error` still held the message of the first call, so finding this path shows that the second
  // failure wrote its own.
  EXPECT_NE(error.find("/etc/hostname"), std::string::npos);
}

TEST(FontAtlasTest, GlyphsLieInsideTheAtlasAndCarryTheirShape) {
  const FontAtlas& a = FontAtlas::Default();
  ASSERT_EQ(a.pixels().size(), size_t(a.width()) * a.height());
  for (char32_t c : {U'A', U'g', U'é', U'€', U'★'}) {
    const GlyphInfo* g = a.Glyph(c, eFontStyle::Normal);
    ASSERT_NE(g, nullptr) << uint32_t(c);
    EXPECT_GE(g->u0, 0.f);
    EXPECT_LE(g->u1, 1.f);
    EXPECT_LE(g->v1, 1.f);
    // The glyph's middle row crosses its outline: inside and outside values both occur.
    int row = int((g->v0 + g->v1) * 0.5f * a.height());
    int inside = 0, outside = 0;
    // Values above 128 count as inside the shape. The row index is widened to size_t before it is
    // multiplied by the width.
    for (int x = int(g->u0 * a.width()); x < int(g->u1 * a.width()); ++x)
      (a.pixels()[size_t(row) * a.width() + x] > 128 ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
  }
  EXPECT_GT(a.Glyph('W', eFontStyle::Bold)->advance, a.Glyph('W', eFontStyle::Normal)->advance);
  EXPECT_LT(a.Glyph('g', eFontStyle::Normal)->y0, 0.f);  // the descender goes below the baseline
  // A character the atlas lacks gives null rather than a substitute glyph, so callers have to
  // check.
  EXPECT_EQ(a.Glyph(U'\u4E00', eFontStyle::Normal), nullptr);
}

// Area and centroid of a triangle list, as shares of the rectangle and offsets from its centre in halves.
struct Coverage {
  float area = 0;
  Vector2 centroid;
};
// Taking the absolute value makes the winding of a triangle irrelevant, but overlapping triangles
// are counted twice. An empty list gives area 0 and a centroid that means nothing, so check the
// area first.
Coverage CoverageOf(const std::vector<UIVertex>& v, const Rect& r) {
  Coverage c;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    Vector2 a = v[i].position, b = v[i + 1].position, d = v[i + 2].position;
    float area = std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
    c.area += area;
    // A triangle's centroid is the mean of its corners, weighted here by its area and divided by
    // the total below.
    c.centroid = c.centroid + (a + b + d) * (area / 3);
  }
  if (c.area > 0) c.centroid = c.centroid * (1 / c.area);
  // Scaled so that the rectangle's edges are at -1 and 1: if only the left half of a 300 wide
  // rectangle is covered, the centroid is 75 left of the centre, giving -0.5.
  c.centroid = {(c.centroid.x - r.center().x) / (r.width / 2), (c.centroid.y - r.center().y) / (r.height / 2)};
  c.area /= r.width * r.height;
  return c;
}

TEST_F(GraphicsTest, FillsCoverTheirShareFromTheirOrigin) {
  using M = Image::eFillMethod;
  struct Case {
    M method;
    int origin;
    bool clockwise;
    float amount;
    float area;
    Vector2 side;  // signs of the covered part's centroid, 0 for centred
  };
  // For Radial360, origin 2 starts at the top, so a clockwise quarter covers the upper right,
  // signs {1, 1}. Origin 0 starts at the bottom and its clockwise quarter covers the lower left,
  // {-1, -1}.
  const Case cases[] = {
      {M::Radial360, 2, true, 0, 0, {0, 0}},           {M::Radial360, 2, true, 0.25f, 0.25f, {1, 1}},
      {M::Radial360, 2, false, 0.25f, 0.25f, {-1, 1}}, {M::Radial360, 0, true, 0.25f, 0.25f, {-1, -1}},
      {M::Radial360, 1, true, 0.5f, 0.5f, {0, -1}},    {M::Radial360, 2, true, 1, 1, {0, 0}},
      {M::Radial180, 0, true, 0.5f, 0.5f, {-1, 0}},    {M::Radial90, 0, true, 0.5f, 0.5f, {-1, 1}},
      {M::Horizontal, 1, true, 0.3f, 0.3f, {1, 0}},    {M::Vertical, 0, true, 0.4f, 0.4f, {0, -1}},
  };
  // Not square: the shares hold in the stretched square.
  Image* img = MakeImage(root->transform(), "Fill", {}, {300, 150});
  img->SetType(Image::eType::Filled);
  Rect r = img->rectTransform()->rect();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << " cw " << c.clockwise << " "
                                    << c.amount);
    // One image serves all cases, so each case sets all four fill properties and inherits nothing
    // from the one before.
    img->SetFillMethod(c.method);
    img->SetFillOrigin(c.origin);
    img->SetFillClockwise(c.clockwise);
    img->SetFillAmount(c.amount);
    std::vector<UIVertex> mesh;
    img->PopulateMesh(mesh);
    Coverage cov = CoverageOf(mesh, r);
    EXPECT_NEAR(cov.area, c.area, 1e-4f);
    for (const UIVertex& v : mesh) {
      // The rectangle is grown by a thousandth on each side, so rounding at the cut edges does not
      // fail the check.
      ASSERT_TRUE((Rect{r.x - 1e-3f, r.y - 1e-3f, r.width + 2e-3f, r.height + 2e-3f}.Contains(v.position)));
      // The sprite stays where it was: each point samples the texture at its place in the rectangle.
      EXPECT_NEAR(v.uv.x, (v.position.x - r.x) / r.width, 1e-4f);
      EXPECT_NEAR(v.uv.y, (v.position.y - r.y) / r.height, 1e-4f);
    }
    if (c.area > 0) {
      // Values within 1e-3 of zero count as centred, since a computed centroid is rarely exactly
      // 0.
      auto sign = [](float x) { return std::fabs(x) < 1e-3f ? 0.f : x > 0 ? 1.f : -1.f; };
      EXPECT_EQ(sign(cov.centroid.x), c.side.x);
      EXPECT_EQ(sign(cov.centroid.y), c.side.y);
    }
  }
}

TEST_F(GraphicsTest, SlicedPanelsKeepTheirCornersAndAspectIsPreserved) {
  Image* img = MakeImage(root->transform(), "Panel", {}, {400, 300});
  img->SetSprite("panel");
  img->SetType(Image::eType::Sliced);
  std::vector<UIVertex> mesh;
  img->PopulateMesh(mesh);
  // Nine slices of two triangles, six vertices each.
  ASSERT_EQ(mesh.size(), 9u * 6);
  // The first slice is the bottom-left corner at the sprite's border size, sampling just that corner.
  auto cornerOf = [](const std::vector<UIVertex>& m) {
    // Relies on the mesh listing the bottom-left slice first; the maximum over its six vertices is
    // that slice's inner corner.
    Vector2 hi{-1e9f, -1e9f}, uvHi{-1e9f, -1e9f};
    for (int i = 0; i < 6; ++i) {
      hi = {std::max(hi.x, m[i].position.x), std::max(hi.y, m[i].position.y)};
      uvHi = {std::max(uvHi.x, m[i].uv.x), std::max(uvHi.y, m[i].uv.y)};
    }
    return std::pair{hi, uvHi};
  };
  auto [hi, uvHi] = cornerOf(mesh);
  EXPECT_NEAR(hi.x, -200 + 64, 1e-3f);
  EXPECT_NEAR(hi.y, -150 + 64, 1e-3f);
  EXPECT_NEAR(uvHi.x, 64.f / 256, 1e-5f);
  // Smaller than its borders: the corners shrink together and still meet.
  img->rectTransform()->SetSizeDelta({100, 100});
  mesh.clear();
  img->PopulateMesh(mesh);
  std::tie(hi, uvHi) = cornerOf(mesh);
  // Two borders of 64 need 128 units but only 100 are there, so each shrinks to 50 and the corner
  // runs from -50 to 0. The texture share below stays 64 / 256.
  EXPECT_NEAR(hi.x, 0, 1e-3f);
  EXPECT_NEAR(uvHi.x, 64.f / 256, 1e-5f);
  EXPECT_NEAR(CoverageOf(mesh, img->rectTransform()->rect()).area, 1, 1e-4f);

  img->SetType(Image::eType::Simple);
  img->SetPreserveAspect(true);
  img->rectTransform()->SetSizeDelta({200, 100});
  mesh.clear();
  img->PopulateMesh(mesh);
  Coverage cov = CoverageOf(mesh, img->rectTransform()->rect());
  EXPECT_NEAR(cov.area, 0.5f, 1e-4f);  // the square sprite, 100 x 100, centred by the pivot
  EXPECT_NEAR(cov.centroid.x, 0, 1e-4f);
}

TEST_F(GraphicsTest, GroupAlphaMultipliesDownTheTreeUntilAGroupIgnoresItsParents) {
  GameObject* outer = CreateRectObject("Outer", &root->transform());
  CanvasGroup* g1 = outer->AddComponent<CanvasGroup>();
  g1->SetAlpha(0.5f);
  Image* a = MakeImage(outer->transform(), "A", {}, {10, 10});
  GameObject* inner = CreateRectObject("Inner", &outer->transform());
  CanvasGroup* g2 = inner->AddComponent<CanvasGroup>();
  g2->SetAlpha(0.4f);
  Image* b = MakeImage(inner->transform(), "B", {}, {10, 10});
  Image* c = MakeImage(root->transform(), "C", {}, {10, 10});

  // Reads the draw list anew on each call with no frame in between, so the group changes below
  // have to take effect at once.
  auto alphas = [&] {
    std::map<std::string, float> out;
    for (const RaycastResult& r : EventSystem::current().GraphicsInDrawOrder()) {
      out[r.gameObject->name()] = r.alpha;
      EXPECT_FLOAT_EQ(r.alpha, CanvasGroup::AlphaFor(*r.gameObject));
    }
    return out;
  };
  auto seen = alphas();
  EXPECT_FLOAT_EQ(seen["A"], 0.5f);
  // 0.5 from the outer group times 0.4 from the inner one.
  EXPECT_FLOAT_EQ(seen["B"], 0.2f);
  EXPECT_FLOAT_EQ(seen["C"], 1.f);
  g2->SetIgnoreParentGroups(true);
  EXPECT_FLOAT_EQ(alphas()["B"], 0.4f);
  g2->SetIgnoreParentGroups(false);
  g1->SetEnabled(false);
  // A disabled group no longer counts, which leaves the inner group's 0.4 alone.
  EXPECT_FLOAT_EQ(alphas()["B"], 0.4f);
  (void)a, (void)b, (void)c;
}

TEST_F(GraphicsTest, AGroupThatDoesNotBlockRaycastsLetsThePointerThrough) {
  Image* back = MakeImage(root->transform(), "Back", {}, {100, 100});
  GameObject* front = CreateRectObject("Front", &root->transform());
  CanvasGroup* group = front->AddComponent<CanvasGroup>();
  // Created after Back and of the same size and place, so it is drawn over Back and takes the
  // first tap.
  Image* cover = MakeImage(*&front->transform(), "Cover", {}, {100, 100});
  Record(*back);
  Record(*cover);
  Vector2 centre{200, 100};
  Tap(centre);
  group->SetBlocksRaycasts(false);
  Tap(centre);
  // A nested group cannot block again under one that lets through, unless it ignores its parents.
  GameObject* nested = CreateRectObject("Nested", &front->transform());
  // Left at its defaults for the third tap, which therefore still reaches Back although Inner lies
  // on top.
  nested->AddComponent<CanvasGroup>();
  Image* inner = MakeImage(nested->transform(), "Inner", {}, {100, 100});
  Record(*inner);
  Tap(centre);
  nested->GetComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
  Tap(centre);
  // Four taps of three events each, in order: Cover, Back once Front lets through, Back again
  // under the nested group, then Inner.
  EXPECT_EQ(log,
            (std::vector<std::string>{"Cover down", "Cover up", "Cover click", "Back down", "Back up", "Back click",
                                      "Back down", "Back up", "Back click", "Inner down", "Inner up", "Inner click"}));
  // Still drawn, in its place.
  std::vector<std::string> drawn;
  for (const RaycastResult& r : EventSystem::current().GraphicsInDrawOrder()) drawn.push_back(r.gameObject->name());
  EXPECT_EQ(drawn, (std::vector<std::string>{"Back", "Cover", "Inner"}));
}

}  // namespace
