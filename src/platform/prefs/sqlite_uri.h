#pragma once
// The SQLite URI of a file, for sqlite3_open_v2 with SQLITE_OPEN_URI, so that query parameters (mode=ro,
// immutable=1, ...) can follow the name. Shared by the stores that keep SQLite files: the preference store and the
// measurement outbox.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace engine::prefs {

// An absolute file: URI; every byte outside the plain set is escaped, so '?', '#' and '%' in a path stay a path.
inline std::string SqliteUri(const std::filesystem::path& i_File, const char* i_Parameters) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(i_File).string()) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      uri += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri + "?" + i_Parameters;
}

}  // namespace engine::prefs
