/*
 * Turns a JSON object tree into a tree of TemplateNodes, and that into live GameObjects.
 * ParseTemplate checks the structure and copies nested templates in, so a parsed template holds
 * its whole tree; component fields stay JSON until an instance is built and Reflect reads them.
 * Building keeps a fixed order: objects and components, then references, then the wake, since a
 * reference may name an object built after its owner. ValidateTemplate runs the same build without
 * the wake, so bad fields and references show up there too.
 */
#include "platform/engine/template.h"

#include <algorithm>
#include <optional>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/json_reflect.h"
#include "platform/engine/runtime.h"

namespace engine {

using nlohmann::json;

namespace {

// The full set of keys a node may carry; parseNode rejects others. A new key has to be added here
// as well as read below.
const char* const k_NodeKeys[] = {"name", "tag", "active", "position", "rotation", "scale",
                                  "components", "children", "template"};

std::string jsonType(const json& j) {
  if (j.is_string()) return "a string";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return "null";
}

// Node-level values (name, transform) go through the same reader as component fields, so they report errors alike.
void readNodeValues(const json& j, TemplateNode& node, const std::string& file, const std::string& path) {
  // The listed keys are the structural ones, which parseNode handles itself. The node may already
  // hold a nested template's values, and the fields read here override them.
  internal::JsonReader r(j, {file, path, ""}, nullptr, {"components", "children", "template"});
  r.Field("name", node.name);
  r.Field("tag", node.tag);
  r.Field("active", node.active);
  r.Field("position", node.position, Limit::Coordinate);
  r.Field("rotation", node.rotation);
  r.Field("scale", node.scale, Limit::Scale);
  r.Finish();
}

// Objects below objects, nested templates included: the object tree is walked recursively. A file alone stays
// within it (its JSON nesting is limited); a chain of templates nesting one another need not.
constexpr int k_MaxObjectDepth = 64;

// Counts levels, not edges: a node without children gives 1, a node with one child gives 2.
int treeDepth(const TemplateNode& n) {
  int d = 0;
  for (const auto& c : n.children) d = std::max(d, treeDepth(c));
  return d + 1;
}

// Parses one node and its subtree. An empty parentPath marks the root of the file, index only
// serves to name a nameless child in errors, and depth is the number of ancestors within this
// file.
TemplateNode parseNode(const json& j, const std::string& file, const std::string& parentPath, int index, int depth) {
  // Until the name is known, errors point by position: the second child of "Level" is "Level/[1]",
  // and becomes "Level/Door" once a string name is found.
  std::string where = parentPath.empty() ? "(root)" : parentPath + "/[" + std::to_string(index) + "]";
  if (!j.is_object()) throw LoadError(file, where, "", "expected an object, got " + jsonType(j));
  if (auto n = j.find("name"); n != j.end() && n->is_string())
    where = parentPath.empty() ? n->get<std::string>() : parentPath + "/" + n->get<std::string>();
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(std::begin(k_NodeKeys), std::end(k_NodeKeys), it.key()) == std::end(k_NodeKeys))
      throw LoadError(file, where, it.key(), "unknown key");
  }
  TemplateNode node;
  if (auto t = j.find("template"); t != j.end()) {
    if (!t->is_string()) throw LoadError(file, where, "template", "expected a template path");
    if (std::string problem = Assets::CheckReference(t->get<std::string>(), "template"); !problem.empty())
      throw LoadError(file, where, "template", problem);
    TemplateRef nested = Assets::LoadTemplate(t->get<std::string>());
    // depth counts the objects above this one and treeDepth the levels from here down, so the sum
    // is the total height: 60 ancestors with a nested tree of 4 levels just pass, 5 levels throw.
    if (depth + treeDepth(nested->Root()) > k_MaxObjectDepth)
      throw LoadError(file, where, "template",
                      "objects nested more than " + std::to_string(k_MaxObjectDepth) + " deep");
    // A copy, so that the overrides and appended entries below change this node only and leave the
    // nested template as it was loaded.
    node = nested->Root();
  } else {
    node.name = "GameObject";
  }
  readNodeValues(j, node, file, where);
  node.scopeRoot = true;  // every parsed node that starts a file or a nesting is a reference scope; cleared below
  node.file = file;
  // Taken after the values are read, because the name may come from the nested template or the
  // default rather than from this JSON.
  node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;

  // On a node with "template" these entries are appended to the components copied from the nested
  // root; they do not replace them.
  if (auto c = j.find("components"); c != j.end()) {
    if (!c->is_array()) throw LoadError(file, node.path, "components", "expected an array");
    for (const json& entry : *c) {
      if (!entry.is_object()) throw LoadError(file, node.path, "components", "expected an object per component");
      auto type = entry.find("type");
      if (type == entry.end() || !type->is_string())
        throw LoadError(file, node.path, "components", "a component has no \"type\"");
      const TypeEntry* te = TypeRegistry::FindByName(type->get<std::string>());
      // Assets share the registry with components but have no makeComponent, so they are refused
      // here like unknown names.
      if (!te || te->isAsset)
        throw LoadError(file, node.path, "", "unknown component type \"" + type->get<std::string>() + "\"");
      TemplateNode::ComponentEntry ce;
      ce.type = te;
      ce.fields = entry;
      // What remains after removing "type" and "enabled" is exactly what the component's own
      // Reflect gets to read.
      ce.fields.erase("type");
      if (auto en = entry.find("enabled"); en != entry.end()) {
        if (!en->is_boolean()) throw LoadError(file, node.path, te->shortName + ".enabled", "expected true or false");
        ce.enabled = en->get<bool>();
        ce.fields.erase("enabled");
      }
      node.components.push_back(std::move(ce));
    }
  }
  if (auto ch = j.find("children"); ch != j.end()) {
    if (!ch->is_array()) throw LoadError(file, node.path, "children", "expected an array");
    int i = 0;
    for (const json& child : *ch) {
      TemplateNode c = parseNode(child, file, node.path, i++, depth + 1);
      // A plain child belongs to the scope of its parent. A child that nests a template stays a
      // scope root, so "/" inside it starts at that child.
      if (!child.contains("template")) c.scopeRoot = false;
      node.children.push_back(std::move(c));
    }
  }
  return node;
}

size_t countNodes(const TemplateNode& n) {
  size_t c = 1;
  for (const auto& ch : n.children) c += countNodes(ch);
  return c;
}

}  // namespace

size_t Template::ObjectCount() const { return countNodes(m_Root); }

TemplateRef ParseTemplate(const json& data, const std::string& file) {
  TemplateNode root = parseNode(data, file, "", 0, 0);
  root.scopeRoot = true;
  return std::make_shared<Template>(file, std::move(root));
}

// Builds object trees from templates: objects and components first with no hooks, then references, then the wake.
class TemplateInstantiator {
 public:
  // Builds one instance and returns its root, or throws with nothing left behind. Without wake the
  // whole tree stays inactive and no hooks are started from here. position and rotation are world
  // values; null keeps the template's own.
  static GameObject* Build(const Template& t, Transform* parent, bool wake, const Vector3* position = nullptr,
                           const Quaternion* rotation = nullptr) {
    TemplateInstantiator b;
    GameObject* root = nullptr;
    try {
      root = b.buildNode(t.Root(), parent, nullptr);
      b.resolve();
    } catch (...) {
      // Uses m_Root, not root: when buildNode throws, root is still null, while m_Root was set
      // with the first object and reaches everything attached so far.
      if (b.m_Root) Runtime::Current().destroyNow(b.m_Root);
      throw;
    }
    // Cleared only once every reference is resolved. While the flag is set, Transform::SetParent
    // does not wake or put to sleep the object.
    for (GameObject* go : b.m_Built) go->m_UnderConstruction = false;
    // Placed before the wake so that Awake and OnEnable already see the final pose.
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
    // Under an inactive parent the tree stays asleep, as buildNode left it.
    if (wake && (!parent || parent->gameObject().activeInHierarchy())) Runtime::Current().activateTree(root);
    return root;
  }

 private:
  // A reference read as a path but not yet looked up, with the object it starts from, the scope
  // root for "/" and the source location for errors.
  struct Pending {
    GameObject* owner;
    GameObject* scope;
    internal::PendingRef ref;
    internal::SourceLocation where;
  };

  // Creates the object before its children, so each child has a parent transform to attach to.
  // References are only collected here.
  GameObject* buildNode(const TemplateNode& n, Transform* parent, GameObject* scope) {
    GameObject* go = GameObject::createInternal(n.name, parent, true);
    if (!m_Root) m_Root = go;
    m_Built.push_back(go);
    // The scope is handed down until a nested template's root replaces it with itself.
    if (n.scopeRoot || !scope) scope = go;
    go->m_Tag = n.tag;
    go->m_ActiveSelf = n.active;
    // Stays false whatever the template says; only the wake at the end of Build makes objects
    // active in the hierarchy.
    go->m_ActiveInHierarchy = false;
    Transform& tr = *go->m_Transform;
    tr.SetLocalPosition(n.position);
    tr.SetLocalRotation(n.rotation);
    tr.SetLocalScale(n.scale);
    for (const auto& ce : n.components) {
      std::unique_ptr<Component> c = ce.type->makeComponent();
      // Ownership moves to the object in addComponent, so the plain pointer is kept for Reflect.
      Component* raw = c.get();
      raw->m_Enabled = ce.enabled;
      go->addComponent(std::move(c), ce.type->executionOrder);
      std::vector<internal::PendingRef> refs;
      internal::SourceLocation where{n.file, n.path, ce.type->shortName};
      internal::JsonReader reader(ce.fields, where, &refs);
      raw->Reflect(reader);
      reader.Finish();
      for (auto& r : refs) m_Pending.push_back(Pending{go, scope, std::move(r), where});
    }
    for (const auto& child : n.children) buildNode(child, go->m_Transform, scope);
    return go;
  }

  // Follows a reference path and returns null when a step fails. From "Level/A", ".." gives Level,
  // "../B" its child B, and "/B" the same from the scope root. An empty path gives the owner and
  // "/" the scope itself.
  static GameObject* walk(GameObject* owner, GameObject* scope, std::string_view path) {
    GameObject* cur = owner;
    if (!path.empty() && path.front() == '/') {
      cur = scope;
      path.remove_prefix(1);
    }
    while (!path.empty() && cur) {
      size_t slash = path.find('/');
      std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      // Empty parts are skipped, so "A//B" and "A/B/" lead to the same object as "A/B".
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // Never above the template's own root: references stay inside what was instantiated.
        cur = cur == scope || !cur->m_Transform->parent() ? nullptr : &cur->m_Transform->parent()->gameObject();
        continue;
      }
      Transform* next = cur->m_Transform->Find(part);
      cur = next ? &next->gameObject() : nullptr;
    }
    return cur;
  }

  // Runs after the whole tree exists, so references may point forwards, backwards or at each
  // other. The first one that fails throws, and Build then removes the tree.
  void resolve() {
    for (Pending& p : m_Pending) {
      GameObject* target = walk(p.owner, p.scope, p.ref.path);
      std::string field = p.where.component + "." + p.ref.field;
      if (!target) throw LoadError(p.where.file, p.where.objectPath, field, "no object at \"" + p.ref.path + "\"");
      // A GameObject field takes the object itself; other fields take the first component their
      // slot accepts.
      if (p.ref.slot.wantsGameObject) {
        p.ref.slot.assign(target);
        continue;
      }
      Component* found = nullptr;
      for (const auto& c : target->m_Components)
        if (p.ref.slot.accepts(c.get())) {
          found = c.get();
          break;
        }
      if (!found)
        throw LoadError(p.where.file, p.where.objectPath, field,
                        "object \"" + p.ref.path + "\" has no component of the field's type");
      p.ref.slot.assign(found);
    }
  }

  GameObject* m_Root = nullptr;
  std::vector<GameObject*> m_Built;
  std::vector<Pending> m_Pending;
};

namespace internal {
// Builds the template with no hooks and takes it down again: every field, type and reference is checked once,
// when the file loads, instead of whenever a level first spawns it.
void ValidateTemplate(const Template& t) {
  // A runtime is needed to create objects, so one is made when none is current. Declared before
  // the build, it outlives the tree destroyed below.
  std::optional<Runtime> scratch;
  if (!Runtime::HasCurrent()) scratch.emplace();
  GameObject* root = TemplateInstantiator::Build(t, nullptr, false);
  DestroyImmediate(root);
}
}  // namespace internal

// A null template gives a null result rather than an error. With a null parent the tree goes to
// the scene root.
GameObject* Instantiate(const TemplateRef& t, Transform* parent) {
  if (!t) return nullptr;
  return TemplateInstantiator::Build(*t, parent, true);
}

// Position and rotation replace the template root's own and are converted to local values under
// parent; the root's scale stays.
GameObject* Instantiate(const TemplateRef& t, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  if (!t) return nullptr;
  return TemplateInstantiator::Build(*t, parent, true, &position, &rotation);
}

GameObject* LoadScene(const std::string& path) {
  // Loaded before the old scene is unloaded: if loading throws, the current scene is still there.
  TemplateRef scene = Assets::LoadTemplate(path);
  Runtime::Current().UnloadScene();
  return Instantiate(scene, nullptr);
}

}  // namespace engine
