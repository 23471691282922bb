/*
 * Defines the scene node and the typed searches over its components. The node owns its components,
 * and the searches walk them in the order they were added, going on to children or parents through
 * the Transform links. Each type test goes through detail::ComponentAs, which asks dynamic_cast
 * once per concrete class and target type and afterwards works from a cached offset. Component's
 * own search templates forward to the object that owns it, and the free Find functions go through
 * the objects the Runtime lists.
 */
#pragma once
// GameObject: a named, tagged node of the scene with a Transform, children and components it owns.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/internal/cast_cache.h"
#include "platform/engine/transform.h"
#include "platform/engine/type_registry.h"

namespace engine {

namespace detail {
// dynamic_cast<T*>(c), with the class tree walked once per concrete class.
template <class T>
T* ComponentAs(Component* c) {
  // The type is that of the whole object, not of Component, so one cached answer holds for every
  // instance of the same concrete class.
  const std::type_info* type = &typeid(*c);
  std::ptrdiff_t offset = g_CastCache<T>.Find(type);
  if (offset == CastCache::k_Unknown) {
    T* t = dynamic_cast<T*>(c);
    // The distance in bytes from the Component to the T inside the same object. If T is a second
    // base lying 24 bytes further on, 24 is stored and later added to c without a cast. A failed
    // cast is stored too, as k_NotOne.
    offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : CastCache::k_NotOne;
    g_CastCache<T>.Add(type, offset);
    return t;
  }
  return offset == CastCache::k_NotOne ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}
}  // namespace detail

class GameObject : public Object {
 public:
  // Creates an object in the running scene, active, at the root or under parent.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

  ~GameObject() override;

  const std::string& name() const { return m_Name; }
  void SetName(std::string name) { m_Name = std::move(name); }
  const std::string& tag() const { return m_Tag; }
  void SetTag(std::string tag) { m_Tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return m_Tag == tag; }

  bool activeSelf() const { return m_ActiveSelf; }
  bool activeInHierarchy() const { return m_ActiveInHierarchy; }
  void SetActive(bool value);

  Transform& transform() { return *m_Transform; }
  const Transform& transform() const { return *m_Transform; }

  // Adds a component; on an active object it wakes (Awake, OnEnable) before this returns.
  template <class T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    // The execution order is looked up from T here, because addComponent sees only a Component.
    // raw stays valid after the move, since only ownership changes hands.
    addComponent(std::move(c), ExecutionOrderOf<T>());
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c, int executionOrder);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : m_Components) {
      // A component being destroyed may still be in the list, but the searches on this object no
      // longer return it.
      if (c->m_Destroying) continue;
      if (T* t = detail::ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_Components)
      if (T* t = !c->m_Destroying ? detail::ComponentAs<T>(c.get()) : nullptr) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    // An inactive object ends the search for its whole subtree, as nothing below it can be active
    // in the hierarchy.
    if (!includeInactive && !m_ActiveInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    // Depth first: a match deep under the first child is returned before one directly on the
    // second.
    for (Transform* child : m_Transform->children()) {
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    // Starts at this object itself and returns the nearest match upwards, whether or not the
    // objects on the way are active.
    for (const Transform* t = m_Transform; t; t = t->parent()) {
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }

  bool IsDestroying() const { return m_Destroying; }
  bool DontDestroyOnLoad() const { return m_DontDestroyOnLoad; }
  void SetDontDestroyOnLoad(bool v) { m_DontDestroyOnLoad = v; }

 private:
  friend class Runtime;
  friend class Transform;
  friend class Component;
  friend class TemplateInstantiator;
  // Private, so that objects come from createInternal. One made without it would have a null
  // m_Transform, which transform() dereferences unchecked.
  GameObject();
  static GameObject* createInternal(std::string name, Transform* parent, bool underConstruction);
  void addComponent(std::unique_ptr<Component> c, int executionOrder);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    // The same pruning as in GetComponentInChildren. Matches are appended parent first, then child
    // by child.
    if (!includeInactive && !m_ActiveInHierarchy) return;
    for (const auto& c : m_Components)
      if (T* t = !c->m_Destroying ? detail::ComponentAs<T>(c.get()) : nullptr) out.push_back(t);
    for (Transform* child : m_Transform->children()) child->gameObject().collectInChildren<T>(out, includeInactive);
  }

  std::string m_Name;
  std::string m_Tag = "Untagged";
  bool m_ActiveSelf = true;
  // True only when this object and all its ancestors are active; m_ActiveSelf holds just this
  // object's own switch.
  bool m_ActiveInHierarchy = false;
  bool m_Destroying = false;
  bool m_DontDestroyOnLoad = false;
  bool m_UnderConstruction = false;  // being built from a template: no hooks until the tree is complete
  size_t m_SceneIndex = 0;
  // Points into m_Components[0], which owns it.
  Transform* m_Transform = nullptr;
  std::vector<std::unique_ptr<Component>> m_Components;  // [0] is the Transform
};

// Destroys at the end of the frame (OnDisable, OnDestroy, then the object and its children are gone).
void Destroy(Object* target);
// The delay has no default, so Destroy(go) without one picks the Object overload above.
void Destroy(GameObject* target, float delaySeconds);
// Destroys now. Use where a frame's delay would be observable, or in tools and tests.
void DestroyImmediate(Object* target);

// Active objects only, in scene order.
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// These bodies stand here and not with Component, because they need the complete GameObject.
template <class T>
T* Component::GetComponent() const {
  return m_GameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return m_GameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return m_GameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return m_GameObject->GetComponentInParent<T>();
}

}  // namespace engine

#include "platform/engine/runtime.h"

namespace engine {
// Defined after runtime.h is included, since the body needs the complete Runtime. Returns null
// when no active object has a T.
template <class T>
T* FindObjectOfType() {
  for (GameObject* go : Runtime::Current().Objects()) {
    if (!go->activeInHierarchy() || go->IsDestroying()) continue;
    for (const auto& c : go->components()) {
      T* t = detail::ComponentAs<T>(c.get());
      if (t) return t;
    }
  }
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (GameObject* go : Runtime::Current().Objects()) {
    // includeInactive lets inactive objects in, but never those being destroyed.
    if ((!includeInactive && !go->activeInHierarchy()) || go->IsDestroying()) continue;
    for (const auto& c : go->components()) {
      T* t = detail::ComponentAs<T>(c.get());
      if (t) out.push_back(t);
    }
  }
  return out;
}
}  // namespace engine
