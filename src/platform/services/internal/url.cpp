/*
 * Cuts an address into scheme, host, port and target by plain string searches, stopping at the
 * first problem with a reason in words. The scheme decides the path: file addresses return early
 * with a local path, while http and https go on through the authority, port and target rules.
 */
#include "platform/services/internal/url.h"

#include <algorithm>
#include <cctype>

namespace engine::services::internal {

namespace {

std::string lower(std::string text) {
  // Taken as unsigned char, since tolower is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool hasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

}  // namespace

bool ParseUrl(const std::string& i_Url, Url& o_Url, std::string& error) {
  // Cleared first but filled step by step, so a failed parse can leave some fields set; read them
  // only after true.
  o_Url = {};
  size_t sep = i_Url.find("://");
  if (sep == std::string::npos || sep == 0) {
    error = "no scheme (want http://, https:// or file://)";
    return false;
  }
  o_Url.scheme = lower(i_Url.substr(0, sep));
  std::string rest = i_Url.substr(sep + 3);
  if (o_Url.scheme == "file") {
    size_t slash = rest.find('/');
    std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    if (!host.empty() && lower(host) != "localhost") {
      error = "a file:// address names no host other than localhost (got \"" + host + "\")";
      return false;
    }
    if (slash == std::string::npos || slash + 1 >= rest.size()) {
      error = "a file:// address needs an absolute path";
      return false;
    }
    o_Url.host = host;
    o_Url.target = rest.substr(slash);
    return true;
  }
  if (o_Url.scheme != "http" && o_Url.scheme != "https") {
    error = "unsupported scheme \"" + o_Url.scheme + "\" (want http://, https:// or file://)";
    return false;
  }
  // Runs after the file branch, so a local path may hold spaces. In a web address, a space or line
  // break would end up in the request line.
  if (hasControl(i_Url)) {
    error = "the address holds a space or a control character";
    return false;
  }
  size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  std::string target = end == std::string::npos ? "/" : rest.substr(end);
  if (size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);
  // example.com?x=1 gives the target /?x=1. The fragment was cut just before, as it is not sent to
  // a server.
  if (target.empty() || target[0] == '?') target.insert(target.begin(), '/');
  // Looks at the authority alone, so an @ in the path or query is fine.
  if (authority.find('@') != std::string::npos) {
    error = "user names in addresses are not supported";
    return false;
  }
  std::string host, port;
  // The colons inside an IPv6 host would be taken for the port separator, so the bracketed form is
  // split at its closing bracket.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) {
      error = "unclosed '[' in the host";
      return false;
    }
    host = authority.substr(1, close - 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') {
        error = "unexpected text after the host";
        return false;
      }
      port = after.substr(1);
    }
  } else {
    size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (host.empty()) {
    error = "no host in the address";
    return false;
  }
  o_Url.port = o_Url.scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    // An empty port, as in "host:", keeps the default. Five digits at most keep stoi from
    // overflowing; 99999 gets through here and fails the range test below.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
      error = "bad port \"" + port + "\"";
      return false;
    }
    o_Url.port = std::stoi(port);
    if (o_Url.port < 1 || o_Url.port > 65535) {
      error = "port out of range: " + port;
      return false;
    }
  }
  o_Url.host = lower(host);
  o_Url.target = target;
  return true;
}

}  // namespace engine::services::internal
