/*
 * Builds random ids from a generator the caller keeps and turns system-clock times into
 * milliseconds or UTC text, with UtcIsoMs built on UnixMs so both stamps agree.
 */
#include "platform/services/internal/ids.h"

#include <cstdio>
#include <ctime>

namespace engine::services::internal {

std::string NewUuid(std::mt19937_64& io_Random) {
  uint64_t high = io_Random(), low = io_Random();
  high = (high & ~uint64_t(0xf000)) | 0x4000;                   // version 4
  low = (low & ~(uint64_t(0xc) << 60)) | (uint64_t(0x8) << 60);  // the RFC 4122 variant
  // 32 hex digits, 4 hyphens and the closing NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(high >> 32), unsigned(high >> 16 & 0xffff),
                unsigned(high & 0xffff), unsigned(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return text;
}

std::mt19937_64 SeededGenerator() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

std::string UtcIsoMs(std::chrono::system_clock::time_point i_Time) {
  const int64_t ms = UnixMs(i_Time);
  std::time_t seconds = std::time_t(ms / 1000);
  int millis = int(ms % 1000);
  // Division truncates toward zero, so times before 1970 leave a negative remainder. For -1 ms,
  // seconds is 0 and millis -1; borrowing a second gives 999 ms of second -1, which prints as
  // 1969-12-31T23:59:59.999Z.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

int64_t UnixMs(std::chrono::system_clock::time_point i_Time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(i_Time.time_since_epoch()).count();
}

}  // namespace engine::services::internal
