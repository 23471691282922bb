#pragma once
// Shared fixture of the crowd-phase tests: a real runtime over the shipped assets with a small tuning asset of the
// tests' own (so the shipped numbers can change freely), a level built from data in a few lines, the static events
// recorded through subscriptions that go with the test, and patched copies of the shipped templates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "core/game_manager_base.h"
#include "game/arena/arena.h"
#include "game/arena/arena_ground.h"
#include "game/characters/character_game.h"
#include "game/characters/character_game_controller.h"
#include "game/characters/character_pickup.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"

namespace crowd_test {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;
using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Characters::CharacterPickup;
using QB::Game::Data::GameConfig;
using QB::Game::Objects::Arena;
using QB::Game::Objects::ArenaGround;
using GameManagerBase = TovrinSDKSlim::GameManagerV1::GameManagerBase;

inline constexpr float k_Frame = 1.f / 60.f;

inline float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Handlers on the class-wide events that are removed with the test, so no test hears another's raises.
class Subscriptions {
 public:
  Subscriptions() = default;
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;
  ~Subscriptions() {
    for (auto& remove : m_Removers) remove();
  }
  template <class... A, class F>
  void On(engine::Event<A...>& event, F handler) {
    uint64_t token = event.AddCallback(std::function<void(A...)>(std::move(handler)));
    m_Removers.push_back([&event, token] { event.RemoveToken(token); });
  }

 private:
  std::vector<std::function<void()>> m_Removers;
};

// A level like the shipped one, with the numbers a test needs: the ground (a unit disc scaled to groundSize, with a
// collider and a navigation surface), the fall volume, the characters' parent, a giant, and the three cameras with
// their follow proxies.
struct LevelOptions {
  float groundSize = 32;
  float fallSize = 31;
  float density = 0.1f;
  std::string spawnCircles = "[]";  // none: the default circle of radius 16
  std::string radii = R"({"Giant": 4.5, "Enemy": 2.5, "Player": 2.5, "Crowd": 0.7})";
  std::string player = "templates/Player.json";
  std::string enemy = "templates/Enemy.json";
  std::string crowd = "templates/Crowd.json";
};

inline std::string LevelJson(const LevelOptions& o) {
  nlohmann::json level = nlohmann::json::parse(R"({
    "name": "Level",
    "components": [ { "type": "Arena", "m_Ground": "Ground", "m_CharactersParent": "Characters", "m_Giant": "Giant",
      "m_CamerasData": {
        "GameplayCharacter": "Cameras/Character", "GameplayCharacterFollow": "Cameras/CharacterFollow",
        "GameplayBall": "Cameras/Ball", "GameplayBallFollow": "Cameras/BallFollow",
        "LevelWin": "Cameras/Win", "LevelWinFollow": "Cameras/WinFollow", "DelayToActivateLevelWin": 0.4 } } ],
    "children": [
      { "name": "Ground", "components": [ { "type": "ArenaGround", "m_Root": "Disc", "m_FallTrigger": { "Root": "Fall" } } ],
        "children": [
          { "name": "Disc", "position": [0, -0.5, 0],
            "components": [ { "type": "CylinderCollider", "m_Radius": 0.5, "m_Height": 1 },
                            { "type": "NavMeshSurface", "m_Shape": "Disc", "m_Radius": 0.5, "m_Center": [0, 0.5, 0] } ] },
          { "name": "Fall", "position": [0, 2, 0],
            "components": [ { "type": "CylinderCollider", "m_IsTrigger": true, "m_Radius": 0.5, "m_Height": 1 },
                            { "type": "FallTrigger" } ] } ] },
      { "name": "Characters" },
      { "name": "Giant" },
      { "name": "Cameras", "children": [
          { "name": "CharacterFollow", "components": [ { "type": "FollowPosition" } ] },
          { "name": "Character", "components": [ { "type": "VirtualCamera", "Follow": "../CharacterFollow" } ] },
          { "name": "BallFollow", "components": [ { "type": "FollowPosition" } ] },
          { "name": "Ball", "components": [ { "type": "VirtualCamera", "Follow": "../BallFollow" } ] },
          { "name": "WinFollow", "components": [ { "type": "FollowPosition" } ] },
          { "name": "Win", "components": [ { "type": "VirtualCamera", "Follow": "../WinFollow" } ] } ] } ] })");
  nlohmann::json& arena = level["components"][0];
  arena["m_CrowdSpawnData"] = {{"m_CharacterRadiusData", nlohmann::json::parse(o.radii)}, {"m_Density", o.density}};
  arena["m_SpawnData"] = {{"m_SpawnCircleDatas", nlohmann::json::parse(o.spawnCircles)}};
  arena["m_TemplatesData"] = {{"Player", o.player}, {"Enemy", o.enemy}, {"Crowd", o.crowd}};
  nlohmann::json& ground = level["children"][0]["children"];
  ground[0]["scale"] = {o.groundSize, 1, o.groundSize};
  ground[1]["scale"] = {o.fallSize, 8, o.fallSize};
  return level.dump();
}

class CrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::prefs::PlayerPrefs::UseInMemory();
    engine::Random::InitState(20261222);
    engine::Assets::SetRoot(CROWDSUMO_ASSETS_DIR);
    engine::Assets::ClearCache();
    // Loaded before anything asks, so it is the configuration of the whole test.
    engine::Assets::LoadAsset(std::string(TEST_DATA_DIR) + "/crowd/GameConfig.json");
    ASSERT_EQ(GameConfig::Current().GamePlay.GroundSizeInBalls, 1.25f) << "the tests' own tuning";
    std::string pattern = (fs::temp_directory_path() / "crowd-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override {
    rt.DestroyAll();
    engine::Assets::ClearCache();
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  void Frame() { rt.RunFrame(k_Frame); }
  void Frames(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / k_Frame)); i < n; ++i) rt.RunFrame(k_Frame);
  }
  template <class Done>
  bool RunUntil(Done&& done, float maxSeconds) {
    for (int i = 0, n = int(std::lround(maxSeconds / k_Frame)); i < n; ++i) {
      rt.RunFrame(k_Frame);
      if (done()) return true;
    }
    return false;
  }

  GameObject* Make(const std::string& json) {
    return engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(json), "inline.json"));
  }

  // The level, after its first frame (the spawn).
  Arena* SpawnLevel(const LevelOptions& options = {}) {
    engine::Instantiate(engine::ParseTemplate(nlohmann::json::parse(LevelJson(options)), "level.json"));
    Frame();
    return Arena::Instance();
  }

  // The scene's camera, looking down on the arena as in the game scene: drags on the screen steer by it.
  GameObject* MainCamera() {
    return Make(R"({"name": "MainCamera", "tag": "MainCamera", "position": [0, 30, -22], "rotation": [55, 0, 0],
                    "components": [ { "type": "Camera" } ] })");
  }

  void StartLevel() { GameManagerBase::OnLevelStarted.Raise(); }

  static std::vector<CharacterGame*> Collectors(Arena& arena, CharacterBase::eType type) {
    std::vector<CharacterGame*> out;
    for (engine::Transform* child : arena.CharactersParent()->children())
      if (auto* c = child->gameObject().GetComponent<CharacterGame>())
        if (c->TypeCharacter() == type) out.push_back(c);
    return out;
  }
  static CharacterGame* Player(Arena& arena) {
    auto list = Collectors(arena, CharacterBase::eType::Player);
    return list.size() == 1 ? list[0] : nullptr;
  }

  // A shipped template changed by edit, in a copy of the assets folder that becomes the test's root; returns its
  // path there (the shipped one).
  std::string PatchedTemplate(const std::string& shipped, const std::function<void(nlohmann::json&)>& edit) {
    // Data may name files only inside the assets folder: the edit goes into a copy of it, the test's root.
    const fs::path root = m_Dir / "assets";
    if (!fs::exists(root)) {
      fs::copy(CROWDSUMO_ASSETS_DIR, root, fs::copy_options::recursive);
      engine::Assets::SetRoot(root);
    }
    nlohmann::json j;
    std::ifstream(root / shipped) >> j;
    edit(j);
    std::ofstream(root / shipped) << j.dump(2);
    return shipped;
  }

  // Every crowd member of the level except keep is moved far off the arena, where no collector reaches it.
  static void ParkCrowd(Arena& arena, const std::vector<CharacterPickup*>& keep = {}) {
    float x = 100;
    for (auto& ref : arena.Pickups()) {
      CharacterPickup* p = ref.Get();
      if (!p || std::find(keep.begin(), keep.end(), p) != keep.end()) continue;
      p->transform().SetPosition({x += 3, 0, 100});
    }
  }

  Subscriptions on;
  engine::Runtime rt;
  fs::path m_Dir;
};

}  // namespace crowd_test
