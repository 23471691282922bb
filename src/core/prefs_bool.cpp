/*
 * Maps booleans onto integer preferences and keeps a missing key apart from a stored false.
 */
#include "core/prefs_bool.h"

#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

bool PrefsBool::GetBool(std::string_view i_Key, bool i_Default) {
  // Without this test a missing key would lose a default of true.
  if (!PlayerPrefs::HasKey(i_Key)) return i_Default;
  return PlayerPrefs::GetInt(i_Key, 0) == 1;
}

void PrefsBool::SetBool(std::string_view i_Key, bool i_State) {
  PlayerPrefs::SetInt(i_Key, i_State ? 1 : 0);
}

}  // namespace TovrinSDKSlim
