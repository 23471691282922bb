#include "platform/engine/assets.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/engine/internal/json_reflect.h"
#include "platform/engine/runtime.h"
#include "platform/engine/utf8.h"
#include "platform/engine/template.h"

namespace engine {

using nlohmann::json;

namespace internal {
void ValidateTemplate(const Template& t);
}

namespace {
// Printable UTF-8 stays as it is; control characters (C0, DEL, C1) and bytes of no valid sequence (stray
// continuations, overlong forms, surrogates, beyond U+10FFFF, cut short) become \xNN, one per byte.
std::string escapeForLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        escape(c);
      } else {
        out += char(c);
      }
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = utf8::SequenceAt(text, i, &cp);
    if (len == 0 || (cp >= 0x80 && cp <= 0x9F)) {
      escape(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string joinMessage(const std::string& file, const std::string& object, const std::string& field,
                        const std::string& message) {
  std::string out = file;
  if (!object.empty()) out += ": " + object;
  if (!field.empty()) out += ": " + field;
  return escapeForLine(out + ": " + message);
}

// Far deeper than any file of the game (15), far shallower than what the recursive walks over a document (copies,
// the template parser) take on the stack.
constexpr int k_MaxNesting = 128;
}  // namespace

LoadError::LoadError(std::string file, std::string objectPath, std::string field, const std::string& message)
    : std::runtime_error(joinMessage(file, objectPath, field, message)),
      m_File(std::move(file)),
      m_ObjectPath(std::move(objectPath)),
      m_Field(std::move(field)) {}

void Reflector::Fail(std::string_view name, const std::string& message) const {
  throw LoadError("", "", std::string(name), message);
}

struct AssetStore {
  AssetStore() = default;
  explicit AssetStore(const RuntimeOptions& options) {
    if (!options.assetRoot.empty()) root = options.assetRoot;
  }
  std::filesystem::path root = CROWDSUMO_ASSETS_DIR;
  std::map<std::string, TemplateRef> templates;
  std::set<std::string> parsing;
  std::map<std::string, std::unique_ptr<Asset>> assets;
  // Path as written to its cache key: normalising a path costs more than the lookup it leads to, and every
  // instantiated animator looks its controller up.
  std::unordered_map<std::string, std::string> keys;
  // Reference as written to what is wrong with it ("" when nothing): checked once, the files do not move.
  std::unordered_map<std::string, std::string> references;

  static void setPath(Asset& a, std::string p) { a.m_AssetPath = std::move(p); }
};

namespace {
AssetStore& store() { return Runtime::Shared<AssetStore>(); }

const std::string& key(const std::string& path) {
  auto& keys = store().keys;
  auto it = keys.find(path);
  if (it == keys.end()) it = keys.emplace(path, Assets::Resolve(path).lexically_normal().string()).first;
  return it->second;
}

// nlohmann's texts start with their own error id; the part after it says where and what.
std::string withoutId(const std::string& what) {
  size_t p = what.find("] ");
  return p == std::string::npos ? what : what.substr(p + 2);
}

json readJson(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file, "", "", "cannot open the file");
  struct TooDeep {};
  // Checked as the parser goes, so that nothing ever holds, copies or walks a document deeper than the limit.
  auto limitDepth = [](int depth, json::parse_event_t event, json&) {
    if (depth >= k_MaxNesting &&
        (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start))
      throw TooDeep{};
    return true;
  };
  try {
    return json::parse(in, limitDepth, true, /*ignore_comments=*/true);
  } catch (const TooDeep&) {
    throw LoadError(file, "", "", "arrays and objects nested more than " + std::to_string(k_MaxNesting) + " deep");
  } catch (const json::exception& e) {
    // Syntax, and numbers out of a double's range (out_of_range).
    throw LoadError(file, "", "", "malformed JSON: " + withoutId(e.what()));
  }
}

// A JSON error raised while reading a parsed document (a value of a type the reader did not test) is still an
// error of that file.
template <class F>
auto inFile(const std::string& file, F&& f) {
  try {
    return f();
  } catch (const json::exception& e) {
    throw LoadError(file, "", "", withoutId(e.what()));
  }
}
}  // namespace

namespace Assets {

void SetRoot(const std::filesystem::path& root) {
  store().root = root;
  store().keys.clear();
  store().references.clear();
}
const std::filesystem::path& Root() { return store().root; }

std::filesystem::path Resolve(const std::string& path) {
  std::filesystem::path p(path);
  return p.is_absolute() ? p : store().root / p;
}

std::string CheckReference(const std::string& reference, const std::string& kind) {
  auto& checked = store().references;
  if (auto it = checked.find(reference); it != checked.end()) return it->second;
  const std::string quoted = "\"" + reference + "\"";
  const std::filesystem::path p(reference);
  std::string problem;
  std::error_code ec;
  if (reference.empty()) {
    problem = "an empty " + kind + " path";
  } else if (p.has_root_path()) {
    problem = "the " + kind + " path " + quoted + " is absolute: paths are relative to the assets folder";
  } else if (const auto normal = p.lexically_normal(); !normal.empty() && *normal.begin() == "..") {
    problem = "the " + kind + " path " + quoted + " leads out of the assets folder";
  } else if (const auto file = store().root / p; !std::filesystem::is_regular_file(file, ec)) {
    problem = "no " + kind + " file " + quoted;
  } else {
    // Links are followed: the file itself must lie inside the folder.
    std::error_code rootError, fileError;
    const auto root = std::filesystem::weakly_canonical(store().root, rootError);
    const auto target = std::filesystem::canonical(file, fileError);
    const auto inside = target.lexically_relative(root);
    if (rootError || fileError || inside.empty() || *inside.begin() == "..")
      problem = "the " + kind + " path " + quoted + " leads out of the assets folder through a link";
  }
  checked.emplace(reference, problem);
  return problem;
}

Asset* LoadReferenced(Reflector& r, std::string_view field, const std::string& reference, const std::string& kind) {
  if (std::string problem = CheckReference(reference, kind); !problem.empty()) r.Fail(field, problem);
  return LoadAsset(reference);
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
    t = inFile(k, [&] { return ParseTemplate(data, k); });
  } catch (...) {
    s.parsing.erase(k);
    throw;
  }
  s.parsing.erase(k);
  // Cached before the check so that a template may refer to itself (a spawner of its own kind).
  s.templates[k] = t;
  try {
    inFile(k, [&] { internal::ValidateTemplate(*t); });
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
  if (type == data.end()) throw LoadError(k, "", "type", "the asset has no \"type\"");
  if (!type->is_string()) throw LoadError(k, "", "type", "expected the name of an asset type");
  const TypeEntry* te = TypeRegistry::FindByName(type->get<std::string>());
  if (!te || !te->isAsset) throw LoadError(k, "", "type", "unknown asset type \"" + type->get<std::string>() + "\"");
  std::unique_ptr<Asset> asset = te->makeAsset();
  AssetStore::setPath(*asset, k);
  inFile(k, [&] {
    internal::JsonReader reader(data, {k, te->shortName, ""}, nullptr, {"type"});
    asset->Reflect(reader);
    reader.Finish();
  });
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
    auto t = data.is_object() ? data.find("type") : data.end();
    if (t != data.end() && t->is_string() && t->get<std::string>() == te->shortName) out.push_back(LoadAsset(k));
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
  store().references.clear();
}

}  // namespace Assets
}  // namespace engine
