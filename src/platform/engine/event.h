#pragma once
// Class-wide multicast event. Handlers run synchronously in subscription order. A raise works on the handler list as
// it was when the raise began: handlers added or removed during a raise do not change that raise. A handler whose
// owner is a runtime Object that has been destroyed is skipped, so a stale subscription never calls freed memory.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  // Subscribes owner->method. Adding the same pair twice makes it run twice, as multicast delegates do.
  template <class C, class M>
  void Add(C* owner, M method) {
    Entry e = makeEntry(owner, method);
    C* self = owner;
    e.call = [self, method](Args... args) { (self->*method)(args...); };
    mutate([&](std::vector<Entry>& list) { list.push_back(std::move(e)); });
  }
  // Removes the last subscription of owner->method, if any.
  template <class C, class M>
  void Remove(C* owner, M method) {
    Entry key = makeEntry(owner, method);
    mutate([&](std::vector<Entry>& list) {
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->owner == key.owner && it->method == key.method) {
          list.erase(std::next(it).base());
          return;
        }
      }
    });
  }
  // Free-standing handler; returns a token for RemoveToken.
  uint64_t AddCallback(Callback fn) {
    Entry e;
    e.token = ++m_NextToken;
    e.call = std::move(fn);
    uint64_t t = e.token;
    mutate([&](std::vector<Entry>& list) { list.push_back(std::move(e)); });
    return t;
  }
  void RemoveToken(uint64_t token) {
    mutate([&](std::vector<Entry>& list) {
      std::erase_if(list, [&](const Entry& x) { return x.token == token && token != 0; });
    });
  }
  void Clear() { m_List.reset(); }
  size_t Count() const { return m_List ? m_List->size() : 0; }

  void Raise(Args... args) const {
    std::shared_ptr<const std::vector<Entry>> snapshot = m_List;  // the list as it is now
    if (!snapshot) return;
    for (const Entry& e : *snapshot) {
      if (e.hasLife && !e.life->target) continue;
      e.call(args...);
    }
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Entry {
    const void* owner = nullptr;
    std::array<unsigned char, 16> method{};
    uint64_t token = 0;
    bool hasLife = false;
    std::shared_ptr<detail::Handle> life;
    Callback call;
  };

  template <class C, class M>
  static Entry makeEntry(C* owner, M method) {
    static_assert(sizeof(M) <= 16, "member function pointer too large");
    Entry e;
    e.owner = static_cast<const void*>(owner);
    std::memcpy(e.method.data(), &method, sizeof(M));
    if constexpr (std::is_base_of_v<Object, C>) {
      e.hasLife = true;
      e.life = static_cast<const Object*>(owner)->GetHandle();
    }
    return e;
  }

  // Copy-on-write: a raise in progress keeps its own snapshot alive.
  template <class F>
  void mutate(F&& f) {
    auto next = m_List ? std::make_shared<std::vector<Entry>>(*m_List) : std::make_shared<std::vector<Entry>>();
    f(*next);
    m_List = std::move(next);
  }

  std::shared_ptr<const std::vector<Entry>> m_List;
  uint64_t m_NextToken = 0;
};

}  // namespace engine
