/*
 * Loads a regular and a bold TrueType face and packs their glyphs into one signed distance field
 * atlas through stb_truetype. Load measures each glyph and gives it a box in the atlas, but leaves
 * the pixels empty. The first call of pixels() fills those boxes on several threads, relying on
 * the faces and places Load stored. Glyph and Kerning only look up that data, in pixels at the
 * bake size.
 */
#include "platform/canvas/font.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unordered_map>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "platform/engine/assert.h"

namespace engine::canvas {

namespace {

constexpr const char* k_FontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr int k_AtlasWidth = 1024;

// Latin-1 and the few symbols the screens use (dashes, quotes, bullet, ellipsis, euro, stars, check and cross).
std::vector<char32_t> bakedCharacters() {
  // The gap from 127 to 159 holds control codes, which have nothing to draw.
  std::vector<char32_t> cs;
  for (char32_t c = 32; c < 127; ++c) cs.push_back(c);
  for (char32_t c = 160; c < 256; ++c) cs.push_back(c);
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192,
                     0x2193, 0x2605, 0x2606, 0x2713, 0x2715, 0x2764})
    cs.push_back(c);
  return cs;
}

}  // namespace

struct FontAtlas::Face {
  // info points into this buffer, so the bytes must stay in place for as long as the face is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 1;
  std::unordered_map<char32_t, GlyphInfo> glyphs;
  std::unordered_map<char32_t, int> indices;
};

// Defined here because Face is complete only in this file, and destroying the owned faces needs
// its full type.
FontAtlas::~FontAtlas() = default;

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& regularFile, const std::string& boldFile,
                                           std::string& error) {
  std::unique_ptr<FontAtlas> atlas(new FontAtlas);
  const std::string* files[2] = {&regularFile, &boldFile};
  // Slot 0 is regular and slot 1 bold; Glyph and Kerning pick faces by the same numbers.
  for (int i = 0; i < 2; ++i) {
    auto face = std::make_unique<Face>();
    std::ifstream in(*files[i], std::ios::binary);
    if (!in) {
      error = "cannot read font " + *files[i] + ": " + std::strerror(errno);
      return nullptr;
    }
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (face->data.empty() || offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
      error = "cannot read font " + *files[i] + ": not a TrueType font";
      return nullptr;
    }
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, k_BakeSize);
    atlas->m_Faces[i] = std::move(face);
  }

  // Line metrics come from the regular face alone, so switching to bold does not shift the
  // baseline or the line spacing.
  const Face& regular = *atlas->m_Faces[0];
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&regular.info, &ascent, &descent, &gap);
  atlas->m_Ascent = float(ascent) * regular.scale;
  atlas->m_Descent = float(descent) * regular.scale;
  // Descent is normally negative, so subtracting it adds: ascent 1900, descent -480 and gap 0 make
  // 2380 font units.
  atlas->m_LineHeight = float(ascent - descent + gap) * regular.scale;

  // Shelf packing: glyphs in rows of the tallest one so far, a pixel apart so filtering never bleeds between them.
  // Only boxes here; the distances are computed when the pixels are first asked for, so headless runs never pay.
  int x = 1, y = 1, rowHeight = 0;
  for (int fi = 0; fi < 2; ++fi) {
    Face& face = *atlas->m_Faces[fi];
    for (char32_t c : bakedCharacters()) {
      int index = stbtt_FindGlyphIndex(&face.info, int(c));
      // Index 0 means the font lacks the character. It gets no entry, and Glyph returns null for
      // it; the space is kept regardless for its advance.
      if (index == 0 && c != ' ') continue;
      face.indices[c] = index;
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&face.info, index, &adv, &lsb);
      GlyphInfo& g = face.glyphs[c];
      g.advance = float(adv) * face.scale;
      // The box stbtt_GetGlyphSDF makes: the bitmap box grown by the padding.
      int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
      stbtt_GetGlyphBitmapBoxSubpixel(&face.info, index, face.scale, face.scale, 0, 0, &ix0, &iy0, &ix1, &iy1);
      // Blank glyphs such as the space keep their advance but take no room in the atlas.
      if (ix0 == ix1 || iy0 == iy1) continue;
      ix0 -= k_Spread, iy0 -= k_Spread, ix1 += k_Spread, iy1 += k_Spread;
      int w = ix1 - ix0, h = iy1 - iy0;
      // A box 50 wide still fits at x = 973, ending with its gap at 1024; at 974 it starts a new
      // row.
      if (x + w + 1 > k_AtlasWidth) {
        x = 1;
        y += rowHeight + 1;
        rowHeight = 0;
      }
      atlas->m_Places.push_back({fi, index, x, y, w, h});
      g.x0 = float(ix0);
      g.x1 = float(ix1);
      // The bitmap box has y pointing down and the glyph box has it pointing up, so top and bottom
      // swap: -30 to 8 becomes y1 = 30, y0 = -8.
      g.y1 = float(-iy0);
      g.y0 = float(-iy1);
      // In pixels for now; the atlas height is known only after the last glyph, and the loop at
      // the end turns them into fractions.
      g.u0 = float(x);
      g.u1 = float(x + w);
      g.v0 = float(y);
      g.v1 = float(y + h);
      x += w + 1;
      rowHeight = std::max(rowHeight, h);
    }
  }
  atlas->m_Width = k_AtlasWidth;
  // Rounds up to a multiple of 4: y = 301 with a row of 40 needs 342 and gets 344.
  atlas->m_Height = (y + rowHeight + 1 + 3) / 4 * 4;
  for (auto& face : atlas->m_Faces)
    for (auto& [c, g] : face->glyphs) {
      g.u0 /= float(atlas->m_Width), g.u1 /= float(atlas->m_Width);
      g.v0 /= float(atlas->m_Height), g.v1 /= float(atlas->m_Height);
    }
  return atlas;
}

FontAtlas& FontAtlas::Default() {
  // A local static is initialised once, by the first caller; other threads arriving meanwhile wait
  // for it.
  static std::unique_ptr<FontAtlas> s_Default = [] {
    std::string dir = k_FontDir, error;
    auto atlas = Load(dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", error);
    if (!atlas) {
      ENGINE_FATAL_EXIT(2, error);
    }
    return atlas;
  }();
  return *s_Default;
}

const std::vector<uint8_t>& FontAtlas::pixels() const {
  if (!m_Pixels.empty() || m_Places.empty()) return m_Pixels;
  m_Pixels.assign(size_t(m_Width) * m_Height, 0);
  // The outline is stored as 128 and the value falls to 0 at k_Spread pixels outside; a spread of
  // 8 would give 16 steps per pixel.
  const float onEdge = 128.f, perPixel = onEdge / float(k_Spread);
  // The exact distances cost most of the start-up; glyphs own disjoint boxes, so workers take them in turn.
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each increment hands an index to exactly one worker, so no two write the same box.
    for (size_t i = next++; i < m_Places.size(); i = next++) {
      const Place& p = m_Places[i];
      const Face& face = *m_Faces[p.face];
      int w = 0, h = 0, xoff = 0, yoff = 0;
      unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, p.glyph, k_Spread, (unsigned char)onEdge,
                                             perPixel, &w, &h, &xoff, &yoff);
      if (!sdf) continue;
      for (int row = 0; row < std::min(h, p.h); ++row)
        std::memcpy(&m_Pixels[size_t(p.y + row) * m_Width + p.x], sdf + size_t(row) * w, size_t(std::min(w, p.w)));
      stbtt_FreeSDF(sdf, nullptr);
    }
  };
  // The calling thread works too, hence one fewer: 4 cores give 3 helpers, and an unknown count,
  // reported as 0, gives none.
  unsigned helpers = std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u) - 1;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  // The workers use locals of this call by reference, so they must finish before it returns.
  for (std::thread& t : threads) t.join();
  return m_Pixels;
}

const GlyphInfo* FontAtlas::Glyph(char32_t c, eFontStyle style) const {
  const Face& f = *m_Faces[style == eFontStyle::Bold ? 1 : 0];
  auto it = f.glyphs.find(c);
  return it == f.glyphs.end() ? nullptr : &it->second;
}

float FontAtlas::Kerning(char32_t left, char32_t right, eFontStyle style) const {
  const Face& f = *m_Faces[style == eFontStyle::Bold ? 1 : 0];
  auto a = f.indices.find(left), b = f.indices.find(right);
  if (a == f.indices.end() || b == f.indices.end()) return 0;
  // Font units scaled to bake-size pixels; a negative result pulls the pair together.
  return float(stbtt_GetGlyphKernAdvance(&f.info, a->second, b->second)) * f.scale;
}

}  // namespace engine::canvas
