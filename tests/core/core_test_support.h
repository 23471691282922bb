#pragma once
// Shared fixture of the core tests: a preference file in a fresh temporary folder, the test data as asset root, and
// a "launch" = a new runtime with the test scene loaded and its first frame run.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/game_config.h"
#include "core/game_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "ui/menu_manager.h"

namespace core_test {

namespace fs = std::filesystem;

constexpr float k_Frame = 1.f / 60.f;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "core-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    m_PrefsFile = m_Dir / "prefs.sqlite3";
    engine::prefs::PlayerPrefs::Open(m_PrefsFile);
    engine::Assets::SetRoot(TEST_DATA_DIR);
    engine::Assets::ClearCache();
    m_WasDebugBuild = engine::Application::isDebugBuild();
  }
  void TearDown() override {
    engine::Assets::ClearCache();
    engine::prefs::PlayerPrefs::UseInMemory();  // closes the file before its folder goes
    engine::Debug::SetLogEnabled(true);
    engine::Application::SetDebugBuild(m_WasDebugBuild);
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  // What a restart of the process does to the store: close the file and open it again.
  void ReopenPrefs() {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::prefs::PlayerPrefs::Open(m_PrefsFile);
  }

  fs::path m_Dir;
  fs::path m_PrefsFile;
  bool m_WasDebugBuild = false;
};

// One run of the game: the scene from the test data, woken in execution order, after its first frame.
class Launch {
 public:
  Launch() {
    engine::Instantiate(engine::Assets::LoadTemplate("scenes/game.json"));
    rt.RunFrame(k_Frame);
  }
  void Frames(float seconds) {
    for (float t = 0; t < seconds; t += k_Frame) rt.RunFrame(k_Frame);
  }

  QB::Game::Managers::GameManager& Game() { return *QB::Game::Managers::GameManager::Instance(); }
  QB::Game::Managers::StorageManager& Storage() {
    return static_cast<QB::Game::Managers::StorageManager&>(*QB::Game::Managers::Managers::Instance()->Storage);
  }
  const std::vector<std::string>& OpenScreens() { return QB::Game::Managers::MenuManager::Instance()->OpenedScreens; }
  bool IsOpen(const char* screen) { return QB::Game::Managers::MenuManager::Instance()->IsScreenOpened(screen); }

  engine::Runtime rt;
};

// Records every game event by name, in the order raised.
class GameEventLog {
 public:
  GameEventLog() {
    for (auto& [event, name] : events()) {
      std::string n = name;
      m_Tokens.push_back(event->AddCallback([this, n] { Names.push_back(n); }));
    }
  }
  ~GameEventLog() {
    for (size_t i = 0; i < m_Tokens.size(); ++i) events()[i].first->RemoveToken(m_Tokens[i]);
  }
  GameEventLog(const GameEventLog&) = delete;
  GameEventLog& operator=(const GameEventLog&) = delete;

  std::vector<std::string> Names;

 private:
  using Base = TovrinSDKSlim::GameManagerV1::GameManagerBase;
  static std::array<std::pair<engine::Event<>*, const char*>, 10>& events() {
    static std::array<std::pair<engine::Event<>*, const char*>, 10> s_Events{{
        {&Base::OnGameReset, "OnGameReset"},
        {&Base::OnGamePause, "OnGamePause"},
        {&Base::OnGameUnPause, "OnGameUnPause"},
        {&Base::OnLevelReset, "OnLevelReset"},
        {&Base::OnLevelContinue, "OnLevelContinue"},
        {&Base::OnLevelStarted, "OnLevelStarted"},
        {&Base::OnLevelCompleted, "OnLevelCompleted"},
        {&Base::OnLevelLoaded, "OnLevelLoaded"},
        {&Base::OnLevelFailed, "OnLevelFailed"},
        {&Base::OnLevelFailedNoContinue, "OnLevelFailedNoContinue"},
    }};
    return s_Events;
  }
  std::vector<uint64_t> m_Tokens;
};

}  // namespace core_test
