#include "app/game_setup.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "core/game_settings.h"
#include "core/level_spawner.h"
#include "core/managers.h"
#include "platform/engine/assets.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/measurement.h"
#include "ui/pool_manager.h"

namespace app {

namespace {

constexpr const char* k_Scene = "scenes/Game.json";

// Without them the game would play on constructor defaults and never say so.
struct RequiredTuning {
  const char* file;
  const char* type;
  bool (*holds)(const engine::Asset*);
};
const RequiredTuning k_Tuning[] = {
    {"config/GameConfig.json", "GameConfig",
     [](const engine::Asset* a) { return dynamic_cast<const QB::Game::Data::GameConfig*>(a) != nullptr; }},
    {"config/GameSettings.json", "GameSettings",
     [](const engine::Asset* a) { return dynamic_cast<const TovrinSDKSlim::GameSettings*>(a) != nullptr; }},
};

// What the game and its runners use without asking whether the scene has it: the managers' registry and every
// manager it lists, the spawner of the levels and its level, and the pool the award's coins fly from.
struct RequiredComponent {
  std::type_index type;
  std::vector<const char*> fields;  // each given a value, not null
};
const RequiredComponent k_Required[] = {
    {typeid(QB::Game::Managers::Managers),
     {"SplashScreen", "Ads", "Analytics", "RemoteSettings", "Storage", "GameManager", "HapticManager",
      "InteractionManager"}},
    {typeid(QB::Game::Managers::LevelSpawner), {"m_Template"}},
    {typeid(QB::Game::Managers::PoolManager), {}},
};

std::string fileOf(const std::string& path) {
  return engine::Assets::Resolve(path).lexically_normal().string();
}

void loadTuning() {
  for (const RequiredTuning& t : k_Tuning) {
    std::error_code ec;
    if (!std::filesystem::exists(engine::Assets::Resolve(t.file), ec))
      throw engine::LoadError(fileOf(t.file), "", "", "the file is missing: the game needs its tuning");
    if (std::string problem = engine::Assets::CheckReference(t.file, "tuning"); !problem.empty())
      throw engine::LoadError(fileOf(t.file), "", "", problem);
    if (!t.holds(engine::Assets::LoadAsset(t.file)))
      throw engine::LoadError(fileOf(t.file), "", "type", std::string("expected the ") + t.type + " tuning asset");
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(engine::Assets::Root() / "config", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string ref = "config/" + name;
    if (std::string problem = engine::Assets::CheckReference(ref, "tuning"); !problem.empty())
      throw engine::LoadError(fileOf(ref), "", "", problem);
    engine::Assets::LoadAsset(ref);
  }
}

const engine::TemplateNode* findComponent(const engine::TemplateNode& n, const engine::TypeEntry* type,
                                          const engine::TemplateNode::ComponentEntry** entry) {
  for (const auto& c : n.components)
    if (c.type == type) {
      *entry = &c;
      return &n;
    }
  for (const auto& child : n.children)
    if (const engine::TemplateNode* found = findComponent(child, type, entry)) return found;
  return nullptr;
}

// Checked in the data, before anything wakes: a manager's wake may create a missing one on demand, empty.
void checkScene(const engine::Template& scene) {
  for (const RequiredComponent& r : k_Required) {
    const engine::TypeEntry* type = engine::TypeRegistry::Find(r.type);
    const engine::TemplateNode::ComponentEntry* entry = nullptr;
    const engine::TemplateNode* node = type ? findComponent(scene.Root(), type, &entry) : nullptr;
    const std::string name = type ? type->shortName : engine::TypeRegistry::FullName(r.type);
    if (!node) throw engine::LoadError(scene.Path(), "", "", "the scene has no " + name + " component");
    for (const char* field : r.fields) {
      auto it = entry->fields.find(field);
      if (it == entry->fields.end() || it->is_null())
        throw engine::LoadError(node->file, node->path, name + "." + field, "the game needs this field set");
    }
  }
}

}  // namespace

void OpenServices() {
  engine::services::Measurement& suite = engine::services::Measurement::Current();
  if (suite.IsOpen()) return;
  const auto& settings = TovrinSDKSlim::GameSettings::Current();
  const auto& a = settings.Analytics;
  engine::services::MeasurementSettings m;
  if (const std::string& data = engine::Application::persistentDataPath(); !data.empty())
    m.outboxFile = std::filesystem::path(data) / "analytics.sqlite3";
  m.gameAnalytics = {a.GameAnalyticsBaseAddress, a.GameAnalyticsGameKey, a.GameAnalyticsSecretKey};
  m.facebookAddress = a.FacebookAddress;
  m.appMetricaAddress = a.AppMetricaAddress;
  m.appsFlyerAddress = a.AppsFlyerAddress;
  m.firebaseAddress = a.FirebaseAddress;
  m.outboxMaxRows = std::size_t(a.OutboxMaxRows);
  m.outboxMaxBytes = std::size_t(a.OutboxMaxBytes);
  m.build = settings.General.Version;
  // The storage manager counts this launch when it wakes, after this: the session is the count it will store, read
  // as it reads it (a negative count is zero, the count stops at the largest int).
  const int launches = std::max(engine::prefs::PlayerPrefs::GetInt("GameLaunchCount", 0), 0);
  m.sessionNumber = launches == INT_MAX ? INT_MAX : launches + 1;
  std::string error;
  if (!suite.Open(m, error))
    std::fprintf(stderr, "crowdsumo: analytics events are kept in memory only this launch: %s\n", error.c_str());
}

void LoadGame() {
  loadTuning();
  checkScene(*engine::Assets::LoadTemplate(k_Scene));
  // Before the scene: the analytics manager wakes with it and finds the suite open.
  OpenServices();
  engine::LoadScene(k_Scene);
}

}  // namespace app
