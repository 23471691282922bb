/*
 * Turns stored preferences into JSON lines and empties the store on request. The dump reads the
 * file through PrefsStore::Read and formats one entry at a time, while clearing takes the folder
 * lock, opens a writable store, deletes through it, closes it and reads the file back to learn the
 * outcome. Both return a process exit status and send errors to stderr, so stdout carries just the
 * rows or the result.
 */
#include "app/prefs_tool.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/utf8.h"
#include "platform/prefs/folder_lock.h"

namespace app {

namespace {

// The bytes are taken as unsigned char so that those above 0x7f index the table correctly: 0xC3
// gives digits 12 and 3, "c3".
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
  // The invalid text stays in the object as it is; its bad bytes are replaced only when the line
  // is dumped, so the hex field is what keeps the exact bytes.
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
  // Looks at the link itself, not its target, so a dangling link goes on to Read instead of
  // passing for an empty store.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return 0;  // nothing stored yet
  engine::prefs::PrefsStore::Contents contents = engine::prefs::PrefsStore::Read(file);
  for (const auto& e : contents.entries) std::printf("%s\n", FormatPrefsLine(e).c_str());
  if (contents.error.empty()) return 0;
  // Puts the rows out ahead of the error line when both streams go to one place.
  std::fflush(stdout);
  std::fprintf(stderr, "crowdsumo: %s\n", contents.error.c_str());
  return 1;
}

int ClearPrefs(const std::string& dataDir, bool i_Confirmed) {
  std::filesystem::path file = std::filesystem::path(dataDir) / "prefs.sqlite3";
  if (!i_Confirmed) {
    std::fprintf(stderr, "crowdsumo: refusing to clear the preferences in %s without --yes\n", dataDir.c_str());
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    std::printf("no preferences stored in %s\n", dataDir.c_str());
    return 0;
  }
  std::string error;
  // Held until the function returns, so it also covers the read that checks the result.
  auto lock = engine::prefs::FolderLock::Acquire(dataDir, error);
  if (!lock) {
    std::fprintf(stderr, "crowdsumo: cannot clear the preferences: %s\n", error.c_str());
    return 1;
  }
  auto store = engine::prefs::PrefsStore::Open(file);
  // A store that fell back to memory would clear nothing on disk and say it had.
  if (store->Path().empty()) {
    std::fprintf(stderr, "crowdsumo: cannot clear the preferences: %s cannot be written\n", file.c_str());
    return 1;
  }
  // Counted before the deletion, for the closing message.
  const std::size_t count = store->Entries().size();
  store->DeleteAll();
  // Closes the store, so that the read below sees the file and not an open store's state.
  store.reset();
  // A save can fail (a full disk) with only a line on stderr: what the file holds now is the answer.
  engine::prefs::PrefsStore::Contents left = engine::prefs::PrefsStore::Read(file);
  if (!left.entries.empty() || !left.error.empty()) {
    std::fprintf(stderr, "crowdsumo: the preferences in %s were not cleared: %s\n", dataDir.c_str(),
                 left.error.empty() ? (std::to_string(left.entries.size()) + " remain").c_str() : left.error.c_str());
    return 1;
  }
  std::printf("cleared %zu preference%s in %s\n", count, count == 1 ? "" : "s", dataDir.c_str());
  return 0;
}

}  // namespace app
