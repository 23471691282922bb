/*
 * Runs the round as a small state machine: welcome, playing, game over, then playing again. Button
 * clicks start a round and score hits, while the per-frame update counts the time down and ends
 * the round. Each change of state goes through show(), which keeps the state and the visible
 * screen in step, so the values it prints must be set before it is called. The best score lives in
 * the framework's storage, which has to exist by the time this object wakes.
 */
#include "tap_rush/tap_rush_manager.h"

#include <cmath>
#include <string>

#include "core/storage_manager_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"

namespace TapRush {

namespace {
// The framework's storage, reached through its base: this game adds nothing to it.
TovrinSDKSlim::StorageManagerBase& storage() {
  return *TovrinSDKSlim::StorageManagerBase::InstanceAs<TovrinSDKSlim::StorageManagerBase>();
}

// A reference that resolves to nothing is skipped, so a scene may go without a given text.
void setText(const engine::Ref<engine::canvas::Text>& i_Text, const std::string& i_Value) {
  if (engine::canvas::Text* text = i_Text.Get()) text->SetText(i_Value);
}
}  // namespace

void TapRushManager::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  show(eState::Welcome);
}

void TapRushManager::OnEnable() {
  // Start and Again share one handler, since StartRound resets everything a new round needs.
  if (auto* b = m_StartButton.Get()) m_Subscriptions.Add(b->onClick(), this, &TapRushManager::StartRound);
  if (auto* b = m_AgainButton.Get()) m_Subscriptions.Add(b->onClick(), this, &TapRushManager::StartRound);
  if (auto* b = m_Target.Get()) m_Subscriptions.Add(b->onClick(), this, &TapRushManager::targetTapped);
}

void TapRushManager::OnDisable() {
  Singleton::OnDisable();
  // Without this, enabling the object again would add second subscriptions, and one hit would
  // count twice.
  m_Subscriptions.Clear();
}

void TapRushManager::StartRound() {
  if (m_State == eState::Playing) return;
  m_Score = 0;
  // Set before show(), which prints the time left at once.
  m_TimeLeft = RoundSeconds;
  moveTarget();
  show(eState::Playing);
}

void TapRushManager::Update() {
  if (m_State != eState::Playing) return;
  m_TimeLeft -= engine::Time::deltaTime();
  // Returns without touching the time text, as endRound has already switched to another screen.
  if (m_TimeLeft <= 0) {
    endRound();
    return;
  }
  // Rounded up, so 9.2 s reads 10 and 0.5 s reads 1; 0 is not shown while the round runs.
  setText(m_TimeText, std::to_string(int(std::ceil(m_TimeLeft))));
}

void TapRushManager::targetTapped() {
  if (m_State != eState::Playing) return;
  ++m_Score;
  setText(m_ScoreText, std::to_string(m_Score));
  moveTarget();
}

void TapRushManager::moveTarget() {
  auto* target = m_Target.Get();
  if (!target) return;
  auto* rect = target->GetComponent<engine::canvas::RectTransform>();
  if (!rect) return;
  rect->SetAnchoredPosition(
      {engine::Random::Range(-TargetArea.x, TargetArea.x), engine::Random::Range(-TargetArea.y, TargetArea.y)});
}

void TapRushManager::endRound() {
  // The last step usually overshoots below zero; TimeLeft() should report 0 after a round.
  m_TimeLeft = 0;
  // The framework's storage keeps the best score: the current score raises it when higher.
  storage().SetCurrentScore(m_Score);
  // Read after the score is stored, so a new record appears in its own result: a first round of 4
  // gives "Score 4  Best 4".
  setText(m_ResultText, "Score " + std::to_string(m_Score) + "  Best " + std::to_string(storage().HighScore()));
  show(eState::GameOver);
  // Raised last, so listeners find the state already GameOver and the result on screen.
  OnRoundOver.Raise(m_Score);
}

void TapRushManager::show(eState i_State) {
  m_State = i_State;
  if (auto* go = m_WelcomeScreen.Get()) go->SetActive(i_State == eState::Welcome);
  if (auto* go = m_PlayScreen.Get()) go->SetActive(i_State == eState::Playing);
  if (auto* go = m_GameOverScreen.Get()) go->SetActive(i_State == eState::GameOver);
  if (i_State == eState::Welcome) setText(m_BestText, "Best " + std::to_string(storage().HighScore()));
  if (i_State == eState::Playing) {
    setText(m_ScoreText, "0");
    setText(m_TimeText, std::to_string(int(std::ceil(m_TimeLeft))));
  }
}

// Registers the tunable values and the scene references. The state, score and time left are left
// out, being set by the round itself.
void TapRushManager::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("RoundSeconds", RoundSeconds);
  r.Field("TargetArea", TargetArea);
  r.Field("m_WelcomeScreen", m_WelcomeScreen);
  r.Field("m_PlayScreen", m_PlayScreen);
  r.Field("m_GameOverScreen", m_GameOverScreen);
  r.Field("m_StartButton", m_StartButton);
  r.Field("m_AgainButton", m_AgainButton);
  r.Field("m_Target", m_Target);
  r.Field("m_ScoreText", m_ScoreText);
  r.Field("m_TimeText", m_TimeText);
  r.Field("m_ResultText", m_ResultText);
  r.Field("m_BestText", m_BestText);
}

}  // namespace TapRush

TOVRIN_REGISTER_SINGLETON(TapRush::TapRushManager);
