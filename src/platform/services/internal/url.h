#pragma once
// Splits the addresses HttpSend takes. Deliberately small: no user info, no percent-decoding (a file:// path is taken
// literally), an IPv6 host only in brackets.
#include <string>

namespace engine::services::internal {

struct Url {
  std::string scheme;  // lowercase: "http", "https" or "file"
  std::string host;    // without brackets; for file: empty or "localhost"
  int port = 0;        // the scheme's default when the address names none
  std::string target;  // path and query as sent ("/" at least); for file: the local path
};

// False with the reason in error when the address is not one HttpSend takes.
bool ParseUrl(const std::string& i_Url, Url& o_Url, std::string& error);

}  // namespace engine::services::internal
