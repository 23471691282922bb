/*
 * Reads the whole analytics outbox in one call and prints it as JSON, one object a line. The same
 * read fills both the event rows and the counts per service, and the flag picks which of them is
 * printed. Parameters and payloads are stored as text and parsed leniently, so a malformed one
 * changes its own line and does not stop the dump.
 */
#include "app/events_tool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/services/outbox.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;
using engine::services::OutboxRow;
using engine::services::OutboxState;

const char* stateName(OutboxState i_State) {
  switch (i_State) {
    case OutboxState::Waiting:
      return "waiting";
    case OutboxState::InFlight:
      return "in flight";
    case OutboxState::Dead:
      return "dead";
  }
  // Reached by a state that the switch does not list.
  return "waiting";
}

// The pairs as an object in their order; text that is not a list of pairs is shown as it is stored.
Json paramsObject(const std::string& i_Params) {
  // With exceptions off, broken text gives a discarded value, which is not an array.
  Json pairs = Json::parse(i_Params, nullptr, false);
  if (!pairs.is_array()) return i_Params;
  Json object = Json::object();
  for (const Json& pair : pairs) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) return i_Params;
    // A repeated name keeps its first place and takes the last value: [["a",1],["b",2],["a",3]]
    // becomes {"a":3,"b":2}.
    object[pair[0].get<std::string>()] = pair[1];
  }
  return object;
}

std::string line(const Json& i_Json) {
  // Without the replace handler, dump throws on text that is not valid UTF-8.
  return i_Json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

int DumpEvents(const std::string& dataDir, bool i_Stats) {
  std::filesystem::path file = std::filesystem::path(dataDir) / "analytics.sqlite3";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and goes on to
  // Read.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return 0;  // nothing kept yet
  std::vector<OutboxRow> rows;
  std::vector<engine::services::OutboxCounts> counts;
  std::string error;
  if (!engine::services::Outbox::Read(file, rows, counts, error)) {
    std::fprintf(stderr, "crowdsumo: cannot read the analytics outbox %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  if (i_Stats) {
    for (const auto& c : counts) {
      Json j = Json::object();
      j["service"] = c.service;
      j["waiting"] = c.waiting;
      j["in_flight"] = c.inFlight;
      j["sent"] = c.sent;
      j["dead"] = c.dead;
      j["dropped"] = c.dropped;
      std::printf("%s\n", line(j).c_str());
    }
    return 0;
  }
  std::stable_sort(rows.begin(), rows.end(), [](const OutboxRow& a, const OutboxRow& b) { return a.id < b.id; });
  for (const OutboxRow& r : rows) {
    Json j = Json::object();
    j["service"] = r.service;
    // What the name alone does not say: the collection API's category ("design", "progression", ...), or the kind
    // of call the payload names.
    Json payload = Json::parse(r.payload, nullptr, false);
    if (payload.is_object()) {
      // "kind" in the payload counts only when "category" is absent or not a string; with neither,
      // the line has no kind.
      if (auto it = payload.find("category"); it != payload.end() && it->is_string())
        j["kind"] = *it;
      else if (auto k = payload.find("kind"); k != payload.end() && k->is_string())
        j["kind"] = *k;
    }
    j["name"] = r.name;
    j["params"] = paramsObject(r.params);
    j["state"] = stateName(r.state);
    j["attempts"] = r.attempts;
    j["created"] = r.createdAt;
    if (r.state == OutboxState::Dead) j["status"] = r.deadStatus;
    std::printf("%s\n", line(j).c_str());
  }
  return 0;
}

}  // namespace app
