#pragma once
// The game's data: JSON files under the assets folder (--assets). Templates (object trees), the scene (a template)
// and tuning assets are loaded from here and cached, by the runtime that keeps its own services or else for the
// process (see RuntimeOptions).
//
// Any malformed file raises LoadError naming the file, the object path and the field; the program reports it in
// one line and exits with status 2. Game logic itself never sees these errors: data is checked when it loads.
// References written in the data (a nested template, a template field, a controller, a clip) name files inside the
// assets folder: relative to it, never leaving it, links included.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/type_registry.h"

namespace engine {

// Its text is one printable line: bytes that are not printable UTF-8 (a control character, a broken sequence) read
// as \xNN.
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string objectPath, std::string field, const std::string& message);
  const std::string& file() const { return m_File; }
  const std::string& objectPath() const { return m_ObjectPath; }
  const std::string& field() const { return m_Field; }

 private:
  std::string m_File, m_ObjectPath, m_Field;
};

// Base of tuning assets: records of tuning values loaded from a JSON file {"type": "<Class>", ...fields}.
class Asset : public Object {
 public:
  virtual void Reflect(Reflector& r) {}
  const std::string& assetPath() const { return m_AssetPath; }

 private:
  friend struct AssetStore;
  std::string m_AssetPath;
};

namespace Assets {
void SetRoot(const std::filesystem::path& root);
const std::filesystem::path& Root();
// Path relative to the root, or absolute.
std::filesystem::path Resolve(const std::string& path);
// What is wrong with a reference written in the data to a file of the given kind ("template"): empty when it names
// a file inside the root, else the reason (no such file, an absolute path, a path or link leading out of the root).
std::string CheckReference(const std::string& reference, const std::string& kind);
// The asset that a field being read names: a reference that CheckReference rejects is an error of that field (the
// file, object and field being read), not of the file it names.
Asset* LoadReferenced(Reflector& r, std::string_view field, const std::string& reference, const std::string& kind);

// Loaded and checked once, then shared.
TemplateRef LoadTemplate(const std::string& path);
Asset* LoadAsset(const std::string& path);
// Every tuning asset of the class registered under type that the config folder holds, in file-name order.
std::vector<Asset*> LoadAllOfType(std::type_index type);
template <class T>
std::vector<T*> LoadAll() {
  std::vector<T*> out;
  for (Asset* a : LoadAllOfType(std::type_index(typeid(T))))
    if (T* t = dynamic_cast<T*>(a)) out.push_back(t);
  return out;
}
// Assets already loaded of class T (no file access).
std::vector<Asset*> LoadedOfType(std::type_index type);
// Forgets every cached template and asset (tests). Assets are destroyed; Refs to them read empty.
void ClearCache();
}  // namespace Assets

}  // namespace engine
