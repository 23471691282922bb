#pragma once
// Interstitial pacing: after each level load the ads manager asks whether an interstitial is due, and this rule
// engine answers from the remote thresholds and storage's cool-down counter. Time-based mode (either remote
// cool-down above 0): any eligible level end shows one once the cool-down has run out. Counter mode: every N-th
// completed level and every M-th final failure, N and M remote counters; one due while nothing is loaded (or during
// a cool-down) waits as pending and is served at the next level end of either kind. Lives as long as the ads manager;
// nothing of it is stored between launches.
namespace TovrinSDKSlim {

class AdsManagerBase;

class InterstitialHandler {
 public:
  enum class InterstitialType { LevelFailed = 0, LevelCompleted = 1, TimeBased = 2 };

  explicit InterstitialHandler(AdsManagerBase* i_Owner = nullptr) : m_Owner(i_Owner) {}
  void SetOwner(AdsManagerBase* i_Owner) { m_Owner = i_Owner; }

  void TryShowInterstitial(InterstitialType i_InterstitialType);

  // --- Properties, evaluated at each use.
  int CurrentLevel() const;
  int InterstitialLevelFailedCounter();  // loads the remote value when below 0
  void SetInterstitialLevelFailedCounter(int i_Value) { m_InterstitialLevelFailedCounter = i_Value; }
  int InterstitialLevelCompleteCounter();
  void SetInterstitialLevelCompleteCounter(int i_Value) { m_InterstitialLevelCompleteCounter = i_Value; }
  bool IsInterstitialRemotelyEnabled() const;
  bool IsInterstitialRemoteLevelFailedCounterPositive() const;
  bool IsInterstitialRemoteLevelCompletedCounterPositive() const;
  int InterstitialCoolDownCounter() const;
  bool IsInterstitialCoolDownSatisfied() const;
  int InterstitialCoolDown() const;
  int InterstitialMinLevel() const;
  bool IsInterstitialPendingToShow() const { return m_IsInterstitialPendingToShow; }

  // --- Per type (TimeBased uses neither counter).
  bool IsInterstitialRemoteCounterPositive(InterstitialType i_Type) const;
  int GetInterstitialCounter(InterstitialType i_Type);
  void SetInterstitialCounter(InterstitialType i_Type, int i_Value);
  void DecreaseInterstitialCounter(InterstitialType i_Type);

 private:
  void countedRule(InterstitialType i_Type);
  void timeRule();
  void pendingRule();
  void showInterstitial();

  AdsManagerBase* m_Owner;
  int m_InterstitialLevelFailedCounter = -1;
  int m_InterstitialLevelCompleteCounter = -1;
  bool m_IsInterstitialPendingToShow = false;
};

}  // namespace TovrinSDKSlim
