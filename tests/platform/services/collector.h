/*
 * A loopback server reads each request whole and passes it to Collector, which routes it by path,
 * checks it, picks an answer and stores what it saw. Handlers run on connection threads while the
 * test thread sets up answers, waits and reads results, so the recorded state sits behind one
 * mutex and a condition variable. A test sets its script, enabled flag or gate, points the
 * uploader at base() or batchUrl(), waits for a count, then inspects the copies it gets back.
 * Teardown opens the gate first and then stops the server, because stopping joins threads that may
 * still be waiting there.
 */
#pragma once
// A measurement collector on 127.0.0.1 for the uploader's tests. It checks what the real one checks: the gzip
// wrapper, and the HMAC-SHA256 of the raw body under the secret key (401 on a mismatch).
//
// The HTTP here is a few lines over a socket rather than the HTTP library's server: that server inflates a gzip body
// before any handler sees it, and the signature covers the bytes as sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

namespace engine::services::testing_support {

struct RawRequest {
  std::string method, path;
  std::map<std::string, std::string> headers;  // names in lowercase
  std::string body;                            // exactly as it came
  // A missing header and an empty one both give an empty string, so callers need no separate check
  // for presence.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct RawResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// HTTP/1.1, one request per connection, each connection on its own thread so a held handler stalls only its client.
class RawServer {
 public:
  using Handler = std::function<RawResponse(const RawRequest&)>;

  explicit RawServer(Handler handler) : m_Handler(std::move(handler)) {
    m_Listen = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The port stays zero, so the kernel picks a free one and getsockname below reads it back for
    // url(). Servers running side by side therefore never compete for a fixed port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(m_Listen, 64), 0);
    socklen_t length = sizeof address;
    getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    // Started last, once the socket is listening and the port is known.
    m_Accept = std::thread([this] { acceptLoop(); });
  }
  ~RawServer() { Stop(); }
  void Stop() {
    // A second call returns here, so the destructor may follow an explicit Stop().
    if (!m_Accept.joinable()) return;
    m_Stopping = true;
    // On Linux this makes a blocked accept() return an error, which lets the accept thread leave
    // its loop and be joined.
    shutdown(m_Listen, SHUT_RDWR);
    m_Accept.join();
    close(m_Listen);
    // With the accept thread joined, no new connection threads can appear. They are joined outside
    // the lock, and each join waits for its handler to return, so a handler that blocks forever
    // would hang Stop().
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_Mutex);
      threads.swap(m_Connections);
    }
    for (auto& t : threads) t.join();
  }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

 private:
  void acceptLoop() {
    for (;;) {
      int fd = accept(m_Listen, nullptr, nullptr);
      if (fd < 0) {
        if (m_Stopping) return;
        continue;
      }
      std::lock_guard lock(m_Mutex);
      m_Connections.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    RawRequest request;
    if (readRequest(fd, request)) {
      RawResponse response = m_Handler(request);
      std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\nConnection: close\r\n";
      out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
      for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
      out += "\r\n" + response.body;
      // send() may take only part of the buffer, so the loop goes on from what was sent.
      // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE that
      // would end the test process.
      for (size_t sent = 0; sent < out.size();) {
        ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
    }
    close(fd);
  }

  // Reads until the blank line that ends the headers, then until Content-Length bytes of body are
  // in. False means the peer closed or failed too early, or the request line lacks two separate
  // spaces; serve() then closes without an answer.
  static bool readRequest(int fd, RawRequest& request) {
    std::string data;
    char buffer[65536];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, size_t(n));
    }
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // The path lies between the first and last space: in "POST /batch HTTP/1.1" a is 4 and b is
    // 11, so six characters from index 5 give "/batch".
    size_t a = first.find(' '), b = first.rfind(' ');
    if (a == std::string::npos || b == a) return false;
    request.method = first.substr(0, a);
    request.path = first.substr(a + 1, b - a - 1);
    // Here `at` points at the line break before a header, hence the + 2 to reach its text. Lines
    // without a colon are skipped, and a repeated name keeps its last value.
    for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
      size_t next = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      at = next;
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      size_t v = line.find_first_not_of(' ', colon + 1);
      request.headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    size_t length = std::stoul(request.header("content-length").empty() ? "0" : request.header("content-length"));
    // The reads above may already have pulled in some of the body, so it starts with whatever
    // followed the blank line.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, size_t(n));
    }
    // Drops bytes beyond the declared length. Without a Content-Length the body ends up empty.
    request.body.resize(length);
    return true;
  }

  Handler m_Handler;
  int m_Listen = -1;
  int m_Port = 0;
  bool m_Stopping = false;
  std::thread m_Accept;
  std::mutex m_Mutex;
  // Finished threads stay here until Stop() joins them.
  std::vector<std::thread> m_Connections;
};

inline std::string TestBase64(const std::string& bytes) {
  // Base64 turns each started group of 3 bytes into 4 characters, so a 32-byte digest gives 4 *
  // (34 / 3) = 44. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own
  // terminator and is not in the length it returns.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  out.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()))));
  return out;
}

inline std::string Signature(const std::string& secret, const std::string& body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), int(secret.size()), reinterpret_cast<const unsigned char*>(body.data()),
       body.size(), digest, &length);
  return TestBase64(std::string(reinterpret_cast<char*>(digest), length));
}

// False when the bytes are no complete gzip stream.
inline bool Gunzip(const std::string& in, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, 16 + 15) != Z_OK) return false;  // the gzip wrapper only
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  char buffer[65536];
  int rc;
  // Each pass empties up to 64 KiB of output. A truncated stream ends the loop too: with no input
  // left inflate reports Z_BUF_ERROR rather than Z_OK. Bytes left over after the stream's end also
  // make the result false.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.avail_in == 0;
}

struct Reply {
  // Not explicit, so a script can mix plain statuses with pairs, as in {503, {429, "2"}, 200}.
  Reply(int s, std::string after = "") : status(s), retryAfter(std::move(after)) {}
  int status;
  std::string retryAfter;  // empty: no header
};

class Collector {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr const char* k_GameKey = "5c6bcb5402204249437fb5a7a80a4959";
  static constexpr const char* k_Secret = "16cc472e91296c839529e85491535e7e48899a1d";

  Collector() : m_Server([this](const RawRequest& r) { return handle(r); }) {}
  ~Collector() {
    // A handler still held at the gate would never return, and Stop() would wait for its thread
    // forever.
    if (m_Gate) m_Gate->Open();
    m_Server.Stop();
  }

  std::string base() const { return m_Server.url(""); }
  std::string batchUrl() const { return m_Server.url("/batch"); }

  // Answers for the next event requests, in order; 200 once they run out.
  void Script(std::vector<Reply> replies) {
    std::lock_guard lock(m_Mutex);
    m_Script.assign(replies.begin(), replies.end());
  }
  void SetEnabled(bool enabled) {
    std::lock_guard lock(m_Mutex);
    m_Enabled = enabled;
  }
  // Event requests wait at the gate until it opens (a stalled collector).
  void HoldAt(Gate* gate) { m_Gate = gate; }

  // Blocks until the accepted events number at least n; false past a guard of a minute (a hang, not a timing).
  bool WaitForEvents(size_t n) {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_Events.size() >= n; });
  }
  bool WaitForRequests(size_t n) {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_Requests.size() >= n; });
  }
  bool WaitForInits(size_t n) {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_Inits.size() >= n; });
  }

  struct Seen {
    int status;           // what was answered
    size_t rawBytes;      // the body as it came
    size_t events;        // events it held
    std::string decoded;  // the JSON text after gzip, or as it came
  };
  std::vector<Json> events() { return locked(m_Events); }      // accepted (2xx) events, in arrival order
  std::vector<Json> inits() { return locked(m_Inits); }        // init bodies
  std::vector<Seen> requests() { return locked(m_Requests); }  // every event request, whatever the answer
  int unauthorized() {
    std::lock_guard lock(m_Mutex);
    return m_Unauthorized;
  }
  int64_t serverTs() { return locked(m_ServerTs); }

 private:
  // Takes a reference so that the copy is made under the lock; the caller can then read it while
  // requests keep arriving.
  template <class T>
  T locked(const T& value) {
    std::lock_guard lock(m_Mutex);
    return value;
  }

  RawResponse handle(const RawRequest& r) {
    const std::string prefix = std::string("/v2/") + k_GameKey;
    // The method is tested before the path, so a GET to an unknown path gets 405, not 404. Paths
    // must match exactly, including any query string.
    if (r.method != "POST") return {405, {}, ""};
    if (r.path == prefix + "/init") return init(r);
    if (r.path == prefix + "/events") return gameAnalytics(r);
    if (r.path == "/batch") return batch(r);
    return {404, {}, ""};
  }

  // Compares against the body as received, still compressed for events. The counter covers failed
  // init and event requests alike.
  bool signedRight(const RawRequest& r) {
    if (r.header("authorization") == Signature(k_Secret, r.body)) return true;
    std::lock_guard lock(m_Mutex);
    ++m_Unauthorized;
    return false;
  }

  RawResponse init(const RawRequest& r) {
    if (!signedRight(r)) return {401, {}, R"({"error":"unauthorized"})"};
    // With exceptions turned off, malformed JSON yields a discarded value, which fails the type
    // check below and becomes a 400.
    Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) return {400, {}, "bad init"};
    std::lock_guard lock(m_Mutex);
    m_Inits.push_back(body);
    // The lock is held until return, so a thread woken by WaitForInits() already finds the new
    // m_ServerTs.
    m_Changed.notify_all();
    m_ServerTs = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count() + k_ServerAhead;
    return {200, {}, Json{{"enabled", m_Enabled}, {"server_ts", m_ServerTs}, {"flags", Json::array()}}.dump()};
  }

  // The order of checks decides the answer: a body not marked gzip gets 400 before its signature
  // is looked at, and so does not count as unauthorized. The signature is checked before inflating
  // because it covers the compressed bytes.
  RawResponse gameAnalytics(const RawRequest& r) {
    if (m_Gate) m_Gate->Wait();
    if (r.header("content-encoding") != "gzip") return record(r, r.body, {400, {}, "not gzip"}, false);
    if (!signedRight(r)) return record(r, "", {401, {}, "unauthorized"}, false);
    std::string text;
    if (!Gunzip(r.body, text)) return record(r, "", {400, {}, "bad gzip"}, false);
    Json events = Json::parse(text, nullptr, false);
    if (!events.is_array()) return record(r, text, {400, {}, "not an array"}, false);
    return record(r, text, next(), true, events);
  }

  RawResponse batch(const RawRequest& r) {
    if (m_Gate) m_Gate->Wait();
    Json body = Json::parse(r.body, nullptr, false);
    // A missing "events" key is inserted as null by operator[], which is no array, so it gets the
    // same 400.
    if (!body.is_object() || !body["events"].is_array()) return record(r, r.body, {400, {}, "bad batch"}, false);
    return record(r, r.body, next(), true, body["events"]);
  }

  // Takes the lock and releases it before record() takes it again; the mutex is not recursive, so
  // calling this from inside record() would deadlock.
  RawResponse next() {
    std::lock_guard lock(m_Mutex);
    if (m_Script.empty()) return {200, {}, "{}"};
    Reply reply = m_Script.front();
    m_Script.pop_front();
    RawResponse out{reply.status, {}, "{}"};
    if (!reply.retryAfter.empty()) out.headers.emplace_back("Retry-After", reply.retryAfter);
    return out;
  }

  // Every event or batch request ends here. Request and events are stored under one lock, so a
  // reader never sees accepted events without their request. A valid request answered 503 still
  // shows its event count in m_Requests but adds nothing to m_Events, so a resend after it is not
  // counted twice.
  RawResponse record(const RawRequest& r, const std::string& decoded, RawResponse answer, bool valid,
                     const Json& events = Json::array()) {
    std::lock_guard lock(m_Mutex);
    m_Requests.push_back({answer.status, r.body.size(), valid ? events.size() : 0, decoded});
    if (valid && answer.status >= 200 && answer.status < 300) {
      for (const auto& e : events) m_Events.push_back(e);
    }
    // Notifies after refusals as well, since WaitForRequests() counts them.
    m_Changed.notify_all();
    return answer;
  }

  // Seconds added to the local clock in the init answer: at 1700000000 the client is told
  // 1700005000, a gap large enough to tell server time from local time.
  static constexpr int64_t k_ServerAhead = 5000;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<Reply> m_Script;
  bool m_Enabled = true;
  int64_t m_ServerTs = 0;
  Gate* m_Gate = nullptr;
  int m_Unauthorized = 0;
  std::vector<Json> m_Events, m_Inits;
  std::vector<Seen> m_Requests;
  // Being last also means it is built last, so the accept thread starts only once the members its
  // handlers use exist.
  RawServer m_Server;  // last: it stops before the state it reads goes
};

}  // namespace engine::services::testing_support
