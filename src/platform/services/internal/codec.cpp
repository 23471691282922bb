/*
 * Wraps zlib and OpenSSL calls that take a byte view and return an owned string, with no state
 * kept between calls. Gzip throws std::runtime_error when zlib fails.
 */
#include "platform/services/internal/codec.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <stdexcept>

namespace engine::services::internal {

std::string Gzip(std::string_view i_Data) {
  z_stream z{};
  // 15 window bits + 16: the gzip wrapper rather than zlib's own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: cannot start compressing");
  }
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room to end
  // the stream, and any result but Z_STREAM_END is an error.
  std::string out(deflateBound(&z, uLong(i_Data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(i_Data.data()));
  z.avail_in = uInt(i_Data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("zlib: cannot compress");
  return out;
}

std::string Base64(std::string_view i_Bytes) {
  // Four characters for every three bytes, rounded up: 1 byte gives 4, 4 bytes give 8. The NUL
  // that EVP_EncodeBlock adds lands on the string's own terminator.
  std::string out(4 * ((i_Bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(i_Bytes.data()), int(i_Bytes.size()));
  out.resize(size_t(n));
  return out;
}

std::string HmacSha256(std::string_view i_Key, std::string_view i_Data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), i_Key.data(), int(i_Key.size()), reinterpret_cast<const unsigned char*>(i_Data.data()),
       i_Data.size(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace engine::services::internal
