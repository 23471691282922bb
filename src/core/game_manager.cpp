/*
 * Adds this game's screens and end-of-level rules to the SDK's transitions. The level and failure
 * overrides call the base first, so state, counters and events are settled before a screen opens
 * or closes. ResetGame works the other way round: the base reset waits in the fade's callback, and
 * GameState keeps its old value until then. Death events arrive through static events subscribed
 * while the manager is enabled.
 */
#include "core/game_manager.h"

#include "core/game_config.h"
#include "core/managers.h"
#include "core/storage_manager.h"
#include "core/tween_ids.h"
#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_base.h"
#include "platform/tween/tween.h"
#include "ui/canvas_fade.h"
#include "ui/menu_manager.h"

namespace QB::Game::Managers {

using Characters::CharacterBase;
using Data::GameConfig;
using Objects::Arena;
using Objects::BallBase;
using TovrinSDKSlim::GameManagerV1::eGameState;

namespace {
constexpr const char* k_ScreenWelcome = "Screen_Welcome";
constexpr const char* k_ScreenGameplay = "Screen_Gameplay";
constexpr const char* k_ScreenLevelCompleted = "Screen_LevelCompleted";
constexpr const char* k_ScreenLevelFailed = "Screen_LevelFailed";
constexpr const char* k_ScreenLevelFailedWithRevive = "Screen_LevelFailedwithRevive";

// Fetched anew on each use, which lets the delayed call in LevelCompleted capture nothing. The
// menu manager must exist by the first call.
TovrinSDKSlim::MenuManagerV1::MenuManagerBase& menus() {
  return *MenuManager::Instance();
}
}  // namespace

void GameManager::OnAwakeEvent() {
  GameManagerBase::OnAwakeEvent();
  // Every launch resumes at the highest level ever reached.
  if (auto& storage = Managers::Instance()->Storage) storage->SetCurrentLevel(storage->HighScoreLevel());
}

void GameManager::OnEnable() {
  GameManagerBase::OnEnable();
  // These events are static and outlive the manager, so OnDisable has to drop the subscriptions.
  // The list is separate from the base's private one, and each class clears its own.
  m_Subscriptions.Add(CharacterBase::OnDie, this, &GameManager::characterDieCallback);
  m_Subscriptions.Add(BallBase::OnDie, this, &GameManager::ballDieCallback);
  m_Subscriptions.Add(Arena::OnAllEnemiesDied, this, &GameManager::allEnemiesDiedCallback);
}

void GameManager::OnDisable() {
  GameManagerBase::OnDisable();
  m_Subscriptions.Clear();
}

void GameManager::KillAllTweensWithExclusionsList() {
  // Not the base's: its list would kill the game's own survivors.
  engine::tween::KillAllExcept(TweenIds::ExclusionList());
}

void GameManager::Start() {
  GameManagerBase::Start();
  m_CanvasFade = engine::FindObjectOfType<TovrinSDKSlim::UI::CanvasFade>();
  menus().CloseMenuScreen(k_ScreenGameplay);
  menus().OpenMenuScreen(k_ScreenWelcome);
}

void GameManager::LevelStarted() {
  GameManagerBase::LevelStarted();
  menus().OpenMenuScreen(k_ScreenGameplay);
}

void GameManager::LevelCompleted() {
  GameManagerBase::LevelCompleted();
  menus().CloseMenuScreen(k_ScreenGameplay);
  // Real time, so a slowed-down win still shows the screen on time. No identifier: a reset during the wait kills it.
  engine::tween::DelayedCall(
      GameConfig::Current().Menus.DelayToShowLevelComplete, [] { menus().OpenMenuScreen(k_ScreenLevelCompleted); },
      true)
      .SetTarget(this);
}

void GameManager::LevelFailed() {
  GameManagerBase::LevelFailed();
  menus().OpenMenuScreen(k_ScreenLevelFailedWithRevive);
  menus().CloseMenuScreen(k_ScreenGameplay);
}

void GameManager::LevelFailedNoContinue() {
  GameManagerBase::LevelFailedNoContinue();
  // The revive screen still open means the player declined the revive.
  if (!GameConfig::Current().Menus.OpenLevelFailedScreenAfterReviveScreen &&
      menus().IsScreenOpened(k_ScreenLevelFailedWithRevive)) {
    // The base call above has already counted and reported the failure. The gameplay screen needs
    // no closing on this path, because LevelFailed closed it when it opened the revive screen.
    ResetGame();
    return;
  }
  menus().OpenMenuScreen(k_ScreenLevelFailed);
  menus().CloseMenuScreen(k_ScreenGameplay);
}

void GameManager::ResetGame() {
  StopAllCoroutines();
  if (!m_CanvasFade) {
    resetAfterFade();
    return;
  }
  // The callback may run after this object is gone, so it holds a Ref and tests it instead of
  // capturing this.
  engine::Ref<GameManager> self(this);
  m_CanvasFade->Fade(1, [self] {
    if (self) self->resetAfterFade();
  });
}

void GameManager::resetAfterFade() {
  // The qualified name matters: a plain ResetGame() would dispatch to the override above and start
  // another fade instead of resetting.
  GameManagerBase::ResetGame();
  menus().OpenMenuScreen(k_ScreenWelcome);
}

void GameManager::characterDieCallback(CharacterBase* i_Character) {
  // Passing true skips the continue count, so the player's death goes to LevelFailedNoContinue
  // even when continues remain.
  if (i_Character && i_Character->TypeCharacter() == CharacterBase::eType::Player) GameOver(true);
}

void GameManager::ballDieCallback(BallBase* i_Ball) {
  // The Playing test lets the first result stand. If the last enemy died just before,
  // LevelCompleted has set Finished and the player's ball can no longer fail the level; in the
  // opposite order GameOver blocks the win below.
  if (i_Ball && i_Ball->TypeCharacter() == CharacterBase::eType::Player && GameState == eGameState::Playing)
    GameOver(true);
}

void GameManager::allEnemiesDiedCallback(Arena* i_Arena) {
  if (GameState == eGameState::Playing) LevelCompleted();
}

}  // namespace QB::Game::Managers

TOVRIN_REGISTER_SINGLETON(QB::Game::Managers::GameManager);
