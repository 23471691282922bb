#pragma once
// Runs the real program for the black-box tests: its exit status and output, the stored preferences, and a private
// folder per test with a copy of the game's data that a test may break.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace e2e {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

inline Result run(const std::string& args) {
  fs::path errFile = fs::temp_directory_path() / ("e2e_err_" + std::to_string(::getpid()));
  std::string cmd = std::string(CROWDSUMO_BIN) + " " + args + " 2>" + errFile.string();
  Result r;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(errFile);
  return r;
}

inline std::map<std::string, nlohmann::json> dump(const fs::path& dataDir) {
  Result r = run("prefs dump --data-dir " + dataDir.string());
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, nlohmann::json> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line);
    out[j.at("key").get<std::string>()] = j;
  }
  return out;
}

class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("crowdsumo_e2e_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A private copy of the game's data that a test may break.
  fs::path copyAssets() {
    fs::path a = dir / "assets";
    fs::copy(CROWDSUMO_ASSETS, a, fs::copy_options::recursive);
    return a;
  }
  fs::path dir;
};


}  // namespace e2e
