#pragma once
// `crowdsumo prefs ...`: the preference store as a command-line tool.
#include <string>

namespace app {

// Prints every stored preference of the data folder as one JSON object a line; returns the exit status.
int DumpPrefs(const std::string& dataDir);

}  // namespace app
