#include "platform/services/uploader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/services/http.h"
#include "platform/services/internal/codec.h"
#include "platform/services/internal/ids.h"
#include "platform/services/outbox.h"

namespace engine::services {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// With nothing due and no Wake, the outbox is looked at this often (the writer commits without telling us).
constexpr int64_t k_PollMs = 1000;
// A row stays leased this long past the exchange's own bound, in case the process dies with it in flight.
constexpr int64_t k_LeaseSlackMs = 30000;
// A Retry-After longer than this is taken as this.
constexpr double k_MaxRetryAfterSeconds = 3600;
// The part of a refusing answer kept with its dead letters.
constexpr size_t k_ReasonBytes = 200;

void say(const std::string& text) {
  std::fputs(("uploader: " + text + "\n").c_str(), stderr);
}

bool retryable(const HttpResponse& r) {
  return r.status == 0 || r.status == 408 || r.status == 429 || r.status >= 500;
}

std::string reasonOf(const HttpResponse& r) {
  std::string body = r.body.substr(0, k_ReasonBytes);
  for (char& c : body) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "HTTP " + std::to_string(r.status) + (body.empty() ? "" : ": " + body);
}

int64_t unixSeconds() {
  return internal::UnixMs() / 1000;
}

struct EndpointState {
  UploaderEndpoint endpoint;
  int failures = 0;         // in a row, for the back-off
  int64_t blockedUntilMs = 0;
  // The GameAnalytics form's launch: init done, and whether the collector takes events now.
  bool initDone = false;
  bool disabled = false;
  int64_t offsetSeconds = 0;
};

// One request's worth of rows with the body they make.
struct Chunk {
  std::vector<int64_t> ids;
  std::string body;
};

}  // namespace

struct Uploader::Impl {
  Outbox& outbox;
  std::vector<EndpointState> endpoints;
  UploaderOptions options;
  std::mt19937_64 random = internal::SeededGenerator();

  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  bool draining = false;
  Clock::time_point drainUntil;
  std::atomic<bool> stopNow{false};
  std::thread thread;

  Impl(Outbox& o, std::vector<UploaderEndpoint> e, UploaderOptions opt) : outbox(o), options(opt) {
    for (auto& endpoint : e) endpoints.push_back({std::move(endpoint)});
  }

  double remainingDrain() {
    std::lock_guard lock(mutex);
    if (!draining) return options.requestTimeoutSeconds;
    return std::chrono::duration<double>(drainUntil - Clock::now()).count();
  }

  HttpResponse post(const std::string& url, std::string body, HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.timeoutSeconds = std::min(options.requestTimeoutSeconds, std::max(0.001, remainingDrain()));
    request.maxResponseBytes = 64 * 1024;
    request.cancel = &stopNow;
    return HttpSend(request);
  }

  // Full jitter: anywhere in [0, min(max, first * 2^failures)], or what the collector asked for.
  int64_t backoffMs(EndpointState& ep, const HttpResponse& answer) {
    const std::string after = answer.Header("Retry-After");
    if (!after.empty()) {
      char* end = nullptr;
      const double seconds = std::strtod(after.c_str(), &end);
      if (end != after.c_str() && *end == '\0' && seconds >= 0) {
        return int64_t(std::min(seconds, k_MaxRetryAfterSeconds) * 1000);
      }
    }
    const double ceiling =
        std::min(options.maxBackoffSeconds, options.firstBackoffSeconds * std::pow(2.0, std::min(ep.failures, 30)));
    return int64_t(std::uniform_real_distribution<double>(0, std::max(0.0, ceiling))(random) * 1000);
  }

  // Rows whose payload is no JSON object can never be sent; they go to the dead letters at once.
  std::vector<std::pair<int64_t, Json>> parse(const std::vector<OutboxRow>& rows) {
    std::vector<std::pair<int64_t, Json>> events;
    std::vector<int64_t> bad;
    for (const OutboxRow& row : rows) {
      Json payload = Json::parse(row.payload, nullptr, false);
      if (!payload.is_object()) {
        bad.push_back(row.id);
        continue;
      }
      events.emplace_back(row.id, std::move(payload));
    }
    if (!bad.empty()) outbox.DeadLetter(bad, 0, "payload is not a JSON object");
    return events;
  }

  // Greedy by size, so each body stays under the limit; a single event over it still goes alone (and the collector
  // says what it thinks of it).
  std::vector<Chunk> chunks(const std::vector<std::pair<int64_t, std::string>>& events, size_t overhead) {
    std::vector<Chunk> out;
    size_t size = overhead;
    for (const auto& [id, text] : events) {
      if (out.empty() || (out.back().ids.size() > 0 && size + text.size() + 1 > options.maxBatchBytes)) {
        out.push_back({});
        size = overhead;
      }
      out.back().ids.push_back(id);
      size += text.size() + 1;
    }
    return out;
  }

  // What an answer means for the rows it covered. False when the endpoint should pause.
  bool settle(EndpointState& ep, const std::vector<int64_t>& ids, const HttpResponse& answer) {
    if (answer.Ok()) {
      outbox.Delete(ids);
      ep.failures = 0;
      return true;
    }
    if (retryable(answer)) {
      const int64_t next = internal::UnixMs() + backoffMs(ep, answer);
      ++ep.failures;
      ep.blockedUntilMs = next;
      outbox.Retry(ids, next);
      return false;
    }
    outbox.DeadLetter(ids, answer.status, reasonOf(answer));
    ep.failures = 0;
    return true;
  }

  HttpHeaders signedHeaders(const EndpointState& ep, const std::string& body, bool gzip) {
    HttpHeaders headers{{"Authorization", internal::Base64(internal::HmacSha256(ep.endpoint.secretKey, body))}};
    if (gzip) headers.emplace_back("Content-Encoding", "gzip");
    return headers;
  }

  // The collector's launch handshake. False when nothing more goes to this endpoint for now.
  bool gameAnalyticsInit(EndpointState& ep, const Json& first, const std::vector<int64_t>& leased) {
    Json init = Json::object();
    for (const char* key : {"platform", "os_version", "sdk_version"}) {
      if (first.contains(key)) init[key] = first[key];
    }
    const std::string body = init.dump();
    const std::string url = ep.endpoint.address + "/v2/" + ep.endpoint.gameKey + "/init";
    HttpResponse answer = post(url, body, signedHeaders(ep, body, false));
    if (answer.Ok()) {
      Json reply = Json::parse(answer.body, nullptr, false);
      if (reply.is_object() && reply.value("enabled", false) == false && reply.contains("enabled")) {
        ep.initDone = ep.disabled = true;
        outbox.Retry(leased, 0);
        return false;
      }
      if (reply.is_object() && reply.contains("server_ts") && reply["server_ts"].is_number()) {
        ep.offsetSeconds = reply["server_ts"].get<int64_t>() - unixSeconds();
        ep.initDone = true;
        ep.failures = 0;
        return true;
      }
      answer.status = 500;  // an answer we cannot use is tried again like a server fault
    }
    if (retryable(answer)) {
      const int64_t next = internal::UnixMs() + backoffMs(ep, answer);
      ++ep.failures;
      ep.blockedUntilMs = next;
      outbox.Retry(leased, next);
      return false;
    }
    // A refused key or game: the events wait for a launch with a setting that works.
    say(ep.endpoint.service + " init refused (" + reasonOf(answer) + "); its events wait");
    ep.initDone = ep.disabled = true;
    outbox.Retry(leased, 0);
    return false;
  }

  // Sends one lease of an endpoint; true when it sent something and more may be due.
  bool sendOne(EndpointState& ep) {
    const int64_t now = internal::UnixMs();
    const int64_t leaseMs = int64_t(options.requestTimeoutSeconds * 1000) + k_LeaseSlackMs;
    std::vector<OutboxRow> rows =
        outbox.Lease(ep.endpoint.service, options.maxBatchEvents, options.maxBatchBytes, now, leaseMs);
    if (rows.empty()) return false;
    auto events = parse(rows);
    if (events.empty()) return true;
    std::vector<std::pair<int64_t, std::string>> texts;
    std::vector<Chunk> pieces;
    if (ep.endpoint.form == UploaderEndpoint::Form::GameAnalytics) {
      std::vector<int64_t> leased;
      for (const auto& [id, event] : events) leased.push_back(id);
      if (!ep.initDone && !gameAnalyticsInit(ep, events.front().second, leased)) return false;
      for (auto& [id, event] : events) {
        if (event.contains("client_ts") && event["client_ts"].is_number_integer()) {
          event["client_ts"] = event["client_ts"].get<int64_t>() + ep.offsetSeconds;
        }
        texts.emplace_back(id, event.dump());
      }
      pieces = chunks(texts, 2);
      std::map<int64_t, const std::string*> byId;
      for (const auto& [id, text] : texts) byId[id] = &text;
      for (Chunk& c : pieces) {
        std::string array = "[";
        for (size_t i = 0; i < c.ids.size(); ++i) array += (i ? "," : "") + *byId[c.ids[i]];
        c.body = internal::Gzip(array + "]");
      }
    } else {
      std::map<int64_t, const OutboxRow*> rowOf;
      for (const OutboxRow& row : rows) rowOf[row.id] = &row;
      for (const auto& [id, payload] : events) {
        const OutboxRow& row = *rowOf[id];
        Json event = Json::object();
        event["id"] = row.uuid;
        for (const auto& [key, value] : payload.items()) event[key] = value;
        event["ts"] = row.createdAt;
        event["session"] = row.session;
        texts.emplace_back(id, event.dump());
      }
      const std::string head = "{\"service\":" + Json(ep.endpoint.service).dump() + ",\"events\":[";
      pieces = chunks(texts, head.size() + 2);
      std::map<int64_t, const std::string*> byId;
      for (const auto& [id, text] : texts) byId[id] = &text;
      for (Chunk& c : pieces) {
        c.body = head;
        for (size_t i = 0; i < c.ids.size(); ++i) c.body += (i ? "," : "") + *byId[c.ids[i]];
        c.body += "]}";
      }
    }
    const bool gameAnalytics = ep.endpoint.form == UploaderEndpoint::Form::GameAnalytics;
    const std::string url =
        gameAnalytics ? ep.endpoint.address + "/v2/" + ep.endpoint.gameKey + "/events" : ep.endpoint.address;
    for (size_t i = 0; i < pieces.size(); ++i) {
      HttpHeaders headers = gameAnalytics ? signedHeaders(ep, pieces[i].body, true) : HttpHeaders{};
      HttpResponse answer = post(url, pieces[i].body, std::move(headers));
      if (stopNow && answer.status == 0) return false;  // leased still: the next launch sends them
      if (!settle(ep, pieces[i].ids, answer)) {
        // The rest of this lease waits with the same back-off.
        for (size_t j = i + 1; j < pieces.size(); ++j) outbox.Retry(pieces[j].ids, ep.blockedUntilMs);
        return false;
      }
    }
    return true;
  }

  // The earliest moment any endpoint has something to do; -1 for none.
  int64_t nextDueMs() {
    int64_t next = -1;
    for (EndpointState& ep : endpoints) {
      if (ep.endpoint.address.empty() || ep.disabled) continue;
      int64_t due = outbox.NextDueMs(ep.endpoint.service);
      if (due < 0) continue;
      due = std::max(due, ep.blockedUntilMs);
      next = next < 0 ? due : std::min(next, due);
    }
    return next;
  }

  void run() {
    for (;;) {
      if (stopNow) return;
      bool wasWoken;
      {
        std::lock_guard lock(mutex);
        wasWoken = woken;
        woken = false;
      }
      // What the main thread appended a moment ago is still in the writer's queue.
      if (wasWoken) outbox.Flush();
      bool sent = false;
      for (EndpointState& ep : endpoints) {
        if (stopNow) return;
        if (ep.endpoint.address.empty() || ep.disabled) continue;
        if (internal::UnixMs() < ep.blockedUntilMs) continue;
        while (!stopNow && remainingDrain() > 0 && sendOne(ep)) sent = true;
      }
      if (stopNow) return;
      const int64_t now = internal::UnixMs();
      const int64_t due = nextDueMs();
      std::unique_lock lock(mutex);
      if (draining) {
        // At quit: only what is due now, within the time given; a Stop that came during this pass still flushes.
        if (Clock::now() >= drainUntil) return;
        if (woken) continue;
        if (due < 0 || due > now) return;
        continue;
      }
      if (sent && due >= 0 && due <= now) continue;
      const int64_t waitMs = due < 0 ? k_PollMs : std::clamp<int64_t>(due - now, 0, k_PollMs);
      changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return woken || draining || stopNow.load(); });
    }
  }
};

Uploader::Uploader(Outbox& i_Outbox, std::vector<UploaderEndpoint> i_Endpoints, UploaderOptions i_Options)
    : m_Impl(std::make_unique<Impl>(i_Outbox, std::move(i_Endpoints), i_Options)) {}

Uploader::~Uploader() {
  m_Impl->stopNow = true;
  m_Impl->changed.notify_all();
  if (m_Impl->thread.joinable()) m_Impl->thread.join();
}

void Uploader::Start() {
  if (m_Impl->thread.joinable()) return;
  Impl* self = m_Impl.get();
  m_Impl->thread = std::thread([self] { self->run(); });
}

void Uploader::Wake() {
  {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->woken = true;
  }
  m_Impl->changed.notify_all();
}

void Uploader::Stop(double i_Seconds) {
  if (!m_Impl->thread.joinable()) return;
  {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->draining = true;
    m_Impl->woken = true;  // what was appended just before quitting goes too
    m_Impl->drainUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(std::max(0.0, i_Seconds)));
  }
  m_Impl->changed.notify_all();
  // The drain ends itself: each exchange is bounded by the time left.
  m_Impl->thread.join();
}

}  // namespace engine::services
