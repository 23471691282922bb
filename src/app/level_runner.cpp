#include "app/level_runner.h"

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/stop_signal.h"
#include "app/ui_dump.h"

#include "ads/ads_manager_base.h"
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
using TovrinSDKSlim::AdsManagerBase;
using TovrinSDKSlim::GameManagerV1::eGameState;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

namespace {
constexpr float k_Frame = 1.f / 60.f;
constexpr double k_LevelTimeLimit = 300;  // game seconds; a stuck level ends as "timeout" rather than hanging
constexpr double k_ScreenTimeLimit = 60;  // real seconds on the screens between two levels before giving up
}  // namespace

std::string LevelSummary::ToJson() const {
  nlohmann::ordered_json j = {{"level", level},
                              {"result", result},
                              {"seconds", std::round(seconds * 1000) / 1000},
                              {"battle_seconds", std::round(battleSeconds * 1000) / 1000},
                              {"coins", coins},
                              {"crowd", crowd},
                              {"picked", picked},
                              {"enemies", enemies},
                              {"enemy_picked", enemyPicked},
                              {"vanished", vanished},
                              {"ads", {{"rewarded", rewardedVideos}, {"interstitials", interstitials}}}};
  return j.dump();
}

std::string LevelSummary::ToText() const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "level %d: %s in %.1f s, coins %d, crowd %d, picked %d, %d enemies, vanished %d",
                level, result.c_str(), seconds, coins, crowd, picked, enemies, vanished);
  return buf;
}

template <class F>
bool LevelRunner::tapUntil(F&& i_Done, double i_Seconds) {
  // Real time: the screens may wait on the ad kit, which loads on real time however fast the frames run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(i_Seconds);
  while (!i_Done()) {
    if (StopSignal() || std::chrono::steady_clock::now() >= until) return false;
    m_Screens.Act();
    engine::Runtime::Current().RunFrame(k_Frame);
  }
  return true;
}

LevelSummary LevelRunner::playOne() {
  LevelSummary s;
  // Every ad outcome reaches the global holders, whoever asked for the ad.
  engine::Subscriptions adsSeen;
  adsSeen.Add(AdsManagerBase::RewardVideoEventsGlobal.CloseEvent, [&s](const std::string&, bool i_Success) {
    if (i_Success) ++s.rewardedVideos;
  });
  adsSeen.Add(AdsManagerBase::InterstitialEventsGlobal.ShownEvent, [&s](const std::string&) { ++s.interstitials; });
  GameManager* gm = GameManager::Instance();
  auto& storage = QB::Game::Managers::Managers::Instance()->Storage;
  s.level = storage->CurrentLevel();
  s.result = "timeout";
  if (!tapUntil([gm] { return gm->GameState == eGameState::Playing; }, k_ScreenTimeLimit)) {
    s.result = "not started";
    return s;
  }
  double start = engine::Time::time();
  engine::Ref<Arena> arena(Arena::Instance());
  double battleAt = -1;
  engine::Subscriptions battleStart;
  battleStart.Add(Arena::OnStartToBall, [&battleAt](Arena*) { battleAt = engine::Time::time(); });
  while (engine::Time::time() - start < k_LevelTimeLimit && !StopSignal()) {
    if (!m_Screens.Act()) m_Bot.Act();  // the start tap's finger lifts first
    engine::Runtime::Current().RunFrame(k_Frame);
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
  battleStart.Clear();
  m_Bot.Release();
  if (StopSignal()) return s;  // left as it stands: no reset, no taps
  if (Arena* a = arena.Get()) {
    s.crowd = a->Count();
    s.vanished = a->VanishedCount() + a->DieCount();
  }
  for (CharacterGame* c : engine::FindObjectsOfType<CharacterGame>(true)) {
    if (c->TypeCharacter() == CharacterBase::eType::Player) s.picked = c->PickupCount();
    if (c->TypeCharacter() == CharacterBase::eType::Enemy) s.enemyPicked.push_back(c->PickupCount());
  }
  s.enemies = int(s.enemyPicked.size());

  // The end screens: the completed screen's coins fly to the counter and move on to the next level; the failed
  // screen restarts. Either ends in a game reset.
  bool reset = false;
  engine::Subscriptions resetDone;
  resetDone.Add(GameManagerBase::OnGameReset, [&reset] { reset = true; });
  if (s.result == "timeout") gm->ResetGame();
  if (!tapUntil([&reset] { return reset; }, k_ScreenTimeLimit) && !StopSignal())
    s.result += ", stuck on the end screens";
  resetDone.Clear();
  s.coins = storage->CoinsAmount();
  return s;
}

int LevelRunner::Run(int levels) {
  for (int i = 0; i < levels; ++i) {
    LevelSummary s = playOne();
    // A level a signal cut short has no summary: it has not ended.
    if (StopSignal()) return StoppedStatus();
    std::printf("%s\n", m_Json ? s.ToJson().c_str() : s.ToText().c_str());
    std::fflush(stdout);
    if (s.result == "not started" || s.result.find("stuck") != std::string::npos) {
      std::fprintf(stderr, "crowdsumo: the screens did not lead on (%s); the open screens and buttons:\n%s\n",
                   s.result.c_str(), DumpInterface().dump(2).c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace app
