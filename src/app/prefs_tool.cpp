#include "app/prefs_tool.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/utf8.h"

namespace app {

namespace {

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
  if (!engine::utf8::Valid(text)) line[std::string(field) + "_hex"] = hex(text);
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
