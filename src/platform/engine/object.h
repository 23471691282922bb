#pragma once
// Base of everything the runtime can destroy, and Ref<T>, the weak handle that reads empty once its target is gone.
#include <cstdint>
#include <memory>

#include "platform/engine/assert.h"

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; the object clears `target` when it is destroyed.
struct Handle {
  Object* target = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t GetInstanceID() const { return m_InstanceId; }
  const std::shared_ptr<detail::Handle>& GetHandle() const { return m_Handle; }

 private:
  uint64_t m_InstanceId;
  std::shared_ptr<detail::Handle> m_Handle;
};

// Weak handle to an Object subclass. Keep other objects through Ref, never through a raw pointer: a destroyed target
// reads as empty (operator bool false, Get() null) instead of dangling.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : m_Handle(target ? static_cast<const Object*>(target)->GetHandle() : nullptr), m_Target(target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  // The typed pointer is kept beside the handle, so reading needs no cast and works where T is only declared.
  T* Get() const { return m_Handle && m_Handle->target ? m_Target : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const {
    T* target = Get();
    ENGINE_ASSERT(target, "dereferenced an empty Ref");
    return *target;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() {
    m_Handle.reset();
    m_Target = nullptr;
  }

 private:
  std::shared_ptr<detail::Handle> m_Handle;
  T* m_Target = nullptr;
};

}  // namespace engine
