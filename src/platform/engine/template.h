#pragma once
// Templates: object trees as data. A template file is one object:
//
//   { "name": "Level", "tag": "Untagged", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (Euler degrees, or [x, y, z, w]), "scale": [1, 1, 1],
//     "components": [ { "type": "LevelSpawner", "enabled": true, "m_Template": "templates/Arena.json" } ],
//     "children": [ { "name": "Child", ... }, { "template": "templates/Giant.json", "name": "Giant" } ] }
//
// A child with "template" nests another template (its name, tag, active flag and transform may be overridden and
// "children" appended). A reference field (Ref<T>) holds a path relative to the object of its component:
// "." the object itself, ".." its parent, "Child/Grand" below it, "/" and "/A/B" from the root of the template the
// field is written in. The component is the first of the field's type on that object.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/type_registry.h"

namespace engine {

class GameObject;
class Transform;

struct TemplateNode {
  struct ComponentEntry {
    const TypeEntry* type = nullptr;
    bool enabled = true;
    nlohmann::json fields;  // the entry minus "type" and "enabled"
  };
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
  std::vector<ComponentEntry> components;
  std::vector<TemplateNode> children;
  bool scopeRoot = false;  // root of a template: "/" in references starts here
  std::string file;        // where the node was written, for errors
  std::string path;        // its object path in that file
};

class Template {
 public:
  Template(std::string path, TemplateNode root) : m_Path(std::move(path)), m_Root(std::move(root)) {}
  const std::string& Path() const { return m_Path; }
  const TemplateNode& Root() const { return m_Root; }
  // Number of objects one instance creates.
  size_t ObjectCount() const;

 private:
  std::string m_Path;
  TemplateNode m_Root;
};

// Parses a template from JSON (file names the source in errors). Nested templates load through Assets.
TemplateRef ParseTemplate(const nlohmann::json& data, const std::string& file);

// Builds the tree under parent (the scene root when null), then wakes what is active.
GameObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);
// As above, placed at a world position and rotation.
GameObject* Instantiate(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

// Unloads the scene (objects not marked to survive) and instantiates the scene template at the root.
GameObject* LoadScene(const std::string& path);

}  // namespace engine
