/*
 * Moves a level between its states and tells the other managers and listeners about each step.
 * Start announces the first level through LevelLoaded, and both resets return to Idle and announce
 * the next one the same way. Level transitions set GameState before anything else and raise their
 * static event after the managers have been told, so listeners see the new state. GameOver picks
 * between the two failure paths, and the debug shortcuts drive these same methods. Calls to
 * virtual methods here reach the game's overrides.
 */
#include "core/game_manager_base.h"

#include <algorithm>
#include <string_view>

#include "ads/ads_manager_base.h"
#include "analytics/analytics_manager_base.h"
#include "core/game_config_base.h"
#include "core/managers_base.h"
#include "core/shortcuts_manager.h"
#include "core/storage_manager_base.h"
#include "core/tween_ids_base.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tween.h"
#include "remote/remote_settings_manager.h"

namespace TovrinSDKSlim::GameManagerV1 {

namespace {
// Managers the registry does not hold are skipped, so a scene without ads or analytics still plays.
AdsManagerBase* ads() {
  return ManagersBase::Current()->Ads.Get();
}
AnalyticsManagerBase* analytics() {
  return ManagersBase::Current()->Analytics.Get();
}
StorageManagerBase* storage() {
  return ManagersBase::Current()->Storage.Get();
}
// Returns a reference, unlike the helpers above, so either the registry or the singleton must
// supply an object.
RemoteSettingsManager& remoteSettings() {
  RemoteSettingsManager* fromRegistry = ManagersBase::Current()->RemoteSettings.Get();
  return fromRegistry ? *fromRegistry : *RemoteSettingsManager::Instance();
}
}  // namespace

// Read afresh on each call, so a changed remote value counts from the next GameOver.
int GameManagerBase::MaxContinueAmount() const {
  return remoteSettings().FirebaseRemoteConfig.MaxContinueAmount.Value();
}

void GameManagerBase::SetMaxContinueAmount(int i_Value) {
  remoteSettings().FirebaseRemoteConfig.MaxContinueAmount.SetValue(i_Value);
}

void GameManagerBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  engine::Application::SetTargetFrameRate(k_DefaultFPS);
  GameConfigBase::CurrentBase().DebugBase().CreateDebugObjects();
  if (auto* s = storage()) {
    s->SetGameOverSessionAttempts(0);
    s->SetGameWonSessionAttempts(0);
  }
  GameState = eGameState::Idle;
  CurrContinueAmount = 0;
  // Dispatches to the game's override, so the game's own exclusion list already applies at
  // start-up.
  KillAllTweensWithExclusionsList();
  engine::Time::SetTimeScale(1);
}

// One table of name and operation pairs, so a new shortcut needs a single line here. The member
// pointers refer to virtual methods, and an override is therefore what runs.
template <class F>
void GameManagerBase::forEachShortcut(F&& i_Action) {
  i_Action(ShortcutsManager::k_LevelComplete, &GameManagerBase::SimulateLevelCompleted);
  i_Action(ShortcutsManager::k_LevelFailedWithRevive, &GameManagerBase::SimulateLevelFailedWithRevive);
  i_Action(ShortcutsManager::k_LevelFailed, &GameManagerBase::SimulateLevelFailed);
  i_Action(ShortcutsManager::k_PreviousLevel, &GameManagerBase::SimulatePrevLevel);
  i_Action(ShortcutsManager::k_NextLevel, &GameManagerBase::SimulateNextLevel);
  i_Action(ShortcutsManager::k_ResetLevel, &GameManagerBase::SimulateResetLevel);
  i_Action(ShortcutsManager::k_ResetGame, &GameManagerBase::SimulateResetGame);
}

void GameManagerBase::OnEnable() {
  m_Subscriptions.Add(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, this,
                      &GameManagerBase::OnFirebaseRemotConfigUpdated);
  ShortcutsManager* shortcuts = ShortcutsManager::Instance();
  forEachShortcut([&](std::string_view i_Name, void (GameManagerBase::*i_Operation)()) {
    // GameLoopAction must know every name in the table, since its result is dereferenced at once.
    m_Subscriptions.Add(*shortcuts->GameLoopAction(i_Name), this, i_Operation);
  });
}

void GameManagerBase::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void GameManagerBase::Start() {
  Singleton::Start();
  LevelLoaded();
}

void GameManagerBase::LevelLoaded() {
  if (auto* a = ads()) a->LevelLoaded();
  if (auto* a = analytics()) a->LevelLoaded();
  OnLevelLoaded.Raise();
}

void GameManagerBase::StartGame() {
  if (GameState == eGameState::Idle) LevelStarted();
}

void GameManagerBase::LevelStarted() {
  GameState = eGameState::Playing;
  CurrContinueAmount = 0;
  if (auto* a = analytics()) a->LevelStarted();
  OnLevelStarted.Raise();
}

void GameManagerBase::LevelCompleted() {
  GameState = eGameState::Finished;
  // Counted before analytics and ads are told, so either of them reads the total with this win
  // included.
  if (auto* s = storage()) s->SetGameWonSessionAttempts(s->GameWonSessionAttempts() + 1);
  if (auto* a = analytics()) a->LevelCompleted();
  if (auto* a = ads()) a->LevelCompleted();
  OnLevelCompleted.Raise();
}

void GameManagerBase::GameOver(bool i_ForceNoContinue) {
  // With a maximum of 1, the first failure compares 0 >= 1 and offers a continue; LevelContinue
  // raises the count to 1, and the next failure compares 1 >= 1 and ends the level. A maximum of 0
  // never offers one.
  if (CurrContinueAmount >= MaxContinueAmount() || i_ForceNoContinue) {
    LevelFailedNoContinue();
  } else {
    LevelFailed();
  }
}

void GameManagerBase::LevelFailed() {
  // Nothing is counted or reported yet, because the player may still continue. Only
  // LevelFailedNoContinue adds to the attempts and informs analytics and ads, so a revived level
  // is not recorded as lost.
  GameState = eGameState::GamePreOver;
  OnLevelFailed.Raise();
}

void GameManagerBase::LevelFailedNoContinue() {
  GameState = eGameState::GameOver;
  if (auto* s = storage()) s->SetGameOverSessionAttempts(s->GameOverSessionAttempts() + 1);
  if (auto* a = analytics()) a->LevelFailed();
  if (auto* a = ads()) a->LevelFailed();
  OnLevelFailedNoContinue.Raise();
}

void GameManagerBase::LevelContinue() {
  GameState = eGameState::Playing;
  ++CurrContinueAmount;
  if (auto* a = analytics()) a->LevelContinued();
  OnLevelContinue.Raise();
}

void GameManagerBase::ResetGame() {
  GameState = eGameState::Idle;
  CurrContinueAmount = 0;
  // The kill comes before the event, so tweens that listeners start in answer to OnGameReset are
  // not caught by it.
  KillAllTweensWithExclusionsList();
  // Restored here so that the next level does not inherit slowed time.
  engine::Time::SetTimeScale(1);
  OnGameReset.Raise();
  LevelLoaded();
}

void GameManagerBase::ResetLevel() {
  GameState = eGameState::Idle;
  CurrContinueAmount = 0;
  KillAllTweensWithExclusionsList();
  engine::Time::SetTimeScale(1);
  OnLevelReset.Raise();
  LevelLoaded();
}

void GameManagerBase::PauseGame() {
  // Only Playing turns into Paused, so a pause and unpause on the welcome screen or after a
  // failure cannot put the game into Playing. The event is raised in every state.
  if (GameState == eGameState::Playing) GameState = eGameState::Paused;
  OnGamePause.Raise();
}

void GameManagerBase::UnPauseGame() {
  if (GameState == eGameState::Paused) GameState = eGameState::Playing;
  OnGameUnPause.Raise();
}

void GameManagerBase::RaiseOnLevelCompleted() {
  // Raises the event alone: state, counters, analytics and ads stay untouched.
  OnLevelCompleted.Raise();
}

void GameManagerBase::RaiseOnLevelContinue() {
  OnLevelContinue.Raise();
}

void GameManagerBase::SetDefaultFPS() {
  engine::Application::SetTargetFrameRate(k_DefaultFPS);
}

void GameManagerBase::KillAllTweensWithExclusionsList() {
  engine::tween::KillAllExcept(TweenIdsBase::BaseExclusionList());
}

void GameManagerBase::startIfNotPlaying() {
  if (GameState == eGameState::Playing) return;
  ResetGame();
  StartGame();
}

void GameManagerBase::SimulateLevelCompleted() {
  startIfNotPlaying();
  LevelCompleted();
}

void GameManagerBase::SimulateLevelFailedWithRevive() {
  startIfNotPlaying();
  // A maximum of 0 would send GameOver down the no-continue path. Raising it to 1 and clearing the
  // count gives 0 >= 1, which is false, so the revive offer follows. The new maximum stays set
  // afterwards.
  if (MaxContinueAmount() == 0) SetMaxContinueAmount(1);
  CurrContinueAmount = 0;
  GameOver(false);
}

void GameManagerBase::SimulateLevelFailed() {
  startIfNotPlaying();
  GameOver(true);
}

void GameManagerBase::SimulatePrevLevel() {
  if (auto* a = ads()) a->SetShortcutKeyPress();
  // At DefaultStartlevel the subtraction gives one less and max brings it back, so the shortcut
  // just reloads that level. The number is stored before the reset, because the reset ends in
  // LevelLoaded and its listeners should find the new level.
  if (auto* s = storage()) s->SetCurrentLevel(std::max(s->CurrentLevel() - 1, s->DefaultStartlevel));
  ResetGame();
}

void GameManagerBase::SimulateNextLevel() {
  if (auto* a = ads()) a->SetShortcutKeyPress();
  if (auto* s = storage()) s->SetCurrentLevel(s->CurrentLevel() + 1);
  ResetGame();
}

void GameManagerBase::SimulateResetLevel() {
  // Ads are told first, since the reset below calls their LevelLoaded.
  if (auto* a = ads()) a->SetShortcutKeyPress();
  startIfNotPlaying();
  ResetLevel();
}

void GameManagerBase::SimulateResetGame() {
  if (auto* a = ads()) a->SetShortcutKeyPress();
  ResetGame();
}

}  // namespace TovrinSDKSlim::GameManagerV1
