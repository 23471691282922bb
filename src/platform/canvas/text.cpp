/*
 * Turns a string with simple tags into placed glyphs, and those into quads for the renderer. parse
 * strips the tags and gives each character its colour, size and weight; layout then measures the
 * characters, breaks them into lines, drops lines that do not fit if asked, and places the block
 * by its alignment. PopulateMesh draws the glyphs of that layout, while the preferred sizes run it
 * without truncation and read just its size. Nothing is cached, so each call parses and measures
 * the text again.
 */
#include "platform/canvas/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace engine::canvas {

namespace {

// One character left after parsing, '\n' included. Tag nesting is already resolved, so layout
// needs no stacks.
struct Styled {
  char32_t c;
  Color color;
  float size;
  bool bold;
};

// One code point from UTF-8; a broken byte reads as itself, so a bad string still shows something.
char32_t decode(std::string_view s, size_t& i) {
  unsigned char b = (unsigned char)s[i++];
  // The lead byte tells how many bytes follow. A sequence cut off by the end of the string returns
  // its lead byte alone, which keeps the reads inside s. The caller must pass i below s.size().
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + size_t(extra) > s.size()) return b;
  // The mask keeps the lead byte's payload bits. For the bytes C3 A9, extra is 1, C3 & 1F is 3,
  // and (3 << 6) | 29 gives E9 (all but the shift in hex).
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) c = (c << 6) | ((unsigned char)s[i++] & 0x3F);
  return c;
}

// Takes #RRGGBB or #RRGGBBAA, bare or in matching quotes. On failure out is left as it was.
bool parseHexColor(std::string_view v, Color& out) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(v.data() + 1, v.data() + v.size(), value, 16);
  // from_chars stops at the first character that is no hex digit and still reports success, so the
  // end check is what refuses #12x456.
  if (ec != std::errc{} || end != v.data() + v.size()) return false;
  // Six digits get full alpha in the low byte: #FF8000 becomes FF8000FF.
  if (v.size() == 7) value = (value << 8) | 0xFF;
  out = {float((value >> 24) & 0xFF) / 255.f, float((value >> 16) & 0xFF) / 255.f, float((value >> 8) & 0xFF) / 255.f,
         float(value & 0xFF) / 255.f};
  return true;
}

// The text as styled characters, tags applied and removed.
std::vector<Styled> parse(std::string_view s, bool rich, const Color& base, float size, bool bold) {
  // Both stacks keep the base value at the bottom. The closing tags do not pop that entry, so
  // back() stays valid even with stray closing tags.
  std::vector<Color> colors{base};
  std::vector<float> sizes{size};
  int boldDepth = bold ? 1 : 0;
  std::vector<Styled> out;
  for (size_t i = 0; i < s.size();) {
    if (rich && s[i] == '<') {
      size_t close = s.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = s.substr(i + 1, close - i - 1);
        // A tag that is unknown or has a bad value is not consumed: its '<' falls through to
        // decode and the whole tag shows as text.
        bool known = true;
        if (tag == "b") {
          ++boldDepth;
        } else if (tag == "/b") {
          // The floor is 1 when the component itself is bold, so a stray closing tag cannot make
          // it plain.
          boldDepth = std::max(boldDepth - 1, bold ? 1 : 0);
        } else if (tag.starts_with("color=")) {
          Color c;
          known = parseHexColor(tag.substr(6), c);
          // Multiplied by the base alpha, so coloured parts fade with the whole text, and not by
          // the enclosing tag's alpha, so nesting does not compound it.
          if (known) colors.push_back({c.r, c.g, c.b, c.a * base.a});
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.starts_with("size=")) {
          float v = 0;
          auto [end, ec] = std::from_chars(tag.data() + 5, tag.data() + tag.size(), v);
          known = ec == std::errc{} && end == tag.data() + tag.size() && v > 0;
          if (known) sizes.push_back(v);
        } else if (tag == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else {
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    char32_t c = decode(s, i);
    // Dropping '\r' makes "\r\n" a single line break. A tab becomes a plain space, so a line can
    // break at it too.
    if (c == '\r') continue;
    if (c == '\t') c = ' ';
    out.push_back({c, colors.back(), sizes.back(), boldDepth > 0});
  }
  return out;
}

eFontStyle styleOf(const Styled& s) {
  return s.bold ? eFontStyle::Bold : eFontStyle::Normal;
}

}  // namespace

// Wrapping and truncation are parameters, so the preferred sizes can override the component's
// settings. advance runs parallel to chars, and ranges to out.lines; the placement loop at the end
// relies on both.
TextLayout Text::layout(const Rect& rect, bool wrap, bool truncate) const {
  const FontAtlas& font = FontAtlas::Default();
  std::vector<Styled> chars = parse(m_Text, m_RichText, color(), float(m_FontSize), m_FontStyle == eFontStyle::Bold);

  // Advances, kerned against the previous character of the same face.
  std::vector<float> advance(chars.size(), 0.f);
  for (size_t i = 0; i < chars.size(); ++i) {
    float k = chars[i].size / FontAtlas::k_BakeSize;
    const GlyphInfo* g = font.Glyph(chars[i].c, styleOf(chars[i]));
    advance[i] = g ? g->advance * k : 0.f;
    if (i > 0 && chars[i - 1].bold == chars[i].bold && chars[i - 1].c != '\n')
      advance[i] += font.Kerning(chars[i - 1].c, chars[i].c, styleOf(chars[i])) * k;
  }

  // Lines as [begin, end) ranges of chars, the '\n' and the space a line broke at left out.
  struct Range {
    size_t begin, end;
  };
  std::vector<Range> ranges;
  size_t start = 0;
  float x = 0;
  // SIZE_MAX means no space seen yet on the current line.
  size_t lastSpace = SIZE_MAX;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i].c;
    if (c == '\n') {
      ranges.push_back({start, i});
      start = i + 1, x = 0, lastSpace = SIZE_MAX;
      continue;
    }
    // A space does not trigger a wrap itself, so spaces at a line's end may run past the edge.
    if (c == ' ') {
      lastSpace = i;
      x += advance[i];
      continue;
    }
    // Without i > start, a character wider than the rectangle would put an empty line before
    // itself. The small slack absorbs rounding when the text just fits.
    if (wrap && i > start && x + advance[i] > rect.width + 1e-3f) {
      // Breaks at the line's last space, or before this character if there is none. With a width
      // of 50 and 10 per character, "one two" overflows at i = 5: the line is {0, 3}, the next
      // starts at 4, and x restarts at 10 for the t already passed.
      size_t next = i;
      if (lastSpace != SIZE_MAX && lastSpace >= start) {
        ranges.push_back({start, lastSpace});
        next = lastSpace + 1;
      } else {
        ranges.push_back({start, i});
      }
      start = next, lastSpace = SIZE_MAX, x = 0;
      for (size_t k = start; k < i; ++k) x += advance[k];
    }
    x += advance[i];
  }
  // Pushed even when empty, so an empty text, or one ending in '\n', still has a last line with a
  // height.
  ranges.push_back({start, chars.size()});

  TextLayout out;
  float lineFactor = font.lineHeight() / FontAtlas::k_BakeSize * m_LineSpacing;
  float ascentFactor = font.ascent() / FontAtlas::k_BakeSize;
  for (const Range& r : ranges) {
    TextLine line;
    // An empty line is as tall as the size in force where it stands.
    float size = r.begin < chars.size() ? chars[r.begin].size : chars.empty() ? float(m_FontSize) : chars.back().size;
    float maxSize = r.begin < r.end ? 0.f : size;
    float width = 0, w = 0;
    for (size_t i = r.begin; i < r.end; ++i) {
      maxSize = std::max(maxSize, chars[i].size);
      line.characters.push_back(chars[i].c);
      w += advance[i];
      // Width stops at the last character that is not a space, so trailing spaces do not shift
      // centred or right-aligned lines.
      if (chars[i].c != ' ') width = w;
    }
    line.width = width;
    line.height = maxSize * lineFactor;
    line.baseline = maxSize * ascentFactor;  // below the line's top, fixed up once the block is placed
    out.size.x = std::max(out.size.x, width);
    out.lines.push_back(std::move(line));
  }
  if (truncate) {
    float total = 0;
    size_t keep = 0;
    // Keeps whole lines from the top down. If even the first is too tall, nothing is left.
    while (keep < out.lines.size() && total + out.lines[keep].height <= rect.height + 1e-3f)
      total += out.lines[keep++].height;
    out.lines.resize(keep);
    // Ranges must shrink with the lines, and the width is measured again because the widest line
    // may be gone.
    ranges.resize(keep);
    out.size.x = 0;
    for (const TextLine& l : out.lines) out.size.x = std::max(out.size.x, l.width);
  }
  for (const TextLine& l : out.lines) out.size.y += l.height;

  // Alignment values run row by row from the top, three columns to a row: 5 gives column 2 and row
  // 1, the right edge at middle height.
  int column = int(m_Alignment) % 3, row = int(m_Alignment) / 3;
  // The block's upper edge, with y up. For y = -50, height 100 and a block 40 high, the middle row
  // gives -50 + 70 = 20, so the block spans 20 to -20.
  float top = row == 0   ? rect.y + rect.height
              : row == 1 ? rect.y + (rect.height + out.size.y) * 0.5f
                         : rect.y + out.size.y;
  for (size_t li = 0; li < out.lines.size(); ++li) {
    TextLine& line = out.lines[li];
    line.left = column == 0   ? rect.x
                : column == 1 ? rect.x + (rect.width - line.width) * 0.5f
                              : rect.x + rect.width - line.width;
    line.baseline = top - line.baseline;
    top -= line.height;
    float pen = line.left;
    for (size_t i = ranges[li].begin; i < ranges[li].end; ++i) {
      const Styled& s = chars[i];
      const GlyphInfo* g = font.Glyph(s.c, styleOf(s));
      // A glyph without width draws no quad, but the pen still advances past it.
      if (g && g->x1 > g->x0) {
        float k = s.size / FontAtlas::k_BakeSize;
        // The kerning moves this glyph, not the next, so the pen stands before it here.
        float kern = advance[i] - g->advance * k;
        TextGlyph tg;
        tg.character = s.c;
        tg.quad = {pen + kern + g->x0 * k, line.baseline + g->y0 * k, (g->x1 - g->x0) * k, (g->y1 - g->y0) * k};
        tg.atlasUv = {g->u0, g->v0, g->u1 - g->u0, g->v1 - g->v0};
        tg.color = s.color;
        tg.scale = k;
        tg.bold = s.bold;
        tg.line = int(li);
        out.glyphs.push_back(tg);
      }
      pen += advance[i];
    }
  }
  return out;
}

TextLayout Text::Layout() const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  return layout(r, m_HorizontalOverflow == eHorizontalWrapMode::Wrap,
                m_VerticalOverflow == eVerticalWrapMode::Truncate);
}

// Without wrapping, the rectangle affects just the placement, so an empty one is enough to measure
// the widest line.
float Text::preferredWidth() const {
  return layout({}, false, false).size.x;
}

// Wraps at the current width, so the result changes with it. Truncation is off, to get the height
// the text needs and not the part that fits.
float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  return layout(r, m_HorizontalOverflow == eHorizontalWrapMode::Wrap, false).size.y;
}

void Text::PopulateMesh(std::vector<UIVertex>& out) const {
  if (m_Text.empty()) return;
  TextLayout l = Layout();
  // Atlas distance per bake pixel: 0.5 at the edge, falling by 0.5 / k_Spread per pixel outwards.
  constexpr float k_PerPixel = 0.5f / float(FontAtlas::k_Spread);
  for (const TextGlyph& g : l.glyphs) {
    float edge = 0.5f;
    Color outline = Color::clear();
    if (m_OutlineWidth > 0) {
      // Lowering the edge widens the shape. Dividing by the scale turns the width into bake
      // pixels: 2 at scale 0.5 is 4 of them, each worth k_PerPixel. The floor keeps the edge above
      // zero however wide the outline is.
      edge = std::max(0.5f - m_OutlineWidth / g.scale * k_PerPixel, 0.02f);
      outline = {m_OutlineColor.r, m_OutlineColor.g, m_OutlineColor.b, m_OutlineColor.a * color().a};
    }
    Vector2 lo = g.quad.min(), hi = g.quad.max();
    // Atlas rows run downwards: the quad's bottom samples the glyph's last row.
    UIVertex q[4] = {
        {lo, {g.atlasUv.x, g.atlasUv.y + g.atlasUv.height}, g.color, outline, edge},
        {{lo.x, hi.y}, {g.atlasUv.x, g.atlasUv.y}, g.color, outline, edge},
        {hi, {g.atlasUv.x + g.atlasUv.width, g.atlasUv.y}, g.color, outline, edge},
        {{hi.x, lo.y}, {g.atlasUv.x + g.atlasUv.width, g.atlasUv.y + g.atlasUv.height}, g.color, outline, edge}};
    // Two triangles sharing the diagonal from lo to hi, written as six full vertices.
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(q[i]);
  }
}

void Text::Reflect(Reflector& r) {
  Graphic::Reflect(r);
  r.Field("m_Text", m_Text);
  r.Field("m_FontSize", m_FontSize);
  r.Field("m_FontStyle", m_FontStyle);
  r.Field("m_Alignment", m_Alignment);
  r.Field("m_HorizontalOverflow", m_HorizontalOverflow);
  r.Field("m_VerticalOverflow", m_VerticalOverflow);
  r.Field("m_LineSpacing", m_LineSpacing);
  r.Field("m_RichText", m_RichText);
  r.Field("m_OutlineColor", m_OutlineColor);
  r.Field("m_OutlineWidth", m_OutlineWidth);
}

}  // namespace engine::canvas

ENGINE_REGISTER_COMPONENT(engine::canvas::Text);
