#pragma once
// Random ids and wall-clock stamps of the measurement services. Their generators are their own, seeded from the
// system: the game's random sequence must never see a service.
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace engine::services::internal {

// A version 4 UUID, lowercase.
std::string NewUuid(std::mt19937_64& io_Random);
// A generator seeded from std::random_device.
std::mt19937_64 SeededGenerator();
// "2026-12-26T05:16:43.123Z"
std::string UtcIsoMs(std::chrono::system_clock::time_point i_Time);
int64_t UnixMs(std::chrono::system_clock::time_point i_Time = std::chrono::system_clock::now());

}  // namespace engine::services::internal
