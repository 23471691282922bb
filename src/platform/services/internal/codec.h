#pragma once
// The byte transforms of the collection APIs: gzip bodies and HMAC-SHA256 signatures in base64.
#include <string>
#include <string_view>

namespace engine::services::internal {

std::string Gzip(std::string_view i_Data);  // gzip wrapper (RFC 1952), zlib's default level
std::string Base64(std::string_view i_Bytes);
std::string HmacSha256(std::string_view i_Key, std::string_view i_Data);  // the raw 32 bytes

}  // namespace engine::services::internal
