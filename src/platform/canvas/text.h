#pragma once
// Text: a graphic showing a string in DejaVu Sans (FontAtlas), laid out in its rectangle.
//
// Rich text (on by default) understands <b>...</b> (the bold face), <color=#RRGGBB> or <color=#RRGGBBAA> ...
// </color> and <size=N>...</size> (canvas units), nested; any other tag is shown as written. A tag's colour replaces
// the text's colour, its alpha multiplied by the text colour's alpha, so fading the text fades every span.
//
// Lines break at '\n' and, when horizontalOverflow is Wrap, before a word that would cross the right edge (a word
// wider than the rectangle breaks between letters). A line is as tall as its largest size times lineSpacing times
// the font's line height. verticalOverflow Truncate leaves out the lines that do not fit entirely. Alignment places
// the block of lines in the rectangle and each line within it; trailing spaces do not count.
//
// An outline (outlineWidth > 0, canvas units, at most k_Spread / k_BakeSize of the size) is drawn in outlineColor
// around every glyph, under the face.
#include <string>
#include <vector>

#include "platform/canvas/font.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"

namespace engine::canvas {

enum class eTextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class eHorizontalWrapMode { Wrap, Overflow };
enum class eVerticalWrapMode { Truncate, Overflow };

struct TextGlyph {
  char32_t character = 0;
  Rect quad;     // local coordinates, padding included
  Rect atlasUv;  // x, y = u0, v0 (v from the top)
  Color color;
  float scale = 1;  // font size / bake size
  bool bold = false;
  int line = 0;
};

struct TextLine {
  float width = 0;  // without trailing spaces
  float height = 0;
  float left = 0;  // x where the line starts
  float baseline = 0;
  std::u32string characters;  // as shown, tags removed
};

struct TextLayout {
  std::vector<TextGlyph> glyphs;  // visible ones only
  std::vector<TextLine> lines;
  Vector2 size;  // the widest line and the lines' total height
};

class Text : public Graphic {
 public:
  const std::string& text() const { return m_Text; }
  void SetText(std::string s) { m_Text = std::move(s); }
  int fontSize() const { return m_FontSize; }
  void SetFontSize(int s) { m_FontSize = s; }
  eFontStyle fontStyle() const { return m_FontStyle; }
  void SetFontStyle(eFontStyle s) { m_FontStyle = s; }
  eTextAnchor alignment() const { return m_Alignment; }
  void SetAlignment(eTextAnchor a) { m_Alignment = a; }
  eHorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
  void SetHorizontalOverflow(eHorizontalWrapMode m) { m_HorizontalOverflow = m; }
  eVerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
  void SetVerticalOverflow(eVerticalWrapMode m) { m_VerticalOverflow = m; }
  float lineSpacing() const { return m_LineSpacing; }
  void SetLineSpacing(float s) { m_LineSpacing = s; }
  bool supportRichText() const { return m_RichText; }
  void SetSupportRichText(bool v) { m_RichText = v; }
  const Color& outlineColor() const { return m_OutlineColor; }
  void SetOutlineColor(const Color& c) { m_OutlineColor = c; }
  float outlineWidth() const { return m_OutlineWidth; }
  void SetOutlineWidth(float w) { m_OutlineWidth = w; }

  // The layout in the current rectangle.
  TextLayout Layout() const;
  // The width the text needs on one line per '\n', and the height it needs wrapped at the current width.
  float preferredWidth() const;
  float preferredHeight() const;

  void PopulateMesh(std::vector<UIVertex>& out) const override;
  void Reflect(Reflector& r) override;

 private:
  TextLayout layout(const Rect& rect, bool wrap, bool truncate) const;

  std::string m_Text;
  int m_FontSize = 32;
  eFontStyle m_FontStyle = eFontStyle::Normal;
  eTextAnchor m_Alignment = eTextAnchor::UpperLeft;
  eHorizontalWrapMode m_HorizontalOverflow = eHorizontalWrapMode::Wrap;
  eVerticalWrapMode m_VerticalOverflow = eVerticalWrapMode::Truncate;
  float m_LineSpacing = 1.f;
  bool m_RichText = true;
  Color m_OutlineColor = Color::black();
  float m_OutlineWidth = 0.f;
};

}  // namespace engine::canvas

namespace engine {
template <>
struct EnumNames<canvas::eFontStyle> {
  static constexpr const char* const k_Names[] = {"Normal", "Bold"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<canvas::eTextAnchor> {
  static constexpr const char* const k_Names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                  "LowerLeft",  "LowerCenter",  "LowerRight"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 9;
};
template <>
struct EnumNames<canvas::eHorizontalWrapMode> {
  static constexpr const char* const k_Names[] = {"Wrap", "Overflow"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<canvas::eVerticalWrapMode> {
  static constexpr const char* const k_Names[] = {"Truncate", "Overflow"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
