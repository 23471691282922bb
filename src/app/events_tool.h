#pragma once
// `crowdsumo events dump`: the analytics outbox as a command-line tool.
#include <string>

namespace app {

// Prints every event of the data folder's outbox, oldest first, one JSON object a line: {"service", "kind" (when
// the payload says one: the collection API's category, ...), "name",
// "params": {in their order}, "state": "waiting" | "in flight" | "dead", "attempts", "created", and for a dead event
// the "status" that refused it}. With i_Stats, one line per service instead: {"service", "waiting", "in_flight",
// "sent", "dead", "dropped"}. Reads without changing anything, so a running game goes on. No outbox prints nothing
// (exit 0); one that cannot be read gets one stderr line (exit 1). Returns the exit status.
int DumpEvents(const std::string& dataDir, bool i_Stats);

}  // namespace app
