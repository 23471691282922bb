/*
 * Builds scene objects and passes their waking, activation and destruction to the current Runtime.
 * createInternal registers the object and gives it its Transform before anything else, so a
 * component added later finds both in place. SetActive and addComponent involve the Runtime only
 * for a finished object that is not being destroyed. The queued Destroy calls just record their
 * target, while DestroyImmediate acts at once.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/runtime.h"

namespace engine {

GameObject::GameObject() = default;
GameObject::~GameObject() {
  // Components go before the object; the Transform last.
  while (m_Components.size() > 1) m_Components.pop_back();
  m_Components.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return createInternal(std::move(name), parent, false);
}

GameObject* GameObject::createInternal(std::string name, Transform* parent, bool underConstruction) {
  Runtime& rt = Runtime::Current();
  auto* go = new GameObject();
  go->m_Name = std::move(name);
  go->m_UnderConstruction = underConstruction;
  rt.registerObject(go);
  auto t = std::make_unique<Transform>();
  t->m_GameObject = go;
  t->m_Sequence = rt.m_NextSequence++;
  t->m_Awoken = true;
  go->m_Transform = t.get();
  go->m_Components.push_back(std::move(t));
  if (parent) go->m_Transform->SetParent(parent, false);
  // An object under construction starts inactive even below an active parent, so addComponent
  // wakes nothing while the tree is being built.
  go->m_ActiveInHierarchy = !underConstruction && (!parent || parent->gameObject().m_ActiveInHierarchy);
  return go;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c, int executionOrder) {
  Component* raw = c.get();
  addComponent(std::move(c), executionOrder);
  return raw;
}

void GameObject::addComponent(std::unique_ptr<Component> c, int executionOrder) {
  Runtime& rt = Runtime::Current();
  Component* raw = c.get();
  // Owner, order and sequence must be set before the wake below, whose hooks may already rely on
  // them.
  raw->m_GameObject = this;
  raw->m_ExecutionOrder = executionOrder;
  raw->m_Sequence = rt.m_NextSequence++;
  m_Components.push_back(std::move(c));
  if (!m_UnderConstruction && m_ActiveInHierarchy && !m_Destroying) {
    std::vector<Component*> batch{raw};
    rt.wake(batch);
  }
}

void GameObject::SetActive(bool value) {
  if (m_ActiveSelf == value) return;
  m_ActiveSelf = value;
  if (m_UnderConstruction || m_Destroying) return;
  Transform* p = m_Transform->parent();
  // Under an inactive parent only the flag changes: the object is inactive in the hierarchy
  // whichever value it has.
  bool parentActive = !p || p->gameObject().m_ActiveInHierarchy;
  if (!parentActive) return;
  Runtime& rt = Runtime::Current();
  if (value) {
    rt.activateTree(this);
  } else {
    rt.deactivateTree(this);
  }
}

void Destroy(Object* target) {
  if (!target || !Runtime::HasCurrent()) return;
  Runtime::Current().m_DestroyQueue.emplace_back(target);
}

void Destroy(GameObject* target, float delaySeconds) {
  if (!target) return;
  Runtime& rt = Runtime::Current();
  // With the clock at 10 and a delay of 2.5, the object falls due at 12.5.
  rt.m_TimedDestroy.push_back({Ref<Object>(target), rt.m_Time.time + delaySeconds});
}

void DestroyImmediate(Object* target) {
  if (!target) return;
  Runtime& rt = Runtime::Current();
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    rt.destroyNow(go);
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    rt.destroyNow(c);
  }
}

}  // namespace engine
