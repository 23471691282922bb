/*
 * Decides at a level end whether an interstitial is shown, passing the remote switch and minimum
 * level first and then either the time rule or the counted rule. Each counted type has a local
 * countdown that is filled from the remote value when negative, so writing -1 asks for a reload at
 * the next read. Both counted types share one pending flag, which takes precedence over counting
 * while set. The cool-down is only read from storage here, not changed.
 */
#include "ads/interstitial_handler.h"

#include "ads/ads_manager_base.h"
#include "analytics/analytics_manager_base.h"
#include "core/managers_base.h"
#include "core/storage_manager_base.h"
#include "remote/firebase_remote_config_base.h"

namespace TovrinSDKSlim {

namespace {
const FirebaseRemoteConfigBase& remote() {
  return AdsManagerBase::RemoteConfig();
}
}  // namespace

void InterstitialHandler::TryShowInterstitial(InterstitialType i_InterstitialType) {
  if (!IsInterstitialRemotelyEnabled()) return;
  // The minimum level itself is eligible: with a minimum of 5, level 4 is refused and level 5
  // passes.
  if (CurrentLevel() < InterstitialMinLevel()) return;
  if (i_InterstitialType == InterstitialType::TimeBased)
    timeRule();
  else
    countedRule(i_InterstitialType);
}

// Keeps no pending state: a call during the cool-down is simply dropped, and the next one tests
// again.
void InterstitialHandler::timeRule() {
  if (IsInterstitialCoolDownSatisfied()) showInterstitial();
}

// With a remote value of 3, the first call loads 3 and leaves 2, the second leaves 1, and the
// third reaches 0, when the ad is due. If it can be shown at once, -1 is stored and the next call
// loads the remote value again.
void InterstitialHandler::countedRule(InterstitialType i_Type) {
  // While an ad is owed, neither countdown moves; a level end of either counted type just tries to
  // serve it.
  if (m_IsInterstitialPendingToShow) {
    pendingRule();
    return;
  }
  // A remote value of 0 or less turns this type off. Without the check, 0 would be due on each
  // call: it is loaded, lowered to -1, then reloaded as 0 by the next read.
  if (!IsInterstitialRemoteCounterPositive(i_Type)) return;
  DecreaseInterstitialCounter(i_Type);
  if (GetInterstitialCounter(i_Type) != 0) return;
  if (!IsInterstitialCoolDownSatisfied()) {
    SetInterstitialCounter(i_Type, -1);
    m_IsInterstitialPendingToShow = true;
    return;
  }
  if (m_Owner && m_Owner->IsInterstitialLoaded()) {
    showInterstitial();
    SetInterstitialCounter(i_Type, -1);
    return;
  }
  m_IsInterstitialPendingToShow = true;
}

// The flag stays set until the cool-down is over and an ad is loaded, so an owed ad is retried
// rather than lost.
void InterstitialHandler::pendingRule() {
  if (m_IsInterstitialPendingToShow && IsInterstitialCoolDownSatisfied() && m_Owner &&
      m_Owner->IsInterstitialLoaded()) {
    showInterstitial();
    m_IsInterstitialPendingToShow = false;
  }
}

void InterstitialHandler::showInterstitial() {
  if (m_Owner) m_Owner->ShowInterstitial({}, RewardVideoPlacementIDs::None);
}

int InterstitialHandler::CurrentLevel() const {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  if (managers && managers->Analytics) return managers->Analytics->CurrentLevel();
  // Without an analytics manager, the level it would report with its default (zero-based) offset.
  StorageManagerBase* storage = managers ? managers->Storage.Get() : nullptr;
  // The level falls back to 1 when neither managers nor storage exist.
  return (storage ? storage->CurrentLevel() : 0) + 1;
}

// A remote change takes effect when the countdown is next reloaded, not in the middle of a count.
int InterstitialHandler::InterstitialLevelFailedCounter() {
  if (m_InterstitialLevelFailedCounter < 0)
    m_InterstitialLevelFailedCounter = remote().InterstitialLevelFailedCounter.Value();
  return m_InterstitialLevelFailedCounter;
}

int InterstitialHandler::InterstitialLevelCompleteCounter() {
  if (m_InterstitialLevelCompleteCounter < 0)
    m_InterstitialLevelCompleteCounter = remote().InterstitialLevelCompleteCounter.Value();
  return m_InterstitialLevelCompleteCounter;
}

bool InterstitialHandler::IsInterstitialRemotelyEnabled() const {
  return remote().IsInterstitialEnabled.Value();
}

bool InterstitialHandler::IsInterstitialRemoteLevelFailedCounterPositive() const {
  return remote().InterstitialLevelFailedCounter.Value() > 0;
}

bool InterstitialHandler::IsInterstitialRemoteLevelCompletedCounterPositive() const {
  return remote().InterstitialLevelCompleteCounter.Value() > 0;
}

// Missing managers or storage give 0, which counts as a finished cool-down.
int InterstitialHandler::InterstitialCoolDownCounter() const {
  ManagersBase* managers = ManagersBase::CurrentIfAny();
  StorageManagerBase* storage = managers ? managers->Storage.Get() : nullptr;
  return storage ? storage->InterstitialCoolDownCounter : 0;
}

bool InterstitialHandler::IsInterstitialCoolDownSatisfied() const {
  return InterstitialCoolDownCounter() <= 0;
}

int InterstitialHandler::InterstitialCoolDown() const {
  return remote().InterstitialCoolDown.Value();
}

int InterstitialHandler::InterstitialMinLevel() const {
  return remote().InterstitialMinLevel.Value();
}

bool InterstitialHandler::IsInterstitialRemoteCounterPositive(InterstitialType i_Type) const {
  switch (i_Type) {
    case InterstitialType::LevelFailed:
      return IsInterstitialRemoteLevelFailedCounterPositive();
    case InterstitialType::LevelCompleted:
      return IsInterstitialRemoteLevelCompletedCounterPositive();
    case InterstitialType::TimeBased:
      return false;
  }
  return false;
}

int InterstitialHandler::GetInterstitialCounter(InterstitialType i_Type) {
  switch (i_Type) {
    case InterstitialType::LevelFailed:
      return InterstitialLevelFailedCounter();
    case InterstitialType::LevelCompleted:
      return InterstitialLevelCompleteCounter();
    case InterstitialType::TimeBased:
      return 0;
  }
  return 0;
}

// TimeBased matches neither test, so nothing is written for it.
void InterstitialHandler::SetInterstitialCounter(InterstitialType i_Type, int i_Value) {
  if (i_Type == InterstitialType::LevelFailed) SetInterstitialLevelFailedCounter(i_Value);
  if (i_Type == InterstitialType::LevelCompleted) SetInterstitialLevelCompleteCounter(i_Value);
}

// Reading through the getter first loads the remote value if needed, so the subtraction starts
// from N and not from -1.
void InterstitialHandler::DecreaseInterstitialCounter(InterstitialType i_Type) {
  if (i_Type == InterstitialType::TimeBased) return;
  SetInterstitialCounter(i_Type, GetInterstitialCounter(i_Type) - 1);
}

}  // namespace TovrinSDKSlim
