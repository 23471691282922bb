#include "core/storage_manager_base.h"

#include "core/prefs_bool.h"
#include "core/storage_manager.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

namespace {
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
}  // namespace

int StorageManagerBase::GameLaunchCount() const {
  return PlayerPrefs::GetInt(k_GameLaunchCount, 0);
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
  return PlayerPrefs::GetInt(k_CurrentLevelAttempts, 0);
}
void StorageManagerBase::setCurrentLevelAttempts(int i_Value) {
  PlayerPrefs::SetInt(k_CurrentLevelAttempts, i_Value);
}

int StorageManagerBase::TotalAttempts() const {
  return PlayerPrefs::GetInt(k_TotalAttempts, 0);
}
void StorageManagerBase::setTotalAttempts(int i_Value) {
  PlayerPrefs::SetInt(k_TotalAttempts, i_Value);
}

int StorageManagerBase::TotalGameWins() const {
  return PlayerPrefs::GetInt(k_TotalGameWins, 0);
}
void StorageManagerBase::setTotalGameWins(int i_Value) {
  PlayerPrefs::SetInt(k_TotalGameWins, i_Value);
}

int StorageManagerBase::HighScore() const {
  return PlayerPrefs::GetInt(k_HighScore, 0);
}
void StorageManagerBase::setHighScore(int i_Value) {
  PlayerPrefs::SetInt(k_HighScore, i_Value);
}

int StorageManagerBase::HighScoreLevel() const {
  return PlayerPrefs::GetInt(k_HighScoreLevel, DefaultStartlevel);
}
void StorageManagerBase::setHighScoreLevel(int i_Value) {
  PlayerPrefs::SetInt(k_HighScoreLevel, i_Value);
}

int StorageManagerBase::CoinsAmount() const {
  return PlayerPrefs::GetInt(k_CoinsAmount, 0);
}
void StorageManagerBase::SetCoinsAmount(int i_Value) {
  PlayerPrefs::SetInt(k_CoinsAmount, i_Value);
  OnCoinsAmountChanged.Raise(i_Value);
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
  return PrefsBool::GetBool(k_IsVibrationOn, true);
}
void StorageManagerBase::SetIsVibrationOn(bool i_Value) {
  PrefsBool::SetBool(k_IsVibrationOn, i_Value);
}

int StorageManagerBase::TotalVideosWatched() const {
  return PlayerPrefs::GetInt(k_TotalVideosWatched, 0);
}
void StorageManagerBase::SetTotalVideosWatched(int i_Value) {
  PlayerPrefs::SetInt(k_TotalVideosWatched, i_Value);
}

int StorageManagerBase::TotalInterstitialsWatched() const {
  return PlayerPrefs::GetInt(k_TotalInterstitialsWatched, 0);
}
void StorageManagerBase::SetTotalInterstitialsWatched(int i_Value) {
  PlayerPrefs::SetInt(k_TotalInterstitialsWatched, i_Value);
}

void StorageManagerBase::SetCurrentLevel(int i_Value) {
  if (i_Value != m_CurrentLevel) setCurrentLevelAttempts(0);
  m_CurrentLevel = i_Value;
  if (HighScoreLevel() < i_Value) setHighScoreLevel(i_Value);
}

void StorageManagerBase::SetCurrentScore(int i_Value) {
  m_CurrentScore = i_Value;
  if (HighScore() < i_Value) setHighScore(i_Value);
}

void StorageManagerBase::SetGameOverSessionAttempts(int i_Value) {
  if (i_Value > m_GameOverSessionAttempts) {
    setCurrentLevelAttempts(CurrentLevelAttempts() + 1);
    setTotalAttempts(TotalAttempts() + 1);
    m_IsFirstAttempt = false;
  }
  m_GameOverSessionAttempts = i_Value;
}

void StorageManagerBase::SetGameWonSessionAttempts(int i_Value) {
  if (i_Value > m_GameWonSessionAttempts) {
    m_IsFirstAttempt = false;
    setTotalGameWins(TotalGameWins() + 1);
  }
  m_GameWonSessionAttempts = i_Value;
}

void StorageManagerBase::ClearAllPrefs() {
  PlayerPrefs::DeleteAll();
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
  SetGameLaunchCount(GameLaunchCount() + 1);
}

void StorageManagerBase::Update() {
  if (InterstitialCoolDownCounter <= 0) return;
  m_Timer += engine::Time::deltaTime();
  // Strictly more than a second per step; the excess is dropped, so a step never comes early.
  if (m_Timer > 1.f) {
    m_Timer = 0;
    --InterstitialCoolDownCounter;
  }
}

}  // namespace TovrinSDKSlim
