#pragma once
// Shared fixture of the preference store tests: a fresh temporary folder per test and opens that capture stderr.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/prefs_store.h"

namespace engine::prefs::testing_support {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

// With keepWal the commit stays in the -wal file, as after a crash, instead of being checkpointed on close.
inline void Sql(const fs::path& file, const char* sql, bool keepWal = false) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, int(keepWal), nullptr);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// What a player's store holds after a few levels, sorted by key.
inline std::vector<Entry> GameRows() {
  return {
      {"CoinsAmount", ValueType::Int, 250, 0, {}},    {"HighScoreLevel", ValueType::Int, 4, 0, {}},
      {"MusicVolume", ValueType::Float, 0, 0.5f, {}}, {"PlayerName", ValueType::String, 0, 0, "sumo"},
      {"SoundOn", ValueType::Int, 1, 0, {}},          {"TotalGameWins", ValueType::Int, 3, 0, {}},
      {"Vibration", ValueType::Int, 0, 0, {}},
  };
}

inline void Put(PrefsStore& store, const Entry& e) {
  switch (e.type) {
    case ValueType::Int:
      store.SetInt(e.key, e.intValue);
      break;
    case ValueType::Float:
      store.SetFloat(e.key, e.floatValue);
      break;
    case ValueType::String:
      store.SetString(e.key, e.stringValue);
      break;
  }
}

// A genuine store holding `rows`, closed cleanly.
inline void WriteRows(const fs::path& file, const std::vector<Entry>& rows) {
  auto store = PrefsStore::Open(file);
  ASSERT_EQ(store->Path(), file);
  PrefsStore::Transaction all(*store);
  for (const Entry& e : rows) Put(*store, e);
  ASSERT_TRUE(all.Commit());
}

// <name>.damaged-YYYYMMDD-HHMMSS, or with -N after it when that second was taken; companions do not match.
inline bool IsDamagedName(const std::string& name) {
  const std::string prefix = "prefs.sqlite3.damaged-", shape = "########-######";
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + shape.size()) return false;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    if (shape[i] == '#' ? !digit(c) : c != shape[i]) return false;
  }
  const std::string rest = name.substr(prefix.size() + shape.size());
  return rest.empty() || (rest.size() > 1 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), digit));
}

inline std::vector<fs::path> DamagedFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (IsDamagedName(item.path().filename().string())) found.push_back(item.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    m_File = m_Dir / "prefs.sqlite3";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_Dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_Dir, ec);
  }

  // The store and everything Open wrote on stderr.
  static std::pair<std::unique_ptr<PrefsStore>, std::string> OpenCapturing(const fs::path& file) {
    ::testing::internal::CaptureStderr();
    auto store = PrefsStore::Open(file);
    return {std::move(store), ::testing::internal::GetCapturedStderr()};
  }

  // A healthy file must open without a word.
  static std::unique_ptr<PrefsStore> OpenQuietly(const fs::path& file) {
    auto [store, err] = OpenCapturing(file);
    EXPECT_EQ(err, "") << "opening " << file;
    EXPECT_EQ(store->Path(), file);
    return std::move(store);
  }

  fs::path m_Dir;
  fs::path m_File;
};

}  // namespace engine::prefs::testing_support
