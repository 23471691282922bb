#pragma once
// Component: behaviour attached to a GameObject, with the lifecycle hooks the runtime calls.
//
// Awake runs once when the object is first active in the hierarchy; OnEnable right after it and on every later
// activation; Start before the first Update; OnDisable on deactivation; OnDestroy when destroyed (only for components
// that woke). Hooks of classes with a lower execution order run first (see type_registry.h).
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Runtime;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *m_GameObject; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // The component's own switch; the Transform has none.
  bool enabled() const { return m_Enabled; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  int ExecutionOrder() const { return m_ExecutionOrder; }
  uint64_t Internal_Sequence() const { return m_Sequence; }
  bool Internal_Awoken() const { return m_Awoken; }
  bool Internal_Destroying() const { return m_Destroying; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  virtual void Reflect(Reflector& r) {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions only tell the runtime that a class has no such hook; an override must not call them.
  virtual void FixedUpdate() { m_MissingHooks |= 1; }
  virtual void Update() { m_MissingHooks |= 2; }
  virtual void LateUpdate() { m_MissingHooks |= 4; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The application went to the background (true: a phone's app switch, a minimised window) or came back (false).
  virtual void OnApplicationPause(bool i_Pause) {}

 private:
  friend class Runtime;
  friend class GameObject;
  friend class TemplateInstantiator;
  friend struct RoutineScheduler;

  GameObject* m_GameObject = nullptr;
  bool m_Enabled = true;
  int m_ExecutionOrder = 0;
  uint64_t m_Sequence = 0;     // creation order, tie-break among equal execution orders
  bool m_Awoken = false;
  bool m_EnableDelivered = false;  // OnEnable ran and OnDisable has not yet
  bool m_Started = false;
  bool m_StartQueued = false;
  uint32_t m_StartSlot = 0;    // where in the runtime's start queue, to take it out at once
  bool m_Destroying = false;
  int m_RoutineCount = 0;
  uint8_t m_MissingHooks = 0;  // bit per hook: 1 FixedUpdate, 2 Update, 4 LateUpdate
};

}  // namespace engine

// GameObject and the template members above are defined there.
#include "platform/engine/game_object.h"
