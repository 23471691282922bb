#pragma once
// One HTTP(S) exchange, bounded in time and in size: what the remote-values fetch and the event uploader send.
// Blocking, so call it from a worker thread. A file:// address reads a local file (GET only), so remote values can
// come from disk in development and tests.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::services {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;             // http://, https:// or file://
  HttpHeaders headers;
  std::string body;
  std::string contentType = "application/json";
  double timeoutSeconds = 10;                 // the whole exchange: connect, send, read
  std::size_t maxResponseBytes = 1u << 20;    // a longer answer is an error, never read to its end
  const std::atomic<bool>* cancel = nullptr;  // when set and it turns true, the exchange ends ("cancelled")
};

struct HttpResponse {
  int status = 0;     // the HTTP status; 0 when there was no answer (error says why)
  std::string error;  // empty on an answer; else "timed out", "connection refused", "answer over N bytes", ...
  std::string body;
  HttpHeaders headers;

  bool Ok() const { return status >= 200 && status < 300; }
  // The first header of that name, compared without case; empty when absent.
  std::string Header(std::string_view i_Name) const;
};

HttpResponse HttpSend(const HttpRequest& i_Request);

// Empty when the address is one HttpSend takes (scheme http, https or file, a host for the first two); else why not.
std::string CheckAddress(const std::string& i_Url);

}  // namespace engine::services
