#pragma once
// Shared fixture of the preference store tests: a fresh temporary folder per test and opens that capture stderr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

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
