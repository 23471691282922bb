/*
 * Decides which addresses may be opened, then records them and passes them to the application's
 * URL backend. Resolve holds all the rules and touches no state: it returns either an address to
 * open or a one-line refusal, building the latter through refuse. Open runs Resolve first, logs a
 * refusal, and otherwise adds the result to m_Opened before calling the backend. Install routes
 * the application's own URL opening into Open, so those calls meet the same rules.
 */
#include "platform/services/url_opener.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/runtime.h"

namespace engine::services {

namespace {

constexpr std::string_view k_MarketPrefix = "market://details?id=";
constexpr std::string_view k_StoreWebPage = "https://play.google.com/store/apps/details?id=";

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The address as it may appear in one log line: control and non-ASCII bytes escaped, long ones cut.
std::string shown(std::string_view url) {
  constexpr std::size_t k_Shown = 120;
  std::string out = "\"";
  for (std::size_t i = 0; i < url.size() && i < k_Shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      // Four visible characters, such as \x0a for a newline, plus the terminating null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  if (url.size() > k_Shown) out += "...";
  return out + "\"";
}

// A path as an address carries it: everything but unreserved characters and '/' percent-escaped.
std::string escapedPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (isAlpha(c) || isDigit(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // Room for '%', two hex digits and the terminating null; a space becomes %20.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// The empty address and non-empty refusal go together: allowed() looks only at the refusal. The
// address passes through shown, so a line break in it cannot split the log line.
UrlResolution refuse(std::string_view url, std::string_view why) {
  return {"", "not opening " + shown(url) + ": " + std::string(why)};
}

// A store package name: two or more dot-separated names, each a letter then letters, digits or underscores.
bool isPackageName(std::string_view id) {
  std::size_t names = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = id.find('.', start);
    // Takes the text up to the next dot, or the remainder. For "com.a" the passes give "com" and
    // "a", so names ends at 2; "com." fails because its second name is empty.
    const std::string_view name = id.substr(start, dot == std::string_view::npos ? id.size() - start : dot - start);
    if (name.empty() || !isAlpha(name[0])) return false;
    for (char c : name)
      if (!isAlpha(c) && !isDigit(c) && c != '_') return false;
    ++names;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return names >= 2;
}

// host[:port], the host a name of dot-separated labels (the game links to named sites, never to users or literals).
const char* authorityProblem(std::string_view authority) {
  if (authority.find('@') != std::string_view::npos) return "user information in the address";
  const std::size_t colon = authority.find(':');
  // Without a colon, substr receives npos as its length and the host is the whole authority.
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return "no host";
  std::size_t labelStart = 0;
  // Runs one step past the end so that the last label gets the same checks as those closed by a
  // dot. "a..b" and a trailing dot as in "a.b." both give an empty label and are refused.
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (i == labelStart) return "an empty name in the host";
      if (host[labelStart] == '-' || host[i - 1] == '-') return "a host name that starts or ends with '-'";
      labelStart = i + 1;
    } else if (!isAlpha(host[i]) && !isDigit(host[i]) && host[i] != '-') {
      return "a character that is not allowed in a host name";
    }
  }
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // The five-digit cap keeps value at 99999 or less, so the sum below cannot overflow before the
    // range check.
    if (port.empty() || port.size() > 5) return "a malformed port";
    long value = 0;
    for (char c : port) {
      if (!isDigit(c)) return "a malformed port";
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return "a malformed port";
  }
  return nullptr;
}

// Path, query and fragment: only the characters an address may carry unescaped, '%' only before two hex digits.
const char* restProblem(std::string_view rest) {
  static constexpr std::string_view k_Allowed = "-._~!$&'()*+,;=:@/?";
  bool fragment = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (isAlpha(c) || isDigit(c) || k_Allowed.find(c) != std::string_view::npos) continue;
    // The first '#' starts the fragment; a second one falls through to the refusal below.
    if (c == '#' && !fragment) {
      fragment = true;
      continue;
    }
    // The bound requires both digits to be present: "%41" passes and skips to its last digit,
    // while "%4" at the end is refused.
    if (c == '%' && i + 2 < rest.size() && isHex(rest[i + 1]) && isHex(rest[i + 2])) {
      i += 2;
      continue;
    }
    return c == '%' ? "a '%' not followed by two hex digits" : "a character that must be escaped in an address";
  }
  return nullptr;
}

}  // namespace

UrlOpener& UrlOpener::Current() {
  return Runtime::Shared<UrlOpener>();
}

void UrlOpener::Install() {
  // The opener is looked up on each call rather than captured, so the handler holds no reference
  // to a particular instance.
  Application::SetURLOpener([](const std::string& url) { UrlOpener::Current().Open(url); });
}

UrlResolution UrlOpener::Resolve(std::string_view url, UrlHost host, std::string_view dataFolder) {
  if (url.empty()) return refuse(url, "empty address");
  // Checked before the character rules: a data folder may have spaces in its name, escaped in what opens.
  constexpr std::string_view k_File = "file://";
  if (url.size() >= k_File.size() &&
      std::equal(k_File.begin(), k_File.end(), url.begin(), [](char a, char b) { return a == lower(b); })) {
    if (dataFolder.empty() || dataFolder[0] != '/' || url.substr(k_File.size()) != dataFolder)
      return refuse(url, "the file scheme opens only the game's data folder");
    return {std::string(k_File) + escapedPath(dataFolder), ""};
  }
  // Applies to the web and market forms only, as the file branch has already returned.
  if (url.size() > k_MaxLength) return refuse(url, "longer than " + std::to_string(k_MaxLength) + " characters");
  for (char c : url) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return refuse(url, "a space, control or non-ASCII character in the address");
  }
  const std::size_t colon = url.find(':');
  // Refusing a colon at position 0 also guarantees that scheme is not empty when scheme[0] is read
  // below.
  if (colon == std::string_view::npos || colon == 0) return refuse(url, "no scheme");
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return refuse(url, "no scheme");
    scheme += lower(c);
  }
  if (!isAlpha(scheme[0])) return refuse(url, "no scheme");
  if (scheme != "http" && scheme != "https" && scheme != "market")
    return refuse(url, "the " + scheme + " scheme is not opened (only http, https and market)");
  // When fewer than two characters follow the colon, substr returns a shorter view, so "http:" is
  // refused here. Passing this test also makes the substr at colon + 3 valid.
  if (url.substr(colon + 1, 2) != "//") return refuse(url, "no '//' after the scheme");

  if (scheme == "market") {
    constexpr std::string_view k_Details = "://details?id=";
    // Compared from the colon on, because the scheme was already matched without regard to case.
    if (url.substr(colon, k_Details.size()) != k_Details)
      return refuse(url, "a market address other than market://details?id=PACKAGE");
    const std::string_view id = url.substr(colon + k_Details.size());
    // A package name cannot contain '&' or '#', so no further parameters can follow the
    // identifier.
    if (!isPackageName(id)) return refuse(url, "the store identifier is not a package name");
    if (host == UrlHost::Phone) return {std::string(k_MarketPrefix) + std::string(id), ""};
    return {std::string(k_StoreWebPage) + std::string(id), ""};
  }

  const std::string_view afterSlashes = url.substr(colon + 3);
  const std::size_t end = afterSlashes.find_first_of("/?#");
  const std::string_view authority = afterSlashes.substr(0, end);
  if (const char* problem = authorityProblem(authority)) return refuse(url, problem);
  if (end != std::string_view::npos)
    if (const char* problem = restProblem(afterSlashes.substr(end))) return refuse(url, problem);
  return {std::string(url), ""};
}

bool UrlOpener::Open(std::string_view url) {
  const UrlResolution resolved = Resolve(url, UrlHost::Desktop, Application::persistentDataPath());
  if (!resolved.allowed()) {
    Debug::LogWarning(resolved.refusal);
    return false;
  }
  // Drops the oldest entry once 64 are held, so the list stays bounded.
  if (m_Opened.size() >= k_MaxRecorded) m_Opened.pop_front();
  // Recorded before the backend runs, so an address whose opening then fails is still listed.
  m_Opened.push_back(resolved.address);
  const Application::URLBackend& backend = Application::urlBackend();
  // Without a backend, recording the address counts as success.
  if (!backend) return true;
  std::string error;
  if (backend(resolved.address, error)) return true;
  Debug::LogWarning("could not open " + shown(resolved.address) + ": " + error);
  return false;
}

}  // namespace engine::services
