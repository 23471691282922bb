#include "app/level_runner.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/game_config.h"
#include "core/game_manager.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "game/arena/arena.h"
#include "game/characters/character_game.h"
#include "platform/engine/game_object.h"

namespace app {

using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Managers::GameManager;
using QB::Game::Objects::Arena;
using TovrinSDKSlim::GameManagerV1::eGameState;

namespace {
constexpr float k_Frame = 1.f / 60.f;
constexpr double k_LevelTimeLimit = 300;  // game seconds; a stuck level ends as "timeout" rather than hanging
constexpr int k_LevelReward = 90;  // coins of a won level without the rewarded video
}  // namespace

std::string LevelSummary::ToJson() const {
  nlohmann::ordered_json j = {{"level", level},     {"result", result},   {"seconds", std::round(seconds * 1000) / 1000}, {"battle_seconds", std::round(battleSeconds * 1000) / 1000}, {"coins", coins},
                      {"crowd", crowd},     {"picked", picked},   {"enemies", enemies},
                      {"enemy_picked", enemyPicked}, {"vanished", vanished}};
  return j.dump();
}

std::string LevelSummary::ToText() const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "level %d: %s in %.1f s, coins %d, crowd %d, picked %d, %d enemies, vanished %d", level,
                result.c_str(), seconds, coins, crowd, picked, enemies, vanished);
  return buf;
}

void CreditWonLevel() {
  auto& storage = QB::Game::Managers::Managers::Instance()->Storage;
  storage->SetCoinsAmount(storage->CoinsAmount() + k_LevelReward);
  storage->SetCurrentLevel(storage->CurrentLevel() + 1);
}

void LevelRunner::frame() {
  m_Bot.Act();
  engine::Runtime::Current().RunFrame(k_Frame);
}

LevelSummary LevelRunner::playOne() {
  LevelSummary s;
  // Let the freshly built level spawn (its first frame) before the tap.
  for (int i = 0; i < 3; ++i) engine::Runtime::Current().RunFrame(k_Frame);
  GameManager* gm = GameManager::Instance();
  auto& storage = QB::Game::Managers::Managers::Instance()->Storage;
  s.level = storage->CurrentLevel();
  double start = engine::Time::time();
  gm->StartGame();
  engine::Ref<Arena> arena(Arena::Instance());
  double battleAt = -1;
  uint64_t token = Arena::OnStartToBall.AddCallback([&battleAt](Arena*) { battleAt = engine::Time::time(); });
  s.result = "timeout";
  while (engine::Time::time() - start < k_LevelTimeLimit) {
    frame();
    if (gm->GameState == eGameState::Finished) {
      s.result = "won";
      break;
    }
    if (gm->GameState == eGameState::GameOver || gm->GameState == eGameState::GamePreOver) {
      s.result = "lost";
      break;
    }
  }
  s.seconds = engine::Time::time() - start;
  s.battleSeconds = battleAt < 0 ? 0 : engine::Time::time() - battleAt;
  Arena::OnStartToBall.RemoveToken(token);
  m_Bot.Release();
  if (Arena* a = arena.Get()) {
    s.crowd = a->Count();
    s.vanished = a->VanishedCount() + a->DieCount();
  }
  for (CharacterGame* c : engine::FindObjectsOfType<CharacterGame>(true)) {
    if (c->TypeCharacter() == CharacterBase::eType::Player) s.picked = c->PickupCount();
    if (c->TypeCharacter() == CharacterBase::eType::Enemy) s.enemyPicked.push_back(c->PickupCount());
  }
  s.enemies = int(s.enemyPicked.size());

  if (s.result == "won") {
    // What the completed screen does until it exists: shown after its delay, it credits the base reward and moves
    // on to the next level.
    double shown = engine::Time::unscaledTime() + QB::Game::Data::GameConfig::Current().Menus.DelayToShowLevelComplete;
    while (engine::Time::unscaledTime() < shown) engine::Runtime::Current().RunFrame(k_Frame);
    CreditWonLevel();
  }
  s.coins = storage->CoinsAmount();
  return s;
}

int LevelRunner::Run(int levels) {
  for (int i = 0; i < levels; ++i) {
    LevelSummary s = playOne();
    std::printf("%s\n", m_Json ? s.ToJson().c_str() : s.ToText().c_str());
    std::fflush(stdout);
    GameManager::Instance()->ResetGame();
    engine::Runtime::Current().RunFrame(k_Frame);  // the old level goes at the end of this frame
  }
  return 0;
}

}  // namespace app
