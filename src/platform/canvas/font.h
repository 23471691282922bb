#pragma once
// FontAtlas: the glyphs every Text draws with, baked once from TrueType files into one single-channel atlas of
// signed distances (0.5 on the outline of a glyph, rising inside), so one bake serves every font size and an outline
// is a second threshold instead of a second bake. Headless the atlas still holds metrics and pixels: layout and
// measuring need no window; the renderer uploads pixels() once.
//
// Metrics are in pixels of the bake size (k_BakeSize); a glyph drawn at font size S is scaled by S / k_BakeSize.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::canvas {

enum class eFontStyle { Normal, Bold };

struct GlyphInfo {
  float advance = 0;
  // The baked quad around the pen position on the baseline, y up; it includes the distance padding.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Its place in the atlas, v from the top row.
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class FontAtlas {
 public:
  static constexpr float k_BakeSize = 48.f;
  // Atlas pixels of distance on each side of an outline: the widest outline is k_Spread / k_BakeSize of the size.
  static constexpr int k_Spread = 6;

  // Null with error = "cannot read font <file>: <reason>" when a file is missing or not a font.
  static std::unique_ptr<FontAtlas> Load(const std::string& regularFile, const std::string& boldFile,
                                         std::string& error);
  // DejaVu Sans and DejaVu Sans Bold from the system's font folder, baked on first use. A missing file stops the
  // program with that one line (exit status 2): nothing could show a word without it.
  static FontAtlas& Default();

  ~FontAtlas();

  // Null for a character neither font has.
  const GlyphInfo* Glyph(char32_t c, eFontStyle style) const;
  float Kerning(char32_t left, char32_t right, eFontStyle style) const;
  // Baseline to the top of the tallest letters, and to the bottom of the descenders (negative), in bake pixels.
  float ascent() const { return m_Ascent; }
  float descent() const { return m_Descent; }
  // Baseline to baseline.
  float lineHeight() const { return m_LineHeight; }

  int width() const { return m_Width; }
  int height() const { return m_Height; }
  // Row 0 at the top. Computed on the first call (about a third of a second).
  const std::vector<uint8_t>& pixels() const;

 private:
  FontAtlas() = default;
  struct Face;
  std::unique_ptr<Face> m_Faces[2];
  float m_Ascent = 0, m_Descent = 0, m_LineHeight = 0;
  struct Place {
    int face, glyph, x, y, w, h;
  };
  std::vector<Place> m_Places;
  int m_Width = 0, m_Height = 0;
  mutable std::vector<uint8_t> m_Pixels;
};

}  // namespace engine::canvas
