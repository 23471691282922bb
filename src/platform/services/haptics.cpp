/*
 * Records each play with its game time, dropping the oldest entry once the list is full, then
 * hands it to the backend if one is installed.
 */
#include "platform/services/haptics.h"

#include "platform/engine/runtime.h"

namespace engine::services {

Haptics& Haptics::Current() {
  return Runtime::Current().Service<Haptics>();
}

void Haptics::Play(HapticType i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble) {
  HapticPlay play{i_Type, i_DefaultToRegularVibrate, i_AlsoRumble, Time::time()};
  if (m_Played.size() >= k_MaxRecorded) m_Played.pop_front();
  m_Played.push_back(play);
  if (m_Backend) m_Backend(play);
}

}  // namespace engine::services
