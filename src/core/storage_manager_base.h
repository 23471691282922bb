#pragma once
// The player's progress, counters and settings. Persistent values live in the preference store and are read on every
// access and written on every assignment, never cached; per-launch values live in fields and start afresh at each
// launch. Wakes first of all managers (-300), so the launch counter is current when anyone reads it.
//
// A won level's award is paid once: the win and the coins credited while its coins fly are held in memory (the
// counters read them at once) and stored together with the advance to the next level, in one write. A crash in
// between replays the level unpaid; it never finds the level paid but not advanced. Values read back are kept to
// what the game can use: counters and coins never below 0, levels never below 1, sums saturate.
#include "core/execution_order_base.h"
#include "core/singleton.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {
class StorageManager;
}

namespace TovrinSDKSlim {

class StorageManagerBase : public Singleton<QB::Game::Managers::StorageManager> {
  ENGINE_EXECUTION_ORDER(eExecutionOrderBase::StorageManager)
 public:
  // Raised with the new total on every write of the coin total, an unchanged one included.
  inline static engine::Event<int> OnCoinsAmountChanged;

  // Persistent.
  int GameLaunchCount() const;
  void SetGameLaunchCount(int i_Value);
  bool IsGDPRConsentGiven() const;
  void SetIsGDPRConsentGiven(bool i_Value);
  int CurrentLevelAttempts() const;
  int TotalAttempts() const;
  int TotalGameWins() const;
  int HighScore() const;
  int HighScoreLevel() const;  // DefaultStartlevel until a level was reached
  int CoinsAmount() const;  // stored coins plus those credited to an award not yet stored
  void SetCoinsAmount(int i_Value);
  // Adds coins that landed on the counter (announced like a write): held with the award while a won level's award
  // is open, stored at once otherwise.
  void CreditCoins(int i_Amount);
  bool IsSFXMuted() const;
  void SetIsSFXMuted(bool i_Value);
  bool IsMusicMuted() const;
  void SetIsMusicMuted(bool i_Value);
  bool IsVibrationOn() const;
  void SetIsVibrationOn(bool i_Value);
  int TotalVideosWatched() const;
  void SetTotalVideosWatched(int i_Value);
  int TotalInterstitialsWatched() const;
  void SetTotalInterstitialsWatched(int i_Value);

  // The launch counter is incremented at wake, so the first launch reads 1.
  bool IsFirstLaunch() const { return GameLaunchCount() < 2; }

  // Per launch.
  int DefaultStartlevel = 1;  // first level number; set in the scene
  virtual int CurrentLevel() const { return m_CurrentLevel; }
  // Only ever raises HighScoreLevel; a new level number restarts its attempt count. Ends an open award: its win
  // and coins are stored in the same write as the level.
  virtual void SetCurrentLevel(int i_Value);
  int CurrentScore() const { return m_CurrentScore; }
  void SetCurrentScore(int i_Value);
  int GameOverSessionAttempts() const { return m_GameOverSessionAttempts; }
  // A rise counts one attempt of this level and in total; setting 0 at launch counts nothing.
  void SetGameOverSessionAttempts(int i_Value);
  int GameWonSessionAttempts() const { return m_GameWonSessionAttempts; }
  // A rise counts one win in total and opens the level's award.
  void SetGameWonSessionAttempts(int i_Value);
  // True until the first level of this launch ends in a win or a failure without continue.
  bool IsFirstAttempt() const { return m_IsFirstAttempt; }
  // Whole seconds left before another interstitial may show; the ads manager sets it, Update counts it down.
  int InterstitialCoolDownCounter = 0;

  // Developer buttons.
  void ClearAllPrefs();
  void OpenPersistentPath();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void Update() override;

  void setCurrentLevelAttempts(int i_Value);
  void setTotalAttempts(int i_Value);
  void setTotalGameWins(int i_Value);
  void setHighScore(int i_Value);
  void setHighScoreLevel(int i_Value);

  int m_CurrentLevel = 0;
  int m_CurrentScore = 0;
  int m_GameOverSessionAttempts = 0;
  int m_GameWonSessionAttempts = 0;
  bool m_IsFirstAttempt = true;
  // The open award: wins and coins counted but not yet stored.
  int m_UnstoredWins = 0;
  int m_UnstoredCoins = 0;
  float m_Timer = 0;  // seconds gathered towards the next step of the cool-down
};

}  // namespace TovrinSDKSlim
