#include "app/prefs_tool.h"

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/prefs/prefs_store.h"

namespace app {

int DumpPrefs(const std::string& dataDir) {
  std::filesystem::path file = std::filesystem::path(dataDir) / "prefs.sqlite3";
  if (!std::filesystem::exists(file)) return 0;  // nothing stored yet; do not create a store just to read it
  auto store = engine::prefs::PrefsStore::Open(file);
  for (const auto& e : store->Entries()) {
    nlohmann::json line = {{"key", e.key}};
    switch (e.type) {
      case engine::prefs::ValueType::Int:
        line["type"] = "int";
        line["value"] = e.intValue;
        break;
      case engine::prefs::ValueType::Float:
        line["type"] = "float";
        line["value"] = e.floatValue;
        break;
      case engine::prefs::ValueType::String:
        line["type"] = "string";
        line["value"] = e.stringValue;
        break;
    }
    std::printf("%s\n", line.dump().c_str());
  }
  return 0;
}

}  // namespace app
