/*
 * Adds class offsets to the cast table, growing it before it passes half full so that every probe
 * ends at an empty slot.
 */
#include "platform/engine/internal/cast_cache.h"

namespace engine::detail {

void CastCache::Add(const std::type_info* type, std::ptrdiff_t offset) {
  if (Find(type) != k_Unknown) return;
  // With 32 slots the 17th entry doubles the table, as 34 exceeds 32. The first entry allocates
  // it, as 2 exceeds 1.
  if (2 * (m_Count + 1) > m_Mask + 1) {
    size_t size = m_Slots ? 2 * (m_Mask + 1) : 32;
    auto slots = std::make_unique<Slot[]>(size);
    for (size_t i = 0; m_Slots && i <= m_Mask; ++i) {
      const Slot& s = m_Slots[i];
      if (!s.type) continue;
      size_t j = slotOf(s.type, size - 1);
      while (slots[j].type) j = (j + 1) & (size - 1);
      slots[j] = s;
    }
    m_Slots = std::move(slots);
    m_Mask = size - 1;
  }
  size_t i = slotOf(type, m_Mask);
  while (m_Slots[i].type) i = (i + 1) & m_Mask;
  m_Slots[i] = {type, offset};
  ++m_Count;
}

}  // namespace engine::detail
