// Arbitrary bytes as the analytics outbox: read as `events dump` reads it, then opened as a launch opens it, given an
// event and closed, then read again. Whatever the file holds, none of this may crash, hang or leave the file
// unreadable to the next launch.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/services/outbox.h"

namespace {

using engine::services::Outbox;
using engine::services::OutboxCounts;
using engine::services::OutboxRow;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFolder folder;
  const std::filesystem::path file = folder.Write("analytics.sqlite3", data, size);

  std::vector<OutboxRow> rows;
  std::vector<OutboxCounts> counts;
  std::string error;
  if (!Outbox::Read(file, rows, counts, error)) fuzz::Rejected(error.c_str());

  {
    std::unique_ptr<Outbox> outbox = Outbox::Open(file, {}, error);
    if (!outbox) {
      fuzz::Rejected(error.c_str());
      return 0;
    }
    outbox->InstallId();
    outbox->Append({"Facebook", "LevelStarted", R"([["LevelId","01"]])", R"({"name":"LevelStarted"})"});
    outbox->Flush();
    outbox->Lease("Facebook", 500, 1u << 20, 0, 1000);
  }
  rows.clear();
  counts.clear();
  if (!Outbox::Read(file, rows, counts, error)) fuzz::Rejected(error.c_str());
  return 0;
}
