#pragma once
// Benchmarks' copies of the game's data, in a temporary folder the caller removes: 15 collectors in every level and,
// with crowd set, a crowd phase of 500 members that lasts 600 s.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {

inline std::filesystem::path CrowdedAssets(const std::string& tag, bool crowd) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(CROWDSUMO_ASSETS, dir, fs::copy_options::recursive);
  auto patch = [&](const char* file, auto&& edit) {
    nlohmann::json j;
    std::ifstream(dir / file) >> j;
    edit(j);
    std::ofstream(dir / file) << j.dump(2);
  };
  patch("config/GameConfig.json", [&](nlohmann::json& j) {
    j["Levels"]["m_Counts"] = nlohmann::json::array({{{"Min", 15}, {"Max", 15}}});
    if (crowd) j["GamePlay"]["TimerToBalls"]["Time"] = 600;
  });
  if (crowd) {
    // 0.1 x density x pi x 16^2 = 500
    patch("templates/Level.json", [](nlohmann::json& j) {
      j["components"][0]["m_CrowdSpawnData"]["m_Density"] = 500 / (0.1 * 3.14159265 * 256);
      j["components"][0]["m_SpawnData"]["m_SpawnCircleDatas"][0]["Radius"] = 13;
    });
  }
  return dir;
}

}  // namespace bench
