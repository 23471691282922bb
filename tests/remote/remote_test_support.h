#pragma once
// Shared parts of the remote-values tests: a temporary folder holding the game settings (the fetch address) and the
// preference file, a "launch" = a runtime of its own on that store with the manager woken from scene data, and a
// loopback server that answers as the test says.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "analytics/analytics_manager_base.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/remote_fetch.h"
#include "remote/remote_settings_manager.h"

namespace remote_test {

namespace fs = std::filesystem;
using engine::prefs::PlayerPrefs;
using TovrinSDKSlim::RemoteSettingsManager;

constexpr float k_Frame = 1.f / 60.f;

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "remote-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    m_Assets = m_Dir / "assets";
    m_Store = m_Dir / "prefs.sqlite3";
    fs::create_directories(m_Assets / "config");
    SetFetchAddress("");
    engine::Debug::SetLogEnabled(false);  // as the registry has it in the game: the defaults listing goes nowhere
  }
  void TearDown() override {
    engine::Debug::SetLogEnabled(true);
    engine::Assets::ClearCache();
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  // The game settings the next launch reads.
  void SetFetchAddress(const std::string& i_Address) {
    nlohmann::json settings = {{"type", "GameSettings"}, {"RemoteSettings", {{"FetchAddress", i_Address}}}};
    std::ofstream(m_Assets / "config" / "GameSettings.json") << settings.dump();
  }
  fs::path WriteFile(const std::string& i_Name, const std::string& i_Text) {
    fs::path file = m_Dir / i_Name;
    std::ofstream(file, std::ios::binary) << i_Text;
    return file;
  }

 public:
  fs::path m_Dir, m_Assets, m_Store;
};

// One run of the program on the test's store: its own runtime, the manager woken from scene data (i_Manager: the
// manager's fields as the scene gives them), the first frame run. Records every announcement with its game time.
class Launch {
 public:
  explicit Launch(const RemoteTest& i_Test, nlohmann::json i_Manager = nlohmann::json::object())
      : rt(engine::RuntimeOptions{i_Test.m_Assets, 0, i_Test.m_Store}) {
    i_Manager["type"] = "RemoteSettingsManager";
    nlohmann::json scene = {{"name", "RemoteSettings"}, {"components", {i_Manager}}};
    root = engine::Instantiate(engine::ParseTemplate(scene, "remote_test.json"));
    manager = root->GetComponent<RemoteSettingsManager>();
    m_Subscriptions.Add(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, [this](bool i_IsUpdated) {
      announced.push_back(i_IsUpdated);
      announcedAt.push_back(engine::Time::time());
    });
    rt.RunFrame(k_Frame);
  }

  // What the analytics layer does when the services report ready.
  void Ready() {
    readyAt = engine::Time::time();
    TovrinSDKSlim::AnalyticsManagerBase::OnFirebaseInitializedEvent.Raise();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame(k_Frame);
  }
  // Lets the exchange in flight finish, then runs the frame that hands its answer over.
  void Answer() {
    engine::services::RemoteFetch::Current().WaitForAnswer();
    rt.RunFrame(k_Frame);
  }
  int Requests() { return engine::services::RemoteFetch::Current().Started(); }
  TovrinSDKSlim::FirebaseRemoteConfigBase& Values() { return manager->FirebaseRemoteConfig; }

  engine::Runtime rt;
  engine::GameObject* root = nullptr;
  RemoteSettingsManager* manager = nullptr;
  std::vector<bool> announced;
  std::vector<double> announcedAt;
  double readyAt = 0;

 private:
  engine::Subscriptions m_Subscriptions;
};

// A loopback HTTP server on 127.0.0.1: every GET is counted and answered as Answer() last said; with Stall() the
// answers wait until Release().
class Server {
 public:
  Server() {
    m_Server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      std::function<void(httplib::Response&)> answer;
      {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Released.wait(lock, [this] { return !m_Stalled; });
        answer = m_Answer;
      }
      answer(res);
    });
    port = m_Server.bind_to_any_port("127.0.0.1");
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
  }
  ~Server() {
    Release();
    while (!m_Server.is_running()) std::this_thread::yield();  // a stop before the loop starts would be lost
    m_Server.stop();
    m_Thread.join();
  }
  std::string Url(const std::string& i_Path = "/values") const {
    return "http://127.0.0.1:" + std::to_string(port) + i_Path;
  }
  void Stall() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stalled = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stalled = false;
    m_Released.notify_all();
  }

  void Answer(std::function<void(httplib::Response&)> i_Answer) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answer = std::move(i_Answer);
  }

  std::atomic<int> hits{0};
  int port = 0;

 private:
  httplib::Server m_Server;
  std::thread m_Thread;
  std::mutex m_Mutex;
  std::condition_variable m_Released;
  bool m_Stalled = false;
  std::function<void(httplib::Response&)> m_Answer = [](httplib::Response& res) {
    res.set_content("{}", "application/json");
  };
};

inline std::function<void(httplib::Response&)> Json(std::string i_Body, int i_Status = 200) {
  return [body = std::move(i_Body), i_Status](httplib::Response& res) {
    res.status = i_Status;
    res.set_content(body, "application/json");
  };
}

}  // namespace remote_test
