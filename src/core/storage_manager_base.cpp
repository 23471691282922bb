/*
 * Keeps the player's progress, coins and settings in the preference store, but holds a fresh win
 * and its coins in memory until the level advances. SetGameWonSessionAttempts counts the win,
 * CreditCoins then parks coins beside it, and SetCurrentLevel writes both in one transaction with
 * the level's progress. The getters add the waiting part to the stored one, so readers see the
 * award at once.
 */
#include "core/storage_manager_base.h"

#include <algorithm>
#include <climits>

#include "core/prefs_bool.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

namespace {
// These strings are the keys of values already stored on players' devices; after a rename the old
// value would read as missing.
constexpr const char* k_GameLaunchCount = "GameLaunchCount";
constexpr const char* k_IsGDPRConsentGiven = "IsGDPRConsentGiven";
constexpr const char* k_CurrentLevelAttempts = "CurrentLevelAttempts";
constexpr const char* k_TotalAttempts = "TotalAttempts";
constexpr const char* k_TotalGameWins = "TotalGameWins";
constexpr const char* k_HighScore = "HighScore";
constexpr const char* k_HighScoreLevel = "HighScoreLevel";
constexpr const char* k_CoinsAmount = "CoinsAmount";
constexpr const char* k_IsSFXMuted = "IsSFXMuted";
constexpr const char* k_IsMusicMuted = "IsMusicMuted";
constexpr const char* k_IsVibrationOn = "IsVibrationOn";
constexpr const char* k_TotalVideosWatched = "TotalVideosWatched";
constexpr const char* k_TotalInterstitialsWatched = "TotalInterstitialsWatched";

// Another build, a tool or a damaged row may have stored any number; a count below zero is read as zero.
int readCount(const char* i_Key) {
  return std::max(PlayerPrefs::GetInt(i_Key, 0), 0);
}

// Counts and coins stop at the largest int instead of wrapping to a negative.
int plus(int i_A, int i_B) {
  // The sum is formed in long long, so INT_MAX plus 1 is cut to INT_MAX before the cast, and 5
  // plus -8 gives 0.
  return int(std::clamp<long long>((long long)i_A + i_B, 0, INT_MAX));
}
}  // namespace

int StorageManagerBase::GameLaunchCount() const {
  return readCount(k_GameLaunchCount);
}
void StorageManagerBase::SetGameLaunchCount(int i_Value) {
  PlayerPrefs::SetInt(k_GameLaunchCount, i_Value);
}

bool StorageManagerBase::IsGDPRConsentGiven() const {
  return PrefsBool::GetBool(k_IsGDPRConsentGiven, false);
}
void StorageManagerBase::SetIsGDPRConsentGiven(bool i_Value) {
  PrefsBool::SetBool(k_IsGDPRConsentGiven, i_Value);
}

int StorageManagerBase::CurrentLevelAttempts() const {
  return readCount(k_CurrentLevelAttempts);
}
void StorageManagerBase::setCurrentLevelAttempts(int i_Value) {
  PlayerPrefs::SetInt(k_CurrentLevelAttempts, i_Value);
}

int StorageManagerBase::TotalAttempts() const {
  return readCount(k_TotalAttempts);
}
void StorageManagerBase::setTotalAttempts(int i_Value) {
  PlayerPrefs::SetInt(k_TotalAttempts, i_Value);
}

int StorageManagerBase::TotalGameWins() const {
  // With 12 wins stored and one waiting this returns 13, the same total SetCurrentLevel will
  // store.
  return plus(readCount(k_TotalGameWins), m_UnstoredWins);
}
void StorageManagerBase::setTotalGameWins(int i_Value) {
  PlayerPrefs::SetInt(k_TotalGameWins, i_Value);
}

int StorageManagerBase::HighScore() const {
  return readCount(k_HighScore);
}
void StorageManagerBase::setHighScore(int i_Value) {
  PlayerPrefs::SetInt(k_HighScore, i_Value);
}

int StorageManagerBase::HighScoreLevel() const {
  // Below 1 the level screens and the level table have nothing to show; one short of the largest int leaves room
  // for the advance.
  return std::clamp(PlayerPrefs::GetInt(k_HighScoreLevel, DefaultStartlevel), 1, INT_MAX - 1);
}
void StorageManagerBase::setHighScoreLevel(int i_Value) {
  PlayerPrefs::SetInt(k_HighScoreLevel, i_Value);
}

int StorageManagerBase::CoinsAmount() const {
  return plus(readCount(k_CoinsAmount), m_UnstoredCoins);
}
void StorageManagerBase::SetCoinsAmount(int i_Value) {
  PlayerPrefs::SetInt(k_CoinsAmount, i_Value);
  m_UnstoredCoins = 0;  // the caller's total already holds them
  // Raised after the waiting coins are cleared, so a listener that calls CoinsAmount() does not
  // see them counted twice.
  OnCoinsAmountChanged.Raise(i_Value);
}
// Without a waiting win the new total is stored at once. With one, the coins wait too, so that the
// store never holds a win's coins without the win itself.
void StorageManagerBase::CreditCoins(int i_Amount) {
  if (m_UnstoredWins == 0) {
    SetCoinsAmount(plus(CoinsAmount(), i_Amount));
    return;
  }
  // With 100 coins stored, a credit of 25 leaves the store at 100 while CoinsAmount() reports 125.
  m_UnstoredCoins = plus(m_UnstoredCoins, i_Amount);
  OnCoinsAmountChanged.Raise(CoinsAmount());
}

bool StorageManagerBase::IsSFXMuted() const {
  return PrefsBool::GetBool(k_IsSFXMuted, false);
}
void StorageManagerBase::SetIsSFXMuted(bool i_Value) {
  PrefsBool::SetBool(k_IsSFXMuted, i_Value);
}

bool StorageManagerBase::IsMusicMuted() const {
  return PrefsBool::GetBool(k_IsMusicMuted, false);
}
void StorageManagerBase::SetIsMusicMuted(bool i_Value) {
  PrefsBool::SetBool(k_IsMusicMuted, i_Value);
}

bool StorageManagerBase::IsVibrationOn() const {
  // Vibration is on until the player turns it off, unlike the other flags here, which start false.
  return PrefsBool::GetBool(k_IsVibrationOn, true);
}
void StorageManagerBase::SetIsVibrationOn(bool i_Value) {
  PrefsBool::SetBool(k_IsVibrationOn, i_Value);
}

int StorageManagerBase::TotalVideosWatched() const {
  return readCount(k_TotalVideosWatched);
}
void StorageManagerBase::SetTotalVideosWatched(int i_Value) {
  PlayerPrefs::SetInt(k_TotalVideosWatched, i_Value);
}

int StorageManagerBase::TotalInterstitialsWatched() const {
  return readCount(k_TotalInterstitialsWatched);
}
void StorageManagerBase::SetTotalInterstitialsWatched(int i_Value) {
  PlayerPrefs::SetInt(k_TotalInterstitialsWatched, i_Value);
}

void StorageManagerBase::SetCurrentLevel(int i_Value) {
  // Both totals already include the waiting part, so the writes below replace the stored numbers
  // and must not add to them again.
  const int wins = TotalGameWins(), coins = CoinsAmount();
  engine::prefs::PrefsStore::Transaction award(PlayerPrefs::Store());
  // Compared before m_CurrentLevel is overwritten: attempts belong to one level, and setting the
  // same level again keeps them.
  if (i_Value != m_CurrentLevel) setCurrentLevelAttempts(0);
  m_CurrentLevel = i_Value;
  // Only ever raises the record: going back to level 4 with a record of 9 leaves 9.
  if (HighScoreLevel() < i_Value) setHighScoreLevel(i_Value);
  if (m_UnstoredWins > 0) setTotalGameWins(wins);
  // Written directly because SetCoinsAmount would clear m_UnstoredCoins before the commit is known
  // to have succeeded, and would announce coins already announced.
  if (m_UnstoredCoins > 0) PlayerPrefs::SetInt(k_CoinsAmount, coins);
  // A refused write keeps the award in memory, so the counters still show it and the next advance stores it.
  if (award.Commit()) m_UnstoredWins = m_UnstoredCoins = 0;
}

void StorageManagerBase::SetCurrentScore(int i_Value) {
  m_CurrentScore = i_Value;
  // The current score lives in memory only; the store is touched just when the record is beaten,
  // not when it is equalled.
  if (HighScore() < i_Value) setHighScore(i_Value);
}

void StorageManagerBase::SetGameOverSessionAttempts(int i_Value) {
  // Only a rise counts, and as one attempt whatever its size: 1 to 3 adds one, while a return to 0
  // adds none.
  if (i_Value > m_GameOverSessionAttempts) {
    setCurrentLevelAttempts(plus(CurrentLevelAttempts(), 1));
    setTotalAttempts(plus(TotalAttempts(), 1));
    m_IsFirstAttempt = false;
  }
  m_GameOverSessionAttempts = i_Value;
}

void StorageManagerBase::SetGameWonSessionAttempts(int i_Value) {
  if (i_Value > m_GameWonSessionAttempts) {
    m_IsFirstAttempt = false;
    // Not stored yet. From here until a successful commit in SetCurrentLevel, CreditCoins holds
    // its coins back as well, so the win has to be reported before its coins are credited.
    m_UnstoredWins = plus(m_UnstoredWins, 1);
  }
  m_GameWonSessionAttempts = i_Value;
}

void StorageManagerBase::ClearAllPrefs() {
  PlayerPrefs::DeleteAll();
  // Otherwise the next level advance would write the waiting award back into the emptied store.
  m_UnstoredWins = m_UnstoredCoins = 0;
}

void StorageManagerBase::OpenPersistentPath() {
  engine::Application::OpenURL("file://" + engine::Application::persistentDataPath());
}

void StorageManagerBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("DefaultStartlevel", DefaultStartlevel);
}

void StorageManagerBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  // A discarded duplicate never gets here, so it cannot count the launch a second time.
  SetGameLaunchCount(plus(GameLaunchCount(), 1));
}

void StorageManagerBase::Update() {
  // No time is collected while the counter is idle, so a cooldown set later does not start with
  // idle time already counted.
  if (InterstitialCoolDownCounter <= 0) return;
  m_Timer += engine::Time::deltaTime();
  // Strictly more than a second per step; the excess is dropped, so a step never comes early.
  if (m_Timer > 1.f) {
    // With frames of 0.4 seconds the step comes at 1.2 and the extra 0.2 is lost, so a counter of
    // 30 takes about 36 seconds.
    m_Timer = 0;
    --InterstitialCoolDownCounter;
  }
}

}  // namespace TovrinSDKSlim
