#pragma once
// What GetComponent<T> and FindObjectsOfType<T> know about each concrete class: whether its objects are a T. A failed
// dynamic_cast walks the class tree comparing type names, and those searches fail on nearly every component they
// look at, so each class is cast once per T and the answer kept. Main thread only, like the rest of the runtime.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace engine::detail {

class CastCache {
 public:
  constexpr CastCache() = default;
  // 1 when objects of that class are a T, 0 when not, -1 when not yet known.
  int Find(const std::type_info* type) const {
    if (!m_Slots) return -1;
    for (size_t i = slotOf(type, m_Mask);; i = (i + 1) & m_Mask) {
      const Slot& s = m_Slots[i];
      if (s.type == type) return s.is;
      if (!s.type) return -1;
    }
  }
  void Add(const std::type_info* type, bool is);

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    int is = 0;
  };
  static size_t slotOf(const std::type_info* type, size_t mask) {
    return size_t((reinterpret_cast<uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 40) & mask;
  }
  std::unique_ptr<Slot[]> m_Slots;  // open addressing, a power of two long, at most half full
  size_t m_Mask = 0;
  size_t m_Count = 0;
};

// One per target class; constant-initialised, so reading it costs no guard.
template <class T>
inline CastCache g_CastCache;

}  // namespace engine::detail
