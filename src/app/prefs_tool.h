#pragma once
// `crowdsumo prefs ...`: the preference store as a command-line tool.
#include <string>

#include "platform/prefs/prefs_store.h"

namespace app {

// Prints every stored preference of the data folder as one JSON object a line, without changing the folder or
// holding up a game running on it. A file it cannot read whole gets one stderr line and exit status 1, after the
// rows it could read; no file prints nothing. Returns the exit status.
int DumpPrefs(const std::string& dataDir);

// Deletes every stored preference of the data folder, through the store and under the folder's lock, so a game
// running on it is never changed behind its back (it refuses, exit status 1). Without i_Confirmed it changes nothing
// and returns 2; no store prints so and returns 0. Returns the exit status.
int ClearPrefs(const std::string& dataDir, bool i_Confirmed);

// One line of the dump, without its line break: {"key": ..., "type": "int" | "float" | "string", "value": ...}.
// JSON text must be UTF-8, stored bytes need not be: a key or string that is not valid UTF-8 shows with each bad
// byte replaced by U+FFFD, and its exact bytes follow in "key_hex" or "value_hex" (lowercase hex, two digits a
// byte). A float that JSON cannot hold (NaN, infinities) is the string "nan", "inf" or "-inf".
std::string FormatPrefsLine(const engine::prefs::Entry& entry);

}  // namespace app
