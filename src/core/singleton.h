#pragma once
// Singletons: a manager component of which one instance lives at a time, reached through T::Instance(), and the
// accessor of a tuning asset. SDK managers come in pairs, `XBase : Singleton<X>` and `X : XBase`, so that
// X::Instance() yields the game's class. The instance is held as the base, so the framework names X only declared:
// it reaches the instance through InstanceAs / ExistingAs, and X's .cpp registers it with TOVRIN_REGISTER_SINGLETON so
// that the framework can also create one.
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
    if (Singleton* s = s_Instance.Get()) return static_cast<T*>(s);
    if (T* found = engine::FindObjectOfType<T>()) {
      s_Instance = found;
      return found;
    }
    RegisterClass();
    return static_cast<T*>(create());
  }
  // Never searches or creates: callers that must not make a manager as a side effect (teardown) test this first.
  static bool IsInstanceNull() { return !s_Instance; }
  // The registered instance, else an active one in the scene, else null: for callers that use a manager when the
  // scene has one and must never create it.
  static T* Existing() { return static_cast<T*>(existing()); }

  // Instance() and Existing() typed by a base B of T, for code that sees T only declared.
  template <class B>
  static B* InstanceAs() {
    if (Singleton* s = existing()) {
      s_Instance = s;
      return static_cast<B*>(s);
    }
    return static_cast<B*>(create());
  }
  template <class B>
  static B* ExistingAs() {
    return static_cast<B*>(existing());
  }

  // Called where T is complete: by Instance() and by TOVRIN_REGISTER_SINGLETON in T's .cpp.
  static bool RegisterClass() {
    s_Create = [] {
      engine::GameObject* go = engine::GameObject::Create("[Singleton] " + engine::TypeRegistry::FullName<T>());
      return static_cast<Singleton*>(go->template AddComponent<T>());  // its wake registers it
    };
    return true;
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
  static Singleton* existing() {
    if (Singleton* s = s_Instance.Get()) return s;
    // Only T derives from Singleton<T>, so the first Singleton<T> in the scene is the first T.
    return engine::FindObjectOfType<Singleton>();
  }
  static Singleton* create() {
    if (!s_Create) ENGINE_FATAL("a manager class without TOVRIN_REGISTER_SINGLETON was asked to create itself");
    Singleton* created = s_Create();
    s_Instance = created;
    return created;
  }

  void Awake() final {
    if (!s_Instance) {
      s_Instance = this;
    } else if (s_Instance.Get() != this) {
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
  inline static engine::Ref<Singleton> s_Instance;
  inline static Singleton* (*s_Create)() = nullptr;
};

// In the .cpp of a manager class X that derives from Singleton<X>: registers X for the data files and lets code that
// sees X only declared create it.
#define TOVRIN_REGISTER_SINGLETON(Type) \
  ENGINE_REGISTER_COMPONENT(Type);      \
  static const bool ENGINE_CONCAT(s_SingletonClass_, __LINE__) = ::TovrinSDKSlim::Singleton<Type>::RegisterClass()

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
