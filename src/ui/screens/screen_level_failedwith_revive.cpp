/*
 * Runs the revive offer as a race between a countdown and the player's choice. OnEnable sets up
 * both buttons and starts a tween that takes the remaining share from 1 to 0. A video that starts
 * pauses the tween; its success continues the level, its failure resumes the count. Declining and
 * running out both go through gameOver.
 */
#include "ui/screens/screen_level_failedwith_revive.h"

#include "core/game_config.h"
#include "core/game_manager.h"
#include "platform/canvas/image.h"
#include "ui/buttons/extended_button_fade_anim.h"
#include "ui/buttons/extended_button_rv.h"
#include "ui/screens/no_thanks_tween.h"
#include "ui/screens/screen_refs.h"

namespace QB::Game::UI {

using Managers::GameManager;
using TovrinSDKSlim::eRewardVideoCallResult;
using TovrinSDKSlim::UI::ExtendedButton_FadeAnim;
using TovrinSDKSlim::UI::ExtendedButton_RV;
using TovrinSDKSlim::UI::Screens::FindComponentByName;

void Screen_LevelFailedwithRevive::SetRefs() {
  MenuScreenBase::SetRefs();
  m_RVCircle = FindComponentByName<engine::canvas::Image>(transform(), "RV Circle");
  m_ReviveButton = FindComponentByName<ExtendedButton_RV>(transform(), "Revive Button");
  m_NoThanks = FindComponentByName<ExtendedButton_FadeAnim>(transform(), "No Thanks Button");
}

// The countdown runs on game time, so a paused game holds the offer open.
void Screen_LevelFailedwithRevive::OnEnable() {
  if (ExtendedButton_RV* revive = m_ReviveButton.Get())
    revive->Setup([this](eRewardVideoCallResult r) { OnRewardVideoCallResult(r); }, [this] { OnRewardVideoSuccess(); },
                  [this] { OnRewardVideoFail(); }, "LevelFailedRevive_ReviveRV");
  if (ExtendedButton_FadeAnim* noThanks = m_NoThanks.Get())
    noThanks->Setup(NoThanksTweenData(), [this] { OnNoThanks(); });
  // The tween reads its start from m_Remaining, so it must be 1 again first, or a second showing
  // would begin where the last one stopped.
  setRemaining(1);
  m_CircleTween.Kill();
  // The fall is linear: if TimeToAllowRevive is 5, the share is 0.6 after 2 seconds.
  m_CircleTween = engine::tween::To([this] { return m_Remaining; }, [this](float v) { setRemaining(v); }, 0.f,
                                    Data::GameConfig::Current().Menus.TimeToAllowRevive)
                      .SetEase(engine::tween::Ease::Linear)
                      .SetTarget(this)
                      .OnComplete([this] { gameOver(); });
}

// Keeps the count from running on, and ending the level, while the screen is disabled.
void Screen_LevelFailedwithRevive::OnDisable() {
  m_CircleTween.Kill();
}

void Screen_LevelFailedwithRevive::OnRewardVideoCallResult(eRewardVideoCallResult i_Result) {
  // If the video could not be shown, the count goes on and the buttons stay usable.
  if (i_Result != eRewardVideoCallResult::Success) return;
  SetButtonsInteractivity(false);
  // Without the pause the ring could empty, and the level end, during the video.
  m_CircleTween.Pause();
}

void Screen_LevelFailedwithRevive::OnRewardVideoSuccess() {
  // The countdown must be gone before the level continues, or its completion could still call
  // gameOver.
  m_CircleTween.Kill();
  GameManager::Instance()->LevelContinue();
  Close();
}

void Screen_LevelFailedwithRevive::OnRewardVideoFail() {
  // Goes on from the paused share, so a failed video neither costs nor gains time.
  m_CircleTween.Play();
  SetButtonsInteractivity(true);
}

void Screen_LevelFailedwithRevive::OnNoThanks() {
  gameOver();
}

// The game manager asks whether this screen is open to choose between the failed screen and an immediate reset, so
// the screen closes only after the call.
void Screen_LevelFailedwithRevive::gameOver() {
  ResetButtonsState();
  GameManager::Instance()->GameOver(true);
  // Needed for the decline route, where the count is still running.
  m_CircleTween.Kill();
  Close();
}

// Writes the value and the ring's fill together, so RemainingShare agrees with what the ring
// shows.
void Screen_LevelFailedwithRevive::setRemaining(float i_Value) {
  m_Remaining = i_Value;
  if (engine::canvas::Image* circle = m_RVCircle.Get()) circle->SetFillAmount(i_Value);
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_LevelFailedwithRevive);
