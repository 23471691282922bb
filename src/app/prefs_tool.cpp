#include "app/prefs_tool.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t at) { return at < text.size() ? uint8_t(text[at]) : uint8_t(0); };
    const uint8_t lead = byte(i);
    size_t length;
    uint32_t cp;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string hex(std::string_view bytes) {
  static const char k_Digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += k_Digits[c >> 4];
    out += k_Digits[c & 15];
  }
  return out;
}

void putText(nlohmann::json& line, const char* field, const std::string& text) {
  line[field] = text;
  if (!validUtf8(text)) line[std::string(field) + "_hex"] = hex(text);
}

}  // namespace

std::string FormatPrefsLine(const engine::prefs::Entry& e) {
  nlohmann::json line = nlohmann::json::object();
  putText(line, "key", e.key);
  switch (e.type) {
    case engine::prefs::ValueType::Int:
      line["type"] = "int";
      line["value"] = e.intValue;
      break;
    case engine::prefs::ValueType::Float:
      line["type"] = "float";
      if (std::isfinite(e.floatValue)) {
        line["value"] = e.floatValue;
      } else {
        line["value"] = std::isnan(e.floatValue) ? "nan" : e.floatValue > 0 ? "inf" : "-inf";
      }
      break;
    case engine::prefs::ValueType::String:
      line["type"] = "string";
      putText(line, "value", e.stringValue);
      break;
  }
  // Replacing never throws, where the default handler would on the first invalid byte.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int DumpPrefs(const std::string& dataDir) {
  std::filesystem::path file = std::filesystem::path(dataDir) / "prefs.sqlite3";
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return 0;  // nothing stored yet
  engine::prefs::PrefsStore::Contents contents = engine::prefs::PrefsStore::Read(file);
  for (const auto& e : contents.entries) std::printf("%s\n", FormatPrefsLine(e).c_str());
  if (contents.error.empty()) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "crowdsumo: %s\n", contents.error.c_str());
  return 1;
}

}  // namespace app
