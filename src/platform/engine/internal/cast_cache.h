#pragma once
// What GetComponent<T> and FindObjectsOfType<T> know about each concrete class: whether its objects are a T, and
// where. A failed dynamic_cast walks the class tree comparing type names, those searches fail on nearly every
// component they look at, and a cross-cast to an interface (a physics listener) is slow even when it succeeds; so
// each class is cast once per T and the answer kept. Main thread only, like the rest of the runtime.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <memory>
#include <typeinfo>

namespace engine::detail {

class CastCache {
 public:
  static constexpr std::ptrdiff_t k_NotOne = PTRDIFF_MIN;
  static constexpr std::ptrdiff_t k_Unknown = PTRDIFF_MAX;
  constexpr CastCache() = default;
  // Where the T sits in an object of that class, from its Component: the offset, k_NotOne when the class is not a T,
  // k_Unknown when not yet asked. Fixed per class, even across multiple inheritance.
  std::ptrdiff_t Find(const std::type_info* type) const {
    if (!m_Slots) return k_Unknown;
    for (size_t i = slotOf(type, m_Mask);; i = (i + 1) & m_Mask) {
      const Slot& s = m_Slots[i];
      if (s.type == type) return s.offset;
      if (!s.type) return k_Unknown;
    }
  }
  void Add(const std::type_info* type, std::ptrdiff_t offset);

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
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
