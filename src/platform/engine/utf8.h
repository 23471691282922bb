#pragma once
// Strict UTF-8, as the data files and stored texts are checked against: no overlong forms, no surrogates, nothing
// past U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::utf8 {

// The length of the valid sequence starting at `at` (1 to 4), or 0 when the bytes there are not one; `codePoint`,
// when given, receives what it encodes.
inline size_t SequenceAt(std::string_view text, size_t at, uint32_t* codePoint = nullptr) {
  const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const uint8_t lead = byte(at);
  size_t length;
  uint32_t cp;
  if (lead < 0x80) {
    length = 1, cp = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(at + k) & 0x3F);
  }
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  if (codePoint) *codePoint = cp;
  return length;
}

inline bool Valid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace engine::utf8
