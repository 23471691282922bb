#pragma once
// Sends the outbox's rows to their services, on a thread of its own: batches of at most 500 events and 1 MB; a 2xx
// answer deletes them; no answer, 408, 429 or 5xx keeps them for a retry after an exponential back-off with full
// jitter (3 s doubling up to 300 s, or the answer's Retry-After); any other 4xx moves them to the dead letters. Rows
// are leased while in flight, so a crash between sending and deleting sends them again: at least once, never lost.
//
// The GameAnalytics form is that service's collection API (v2): an init call per launch, then the events as a
// gzip-compressed JSON array signed with HMAC-SHA256 of the exact body under the secret key. The other services take
// one plain JSON batch: {"service": ..., "events": [{"id", "name", "params", "ts", "session"}]}.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::services {

class Outbox;

struct UploaderEndpoint {
  enum class Form { GameAnalytics, Batch };
  std::string service;  // as in the outbox rows
  std::string address;  // the batch form's URL, or the GameAnalytics base address; empty: the rows wait
  Form form = Form::Batch;
  std::string gameKey, secretKey;  // GameAnalytics only
};

struct UploaderOptions {
  std::size_t maxBatchEvents = 500;
  std::size_t maxBatchBytes = 1u << 20;  // the request body as sent, under the collector's 1 MB limit
  double firstBackoffSeconds = 3;
  double maxBackoffSeconds = 300;
  double requestTimeoutSeconds = 10;
};

class Uploader {
 public:
  Uploader(Outbox& i_Outbox, std::vector<UploaderEndpoint> i_Endpoints, UploaderOptions i_Options = {});
  ~Uploader();  // stops at once: what is in flight stays leased and goes again next launch

  void Start();
  // New rows are due (or a client asked to send at once): look now rather than at the next poll.
  void Wake();
  // At quit: send what is due for at most i_Seconds, then stop.
  void Stop(double i_Seconds);

  struct Impl;

 private:
  std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine::services
