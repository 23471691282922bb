#pragma once
// Singletons: a manager component of which one instance lives at a time, reached through T::Instance(), and the
// accessor of a tuning asset. SDK managers come in pairs, `XBase : Singleton<X>` and `X : XBase`, so that
// X::Instance() yields the game's class. The wake handler needs T complete, so the .cpp of such a base includes the
// game class's header.
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim {

class ISingelton {
 public:
  virtual ~ISingelton() = default;
  virtual bool IsSingletonLogsEnabled() const = 0;
  virtual void SetIsSingletonLogsEnabled(bool i_Value) = 0;
};

template <class T>
class SingletonBase : public engine::Component {
 protected:
  void Awake() override {}
};

template <class T>
class Singleton : public SingletonBase<Singleton<T>>, public ISingelton {
 public:
  // The registered instance; otherwise an active one found in the scene; otherwise a new object
  // "[Singleton] <Full.Type.Name>" carrying a fresh T.
  static T* Instance() {
    if (T* t = s_Instance.Get()) return t;
    if (T* found = engine::FindObjectOfType<T>()) {
      s_Instance = found;
      return found;
    }
    engine::GameObject* go = engine::GameObject::Create("[Singleton] " + engine::TypeRegistry::FullName<T>());
    T* created = go->AddComponent<T>();  // its wake registers it
    s_Instance = created;
    return created;
  }
  // Never searches or creates: callers that must not make a manager as a side effect (teardown) test this first.
  static bool IsInstanceNull() { return !s_Instance; }
  // The registered instance, else an active one in the scene, else null: for callers that use a manager when the
  // scene has one and must never create it.
  static T* Existing() {
    if (T* t = s_Instance.Get()) return t;
    return engine::FindObjectOfType<T>();
  }

  // Set in the scene data: the object survives scene loads from its wake on.
  bool DontDestroyLoad = false;

  bool IsSingletonLogsEnabled() const override { return m_IsSingletonLogsEnabled; }
  void SetIsSingletonLogsEnabled(bool i_Value) override { m_IsSingletonLogsEnabled = i_Value; }

  void Reflect(engine::Reflector& r) override {
    r.Field("DontDestroyLoad", DontDestroyLoad);
    r.Field("m_IsSingletonLogsEnabled", m_IsSingletonLogsEnabled);
  }

 protected:
  // Wake-time work of the manager; runs once, only on the instance that won.
  virtual void OnAwakeEvent() {}
  void Start() override {}
  void OnDisable() override {}
  void OnDestroy() override {}

  void setDontDestroyOnLoad() {
    DontDestroyLoad = true;
    engine::Transform& t = this->transform();
    if (t.parent()) t.SetParent(nullptr);  // only root objects survive a scene load
    this->gameObject().SetDontDestroyOnLoad(true);
  }

 private:
  void Awake() final {
    if (!s_Instance) {
      s_Instance = this->gameObject().template GetComponent<T>();
    } else if (s_Instance.Get() != dynamic_cast<T*>(this)) {
      // The first registered instance wins. The duplicate is switched off before it is destroyed at the end of the
      // frame, so it never enables, subscribes to events or starts in between.
      engine::GameObject& go = this->gameObject();
      go.SetActive(false);
      engine::Destroy(&go);
      return;
    }
    if (DontDestroyLoad) setDontDestroyOnLoad();
    OnAwakeEvent();
  }

  bool m_IsSingletonLogsEnabled = false;
  inline static engine::Ref<T> s_Instance;
};

// Accessor of a tuning asset: the first asset of T that is loaded, or that the config folder holds. Never creates one.
template <class T>
class SingletonAsset : public engine::Asset {
 public:
  static T* Instance() {
    if (T* t = s_Instance.Get()) return t;
    std::vector<T*> list;
    for (engine::Asset* a : engine::Assets::LoadedOfType(std::type_index(typeid(T))))
      if (T* t = dynamic_cast<T*>(a)) list.push_back(t);
    if (list.empty()) list = engine::Assets::LoadAll<T>();
    if (!list.empty() && list.front()) s_Instance = list.front();
    return s_Instance.Get();
  }

 private:
  inline static engine::Ref<T> s_Instance;
};

}  // namespace TovrinSDKSlim
