#pragma once
// The SDK's game-loop state machine: owns the game state, counts continues and raises the game events every other
// part listens to. The game's GameManager adds which screens open on each transition and which gameplay events end
// a level.
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {
class GameManager;
}  // namespace QB::Game::Managers

namespace TovrinSDKSlim::GameManagerV1 {

enum class eGameState {
  Idle = 0,  // level loaded, waiting for the player (welcome screen)
  Playing = 1,
  Paused = 2,
  GamePreOver = 3,  // failed, a continue is offered
  GameOver = 4,     // failed, no continue
  Finished = 5,     // completed
  IsReloading = 6,  // declared; no transition enters it
};

class GameManagerBase : public Singleton<QB::Game::Managers::GameManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::GameManager)
 public:
  using GameEvent = engine::Event<>;
  using LevelEvent = engine::Event<>;

  inline static GameEvent OnGameReset;
  inline static GameEvent OnGamePause;
  inline static GameEvent OnGameUnPause;
  inline static GameEvent OnLevelReset;
  inline static LevelEvent OnLevelContinue;
  inline static LevelEvent OnLevelStarted;
  inline static LevelEvent OnLevelCompleted;
  inline static LevelEvent OnLevelLoaded;
  inline static LevelEvent OnLevelFailed;
  inline static LevelEvent OnLevelFailedNoContinue;

  static constexpr int k_DefaultFPS = 60;

  eGameState GameState = eGameState::Idle;
  int CurrContinueAmount = 0;  // continues used in the current level

  // The remote value "MaxContinueAmount" (default 1), kept in the preference store, not here.
  int MaxContinueAmount() const;
  void SetMaxContinueAmount(int i_Value);

  // Starts the level from Idle; ignored in any other state, so repeated taps cannot restart a running level.
  virtual void StartGame();
  virtual void LevelStarted();
  virtual void LevelCompleted();
  // Fails the level, offering a continue unless forced or none is left.
  virtual void GameOver(bool i_ForceNoContinue);
  virtual void LevelContinue();
  virtual void ResetGame();
  // Debug only: like a game reset without fade or screens, raising OnLevelReset.
  virtual void ResetLevel();
  virtual void PauseGame();
  virtual void UnPauseGame();
  void RaiseOnLevelCompleted();
  void RaiseOnLevelContinue();
  void SetDefaultFPS();

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  virtual void LevelFailed();
  virtual void LevelFailedNoContinue();
  virtual void LevelLoaded();
  virtual void KillAllTweensWithExclusionsList();
  virtual void OnFirebaseRemotConfigUpdated(bool i_IsUpdated) {}

  virtual void SimulateLevelCompleted();
  virtual void SimulateLevelFailedWithRevive();
  virtual void SimulateLevelFailed();
  virtual void SimulatePrevLevel();
  virtual void SimulateNextLevel();
  virtual void SimulateResetLevel();
  virtual void SimulateResetGame();

 private:
  // The shortcut names and the Simulate operations behind them.
  template <class F>
  void forEachShortcut(F&& i_Action);
  void startIfNotPlaying();

  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::GameManagerV1
