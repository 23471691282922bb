#pragma once
// What the network wrappers' tests share: a runtime of their own on the real assets, a data folder in a temporary
// folder, the main-thread dispatcher, a wrapper built from template data under its registered names, music that
// plays (to see the muting), and a record of what a holder heard.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ad_callbacks.h"
#include "ads/main_thread_dispatcher.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"

namespace networks_test {

namespace fs = std::filesystem;
using TovrinSDKSlim::BannerEvents;
using TovrinSDKSlim::IAdNetworkError;
using TovrinSDKSlim::InterstitialEvents;
using TovrinSDKSlim::RewardVideoEvents;

constexpr float k_Frame = 1.f / 60.f;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "networks-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// What the holders heard, in order, each line with whether the music was muted at that moment.
struct Heard {
  std::vector<std::string> lines;
  std::vector<double> times;  // the runtime's unscaled clock at each line
  engine::audio::AudioSource* music = nullptr;

  void Add(const std::string& i_Line) {
    lines.push_back(i_Line + (music ? (music->mute() ? " [muted]" : " [sound]") : ""));
    times.push_back(engine::Time::unscaledTime());
  }
  void Listen(BannerEvents& i_Events, const std::string& i_Prefix = "") {
    i_Events.ShownEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "shown " + p); });
    i_Events.HiddenEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "hidden " + p); });
    i_Events.DestroyedEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "destroyed " + p); });
    i_Events.FailedEvent.AddCallback([this, i_Prefix](const std::string& p, const IAdNetworkError& e) {
      Add(i_Prefix + "failed " + p + " " + e.ToString());
    });
  }
  void Listen(InterstitialEvents& i_Events, const std::string& i_Prefix = "") {
    i_Events.OpenEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "open " + p); });
    i_Events.ShownEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "shown " + p); });
    i_Events.CloseEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "close " + p); });
    i_Events.ShownFailEvent.AddCallback([this, i_Prefix](const std::string& p, const IAdNetworkError& e) {
      Add(i_Prefix + "shown-fail " + p + " " + e.ToString());
    });
  }
  void Listen(RewardVideoEvents& i_Events, const std::string& i_Prefix = "") {
    i_Events.OpenEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "open " + p); });
    i_Events.SuccessEvent.AddCallback([this, i_Prefix](const std::string& p) { Add(i_Prefix + "success " + p); });
    i_Events.CloseEvent.AddCallback([this, i_Prefix](const std::string& p, bool ok) {
      Add(i_Prefix + "close " + p + (ok ? " rewarded" : " not rewarded"));
    });
    i_Events.FailEvent.AddCallback([this, i_Prefix](const std::string& p, const IAdNetworkError& e) {
      Add(i_Prefix + "fail " + p + " " + e.ToString());
    });
  }
};

// The managers' registry with storage, analytics, the remote values and the real ads manager, the network object
// i_Network below the ads manager (found there by the type the game settings name).
inline nlohmann::json ManagersWith(const nlohmann::json& i_Network) {
  return {{"name", "Managers"},
          {"components",
           {{{"type", "Managers"},
             {"Storage", "Storage"},
             {"Analytics", "Analytics"},
             {"RemoteSettings", "RemoteSettings"},
             {"Ads", "Ads"}}}},
          {"children",
           {{{"name", "Storage"}, {"components", {{{"type", "StorageManager"}}}}},
            {{"name", "Analytics"}, {"components", {{{"type", "AnalyticsManager"}}}}},
            {{"name", "RemoteSettings"}, {"components", {{{"type", "RemoteSettingsManager"}}}}},
            {{"name", "Ads"},
             {"components", {{{"type", "AdsManager"}, {"RemoteConfigTimeoutSeconds", 1}}}},
             {"children", {i_Network}}}}}};
}

// A runtime of its own (so its own ad kit, asset cache and application flags) on the real assets, its data folder
// in a temporary folder, and an object carrying the main-thread dispatcher.
class Scene {
 public:
  Scene() : rt(engine::RuntimeOptions{ASSETS_DIR, 7, ""}) {
    engine::audio::AudioSystem::SetDevice(engine::audio::AudioSystem::eDevice::Dummy);
    engine::Application::SetPersistentDataPath((dir.path / "data").string());
    fs::create_directories(dir.path / "data");
    engine::GameObject::Create("Dispatcher")->AddComponent<TovrinSDKSlim::MainThreadDispatcher>();
  }
  ~Scene() { rt.DestroyAll(); }

  // The network object from data: i_Network with its part wrappers on children (the named ones inactive).
  engine::GameObject* Network(const std::string& i_Network, const std::vector<std::string>& i_Parts,
                              const std::vector<std::string>& i_Inactive = {}) {
    nlohmann::json children = nlohmann::json::array();
    for (const std::string& part : i_Parts) {
      nlohmann::json child = {{"name", part}, {"components", {{{"type", part}}}}};
      if (std::find(i_Inactive.begin(), i_Inactive.end(), part) != i_Inactive.end()) child["active"] = false;
      children.push_back(child);
    }
    const nlohmann::json data = {{"name", "Network"}, {"components", {{{"type", i_Network}}}}, {"children", children}};
    return engine::Instantiate(engine::ParseTemplate(data, "network_test.json"));
  }

  // A looping music source that is playing.
  engine::audio::AudioSource* Music(const std::string& i_Name = "Music") {
    const nlohmann::json data = {
        {"name", i_Name},
        {"components",
         {{{"type", "AudioSource"}, {"m_Clip", "audio/MusicBed.json"}, {"m_Loop", true}, {"m_PlayOnAwake", true}}}}};
    engine::GameObject* go = engine::Instantiate(engine::ParseTemplate(data, "music_test.json"));
    return go->GetComponent<engine::audio::AudioSource>();
  }

  void Frames(int i_Count) {
    for (int i = 0; i < i_Count; ++i) rt.RunFrame(k_Frame);
  }

  TempDir dir;
  engine::Runtime rt;
};

}  // namespace networks_test
