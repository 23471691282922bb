#pragma once
// The measurement events' durable outbox (analytics.sqlite3 in the data folder, WAL): every event a service client
// hands over is a row until that service's collector acknowledged it, so a crash, a kill or a week offline loses
// nothing (delivery is at least once; the collector de-duplicates on the row's uuid). Bounded: over the row or byte
// cap the oldest rows go first and a stored counter says how many.
//
// Threads: Append is the main thread's only call and only queues in memory; a writer thread commits the queue in
// groups (within 200 ms). The uploader's calls (Lease, Delete, Retry, DeadLetter) run on its own thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::services {

struct OutboxLimits {
  std::size_t maxRows = 10000;
  std::size_t maxBytes = 8u << 20;  // payload bytes summed over the waiting rows
};

// What a client appends: the event in its service's request form plus, for people reading the outbox, its name and
// parameters.
struct OutboxEvent {
  std::string service;  // "GameAnalytics", "Facebook", "AppMetrica", "AppsFlyer", "Firebase"
  std::string name;     // the event's name as its service knows it ("level_start", "LevelStarted:LevelId:01", ...)
  std::string params;   // the parameters in order, as a JSON array of [key, value] pairs
  std::string payload;  // the service's request form of this one event (a JSON object)
};

enum class OutboxState { Waiting, InFlight, Dead };

struct OutboxRow {
  int64_t id = 0;             // row id, for Delete / Retry / DeadLetter
  std::string uuid;           // random, lowercase; the collector's de-duplication key
  std::string service, name, params, payload;
  std::string createdAt;      // UTC, ISO 8601 ("2026-12-26T05:16:43.123Z")
  std::string session;        // the launch's session id
  int attempts = 0;
  int64_t nextAttemptMs = 0;  // Unix milliseconds before which the row is not sent again
  OutboxState state = OutboxState::Waiting;
  int deadStatus = 0;         // for dead rows: the HTTP status that refused them
};

struct OutboxCounts {
  std::string service;
  int64_t waiting = 0, inFlight = 0, sent = 0, dead = 0, dropped = 0;
};

class Outbox {
 public:
  // Opens or creates the file and starts the writer. Leases left by an earlier process are released (one game per
  // data folder, so a lease found at open belongs to a process that is gone). Null with a reason when it cannot open.
  static std::unique_ptr<Outbox> Open(const std::filesystem::path& i_File, OutboxLimits i_Limits, std::string& error);
  ~Outbox();  // commits what is queued, then stops the writer

  // Main thread, returns at once: the row gets its uuid, creation time and the current session here.
  void Append(OutboxEvent i_Event);
  void SetSession(const std::string& i_SessionId);
  // Waits until everything appended so far is committed (tests, quit).
  void Flush();

  // A random id made once for this data folder and kept in the outbox: what is sent where a device id would be.
  std::string InstallId();

  // The uploader's side. Lease marks up to i_MaxEvents due rows of a service (at most i_MaxBytes of payload, oldest
  // first) as in flight until i_NowMs + i_LeaseMs and returns them.
  std::vector<OutboxRow> Lease(const std::string& i_Service, std::size_t i_MaxEvents, std::size_t i_MaxBytes,
                               int64_t i_NowMs, int64_t i_LeaseMs);
  void Delete(const std::vector<int64_t>& i_Ids);                            // acknowledged: counted as sent
  void Retry(const std::vector<int64_t>& i_Ids, int64_t i_NextAttemptMs);    // attempts + 1, lease released
  void DeadLetter(const std::vector<int64_t>& i_Ids, int i_Status, const std::string& i_Reason);  // kept, never sent
  // The earliest time a waiting row of the service is due (Unix ms); -1 when it has none.
  int64_t NextDueMs(const std::string& i_Service);

  // What `crowdsumo events dump` prints: every row (waiting, in flight, dead) and the counts per service. Opens the
  // file read-only; false with a reason when it cannot be read.
  static bool Read(const std::filesystem::path& i_File, std::vector<OutboxRow>& o_Rows,
                   std::vector<OutboxCounts>& o_Counts, std::string& error);

  struct Impl;

 private:
  explicit Outbox(std::unique_ptr<Impl> i_Impl);
  std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine::services
