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

  Event() = default;
  // A copy has the handlers but a life of its own: subscriptions made on the original stay the original's.
  Event(const Event& other) : m_List(other.m_List), m_NextToken(other.m_NextToken) {}
  Event& operator=(const Event& other) {
    m_List = other.m_List;
    m_NextToken = other.m_NextToken;
    return *this;
  }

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
  // Expires when the event is destroyed, so a subscription on an object's event outliving it removes nothing.
  std::weak_ptr<const void> Life() const { return m_Life; }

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
  std::shared_ptr<const char> m_Life = std::make_shared<const char>();
};

// A component's handlers, removed together: subscribe in OnEnable, one Clear() in OnDisable. Only the handlers
// added through this object go, never another component's on the same event; an event destroyed first (a button
// of another object) is simply forgotten.
class Subscriptions {
 public:
  Subscriptions() = default;
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;
  ~Subscriptions() { Clear(); }

  template <class... A, class C, class M>
  void Add(Event<A...>& event, C* owner, M method) {
    event.Add(owner, method);
    keep(event, [&event, owner, method] { event.Remove(owner, method); });
  }
  template <class... A, class F>
  void Add(Event<A...>& event, F handler) {
    const uint64_t token = event.AddCallback(typename Event<A...>::Callback(std::move(handler)));
    keep(event, [&event, token] { event.RemoveToken(token); });
  }
  // Removes every handler added here, the last added first.
  void Clear() {
    std::vector<Removal> removals = std::move(m_Removals);
    m_Removals.clear();
    for (auto it = removals.rbegin(); it != removals.rend(); ++it)
      if (!it->life.expired()) it->remove();
  }
  bool Empty() const { return m_Removals.empty(); }

 private:
  struct Removal {
    std::weak_ptr<const void> life;
    std::function<void()> remove;
  };
  template <class... A>
  void keep(const Event<A...>& event, std::function<void()> remove) {
    m_Removals.push_back({event.Life(), std::move(remove)});
  }
  std::vector<Removal> m_Removals;
};

}  // namespace engine
