#include "platform/engine/assets.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/engine/internal/json_reflect.h"
#include "platform/engine/template.h"

namespace engine {

using nlohmann::json;

namespace internal {
void ValidateTemplate(const Template& t);
}

namespace {
std::string joinMessage(const std::string& file, const std::string& object, const std::string& field,
                        const std::string& message) {
  std::string out = file;
  if (!object.empty()) out += ": " + object;
  if (!field.empty()) out += ": " + field;
  return out + ": " + message;
}
}  // namespace

LoadError::LoadError(std::string file, std::string objectPath, std::string field, const std::string& message)
    : std::runtime_error(joinMessage(file, objectPath, field, message)),
      m_File(std::move(file)),
      m_ObjectPath(std::move(objectPath)),
      m_Field(std::move(field)) {}

struct AssetStore {
  std::filesystem::path root = CROWDSUMO_ASSETS_DIR;
  std::map<std::string, TemplateRef> templates;
  std::set<std::string> parsing;
  std::map<std::string, std::unique_ptr<Asset>> assets;
  // Path as written to its cache key: normalising a path costs more than the lookup it leads to, and every
  // instantiated animator looks its controller up.
  std::unordered_map<std::string, std::string> keys;

  static void setPath(Asset& a, std::string p) { a.m_AssetPath = std::move(p); }
};

namespace {
AssetStore& store() {
  static AssetStore s;
  return s;
}

const std::string& key(const std::string& path) {
  auto& keys = store().keys;
  auto it = keys.find(path);
  if (it == keys.end()) it = keys.emplace(path, Assets::Resolve(path).lexically_normal().string()).first;
  return it->second;
}

json readJson(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file, "", "", "cannot open the file");
  try {
    return json::parse(in, nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // nlohmann's text starts with its own error id; keep the part that says where and what.
    std::string what = e.what();
    size_t p = what.find("] ");
    throw LoadError(file, "", "", "malformed JSON: " + (p == std::string::npos ? what : what.substr(p + 2)));
  }
}
}  // namespace

namespace Assets {

void SetRoot(const std::filesystem::path& root) {
  store().root = root;
  store().keys.clear();
}
const std::filesystem::path& Root() { return store().root; }

std::filesystem::path Resolve(const std::string& path) {
  std::filesystem::path p(path);
  return p.is_absolute() ? p : store().root / p;
}

TemplateRef LoadTemplate(const std::string& path) {
  AssetStore& s = store();
  const std::string k = key(path);
  if (auto it = s.templates.find(k); it != s.templates.end()) return it->second;
  if (s.parsing.count(k)) throw LoadError(k, "", "", "the template includes itself");
  s.parsing.insert(k);
  TemplateRef t;
  try {
    json data = readJson(k);
    t = ParseTemplate(data, k);
  } catch (...) {
    s.parsing.erase(k);
    throw;
  }
  s.parsing.erase(k);
  // Cached before the check so that a template may refer to itself (a spawner of its own kind).
  s.templates[k] = t;
  try {
    internal::ValidateTemplate(*t);
  } catch (...) {
    s.templates.erase(k);
    throw;
  }
  return t;
}

Asset* LoadAsset(const std::string& path) {
  AssetStore& s = store();
  const std::string k = key(path);
  if (auto it = s.assets.find(k); it != s.assets.end()) return it->second.get();
  json data = readJson(k);
  if (!data.is_object()) throw LoadError(k, "", "", "expected an object");
  auto type = data.find("type");
  if (type == data.end() || !type->is_string()) throw LoadError(k, "", "type", "the asset has no \"type\"");
  const TypeEntry* te = TypeRegistry::FindByName(type->get<std::string>());
  if (!te || !te->isAsset) throw LoadError(k, "", "type", "unknown asset type \"" + type->get<std::string>() + "\"");
  std::unique_ptr<Asset> asset = te->makeAsset();
  AssetStore::setPath(*asset, k);
  internal::JsonReader reader(data, {k, te->shortName, ""}, nullptr, {"type"});
  asset->Reflect(reader);
  reader.Finish();
  Asset* raw = asset.get();
  s.assets[k] = std::move(asset);
  return raw;
}

std::vector<Asset*> LoadAllOfType(std::type_index type) {
  std::vector<Asset*> out;
  const TypeEntry* te = TypeRegistry::Find(type);
  if (!te) return out;
  std::filesystem::path dir = store().root / "config";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::string k = f.lexically_normal().string();
    if (auto it = store().assets.find(k); it != store().assets.end()) {
      const Asset& a = *it->second;
      if (std::type_index(typeid(a)) == type) out.push_back(it->second.get());
      continue;
    }
    json data = readJson(k);
    if (data.is_object() && data.value("type", "") == te->shortName) out.push_back(LoadAsset(k));
  }
  return out;
}

std::vector<Asset*> LoadedOfType(std::type_index type) {
  std::vector<Asset*> out;
  for (auto& [_, a] : store().assets) {
    const Asset& asset = *a;
    if (std::type_index(typeid(asset)) == type) out.push_back(a.get());
  }
  return out;
}

void ClearCache() {
  store().templates.clear();
  store().assets.clear();
}

}  // namespace Assets
}  // namespace engine
