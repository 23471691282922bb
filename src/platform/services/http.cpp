/*
 * Turns a request into one HttpResponse. The address is parsed first; a file address is read from
 * disk, and the others go through an httplib client while a watchdog thread holds the deadline and
 * the cancel flag. Callbacks cap the answer's size as it arrives. Failures come back with status 0
 * and a text in error, and ResolveVast compares some of those texts, so their wording matters
 * beyond logs.
 */
#include "platform/services/http.h"

#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <strings.h>
#include <thread>

#include "platform/services/internal/url.h"

namespace engine::services {

namespace {

using Clock = std::chrono::steady_clock;

// ResolveVast recognises this failure by its "answer over" prefix.
std::string overSize(std::size_t max) {
  return "answer over " + std::to_string(max) + " bytes";
}

HttpResponse failed(std::string error) {
  HttpResponse r;
  r.error = std::move(error);
  return r;
}

HttpResponse readFile(const HttpRequest& request, const std::string& path) {
  if (request.method != "GET") return failed("a file:// address takes GET only");
  std::error_code ec;
  // On POSIX systems a folder can open for reading and fail only at the read, so it is ruled out
  // by name first.
  if (std::filesystem::is_directory(path, ec)) return failed("cannot read " + path + ": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed("cannot read " + path + ": " + std::strerror(errno));
  HttpResponse r;
  // One byte past the cap tells an over-size file from one exactly at it, without reading the rest.
  std::string body(request.maxResponseBytes + 1, '\0');
  // A file shorter than the buffer sets the fail and end bits, which is the normal case, so only
  // bad() counts as an error. With a cap of 10 the buffer holds 11 bytes: a 10-byte file gives
  // gcount 10 and passes, a longer one gives 11 and is refused.
  in.read(body.data(), std::streamsize(body.size()));
  if (in.bad()) return failed("cannot read " + path + ": " + std::strerror(errno));
  body.resize(std::size_t(in.gcount()));
  if (body.size() > request.maxResponseBytes) return failed(overSize(request.maxResponseBytes));
  r.status = 200;
  r.body = std::move(body);
  return r;
}

// Repeats the name lookup after a failed connection, because httplib's Connection error does not
// tell an unknown host from a refusal.
bool resolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) freeaddrinfo(found);
  return rc == 0;
}

std::string describe(httplib::Error error, const std::string& host) {
  switch (error) {
    case httplib::Error::Connection:
      return resolves(host) ? "connection refused" : "host not found: " + host;
    case httplib::Error::ConnectionTimeout:
      return "timed out";
    case httplib::Error::Read:
      return "connection closed before the answer ended";
    case httplib::Error::Write:
      return "connection closed while sending";
    case httplib::Error::SSLConnection:
      return "TLS handshake failed";
    case httplib::Error::SSLLoadingCerts:
      return "cannot load the system's CA certificates";
    case httplib::Error::SSLServerVerification:
      return "server certificate not trusted";
    case httplib::Error::Compression:
      return "cannot decompress the answer";
    default:
      return httplib::to_string(error);
  }
}

// The socket timeouts bound each step; this bounds the whole exchange by shutting the socket at the deadline, or
// sooner when the caller cancels.
class Watchdog {
 public:
  enum class Ended { No, Deadline, Cancelled };

  Watchdog(httplib::Client& client, Clock::time_point deadline, const std::atomic<bool>* cancel)
      : m_Thread([this, &client, deadline, cancel] {
          std::unique_lock lock(m_Mutex);
          for (;;) {
            const auto now = Clock::now();
            // Tested before the deadline, so an exchange that has already finished is not stopped
            // late. Each wake runs all the tests again, which makes spurious wakes harmless.
            if (m_Done) return;
            if (cancel && cancel->load()) {
              m_Ended = Ended::Cancelled;
            } else if (now >= deadline) {
              m_Ended = Ended::Deadline;
            } else {
              // A cancel flag is polled; nothing notifies on it.
              m_Woken.wait_until(lock, cancel ? std::min(deadline, now + k_CancelPoll) : deadline);
              continue;
            }
            // m_Ended is already set, and stop() runs without the mutex so that finish() can take
            // it meanwhile.
            lock.unlock();
            client.stop();
            return;
          }
        }) {}
  // A second finish() does nothing more, since the thread is no longer joinable; this covers
  // leaving the scope by an exception.
  ~Watchdog() { finish(); }
  // Stops the watch; says whether it had ended the exchange.
  Ended finish() {
    {
      std::lock_guard lock(m_Mutex);
      m_Done = true;
    }
    m_Woken.notify_all();
    // After the join the thread can no longer write m_Ended, so it is read without the lock.
    if (m_Thread.joinable()) m_Thread.join();
    return m_Ended;
  }

 private:
  static constexpr auto k_CancelPoll = std::chrono::milliseconds(20);
  std::mutex m_Mutex;
  std::condition_variable m_Woken;
  bool m_Done = false;
  Ended m_Ended = Ended::No;
  // Declared last: the thread starts during construction and uses the members above, which must
  // exist by then.
  std::thread m_Thread;
};

}  // namespace

std::string HttpResponse::Header(std::string_view i_Name) const {
  for (const auto& [name, value] : headers) {
    // Equal sizes are required first, as i_Name need not end in a NUL and a mere prefix must not
    // match.
    if (name.size() == i_Name.size() && strncasecmp(name.data(), i_Name.data(), name.size()) == 0) return value;
  }
  return {};
}

std::string CheckAddress(const std::string& i_Url) {
  internal::Url url;
  std::string error;
  return internal::ParseUrl(i_Url, url, error) ? std::string() : error;
}

HttpResponse HttpSend(const HttpRequest& i_Request) {
  internal::Url url;
  std::string error;
  if (!internal::ParseUrl(i_Request.url, url, error)) return failed("bad address: " + error);
  // Files leave here, before the method test and the deadline; readFile has its own method rule
  // and uses neither timeout nor cancel.
  if (url.scheme == "file") return readFile(i_Request, url.target);
  if (i_Request.method != "GET" && i_Request.method != "POST") return failed("unsupported method " + i_Request.method);

  // Zero or a negative timeout becomes one millisecond, so the exchange still has a deadline and
  // soon times out.
  const double seconds = i_Request.timeoutSeconds > 0 ? i_Request.timeoutSeconds : 0.001;
  const auto timeout = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto deadline = Clock::now() + timeout;
  // ParseUrl strips the brackets of an IPv6 host, and the client's address needs them back: ::1
  // with port 8080 becomes [::1]:8080.
  const std::string hostPart = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  httplib::Client client(url.scheme + "://" + hostPart + ":" + std::to_string(url.port));
  if (!client.is_valid()) return failed("cannot set up a client for " + url.scheme);
  // A second past the whole bound, so the watchdog is what ends a slow exchange and says why.
  const auto stepTimeout = std::chrono::duration_cast<std::chrono::microseconds>(timeout + std::chrono::seconds(1));
  client.set_connection_timeout(stepTimeout);
  client.set_read_timeout(stepTimeout);
  client.set_write_timeout(stepTimeout);
  client.set_keep_alive(false);
  // A redirect is returned as the answer, with its 3xx status, for which Ok() is false.
  client.set_follow_location(false);
  client.enable_server_certificate_verification(true);

  httplib::Request request;
  request.method = i_Request.method;
  request.path = url.target;
  for (const auto& [name, value] : i_Request.headers) request.headers.emplace(name, value);
  // A POST gets a content type even with an empty body. A Content-Type among the caller's headers
  // wins over contentType.
  if (!i_Request.body.empty() || i_Request.method == "POST") {
    request.body = i_Request.body;
    if (!request.has_header("Content-Type")) request.headers.emplace("Content-Type", i_Request.contentType);
  }

  HttpResponse out;
  bool tooLong = false, late = false;
  const std::size_t max = i_Request.maxResponseBytes;
  // Refuses an answer by its declared length before any of the body is taken. A missing or
  // non-numeric length passes here and is left to the count in the receiver below.
  request.response_handler = [&](const httplib::Response& answer) {
    if (answer.has_header("Content-Length")) {
      const std::string length = answer.get_header_value("Content-Length");
      char* end = nullptr;
      unsigned long long declared = std::strtoull(length.c_str(), &end, 10);
      if (end != length.c_str() && declared > max) {
        tooLong = true;
        return false;
      }
    }
    return true;
  };
  request.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
    if (Clock::now() >= deadline) {
      late = true;
      return false;
    }
    // With a cap of 100 and 90 bytes held, a piece of 10 fits and a piece of 11 ends the exchange.
    if (out.body.size() + length > max) {
      tooLong = true;
      return false;
    }
    out.body.append(data, length);
    return true;
  };

  httplib::Response answer;
  httplib::Error failure = httplib::Error::Success;
  bool sent;
  Watchdog::Ended ended;
  {
    // Lives inside the client's scope, as its thread calls stop() on the client.
    Watchdog watchdog(client, deadline, i_Request.cancel);
    sent = client.send(request, answer, failure);
    ended = watchdog.finish();
  }
  // A callback that returns false makes send() fail with a general error, so the flags are
  // consulted before httplib's own reason. Each failure returns a fresh response, which drops a
  // partly received body.
  if (tooLong) return failed(overSize(max));
  // A completed exchange counts as an answer even if the watchdog fired at the last moment.
  if (!sent) {
    if (ended == Watchdog::Ended::Cancelled) return failed("cancelled");
    return failed(late || ended == Watchdog::Ended::Deadline ? "timed out" : describe(failure, url.host));
  }
  out.status = answer.status;
  for (const auto& [name, value] : answer.headers) out.headers.emplace_back(name, value);
  return out;
}

}  // namespace engine::services
