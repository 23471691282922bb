/*
 * Resets the play overlay when it opens, then lets two events drive it. Open stops old tip timers,
 * hides both tips and the battle effect, and shows the countdown ring only if the configuration
 * asks for it. While the component is enabled, a player's ball being initialised brings up one of
 * the two tips, and the arena's completed pickup swaps the ring for the effect. Each tip keeps its
 * own timer, which must be stopped before the tip is reused.
 */
#include "ui/screens/screen_gameplay.h"

#include "core/game_config.h"
#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"
#include "ui/menu_object.h"

namespace QB::Game::UI {

using TovrinSDKSlim::MenuManagerV1::MenuObject;

// TweenShow is left out because it is run-time state, created in onBallInited.
void Screen_Gameplay::BallTutorialData::Reflect(engine::Reflector& r) {
  r.Field("Root", Root);
  r.Field("TimeShow", TimeShow);
}

// Both events belong to the classes, not to one ball or arena, so the handlers hear of every
// instance; OnDisable has to drop them again.
void Screen_Gameplay::OnEnable() {
  m_Subscriptions.Add(Objects::BallBase::OnInited, this, &Screen_Gameplay::onBallInited);
  m_Subscriptions.Add(Objects::Arena::OnPickupCompleted, this, &Screen_Gameplay::onPickupCompleted);
}

void Screen_Gameplay::OnDisable() {
  m_Subscriptions.Clear();
}

void Screen_Gameplay::Open() {
  if (MenuObject* ring = m_TimerToBallsRoot.Get())
    ring->gameObject().SetActive(Data::GameConfig::Current().GamePlay.TimerToBalls.IsWork);
  // Timers go first, so that one left from an earlier showing cannot hide a tip in this one.
  hideTips();
  for (BallTutorialData* tip : {&m_BallTutorial, &m_BallFight})
    if (MenuObject* root = tip->Root.Get()) root->gameObject().SetActive(false);
  if (engine::GameObject* effect = m_PrepareToBattleEffect.Get()) effect->SetActive(false);
  MenuScreenBaseV2::Open();
}

void Screen_Gameplay::Close() {
  hideTips();
  MenuScreenBaseV2::Close();
}

// Stops the pending timers only; the tip objects keep their state, and Open is what switches them
// off.
void Screen_Gameplay::hideTips() {
  m_BallTutorial.TweenShow.Kill();
  m_BallFight.TweenShow.Kill();
}

// Real time, so a tip still leaves while the game's time stands still.
void Screen_Gameplay::onBallInited(Objects::BallBase* i_Ball) {
  if (!i_Ball || i_Ball->TypeCharacter() != Characters::CharacterBase::eType::Player) return;
  // Only one tip is chosen per ball, and the choice is made anew each time from the configuration.
  BallTutorialData& tip =
      Data::GameConfig::Current().Menus.GameplaySceen.ShowTutorialDragBalls() ? m_BallTutorial : m_BallFight;
  MenuObject* root = tip.Root.Get();
  if (!root) return;
  root->gameObject().SetActive(true);
  // A second ball restarts the wait: with TimeShow at 5, balls at 0 and 3 seconds make the tip
  // leave at 8, not 5.
  tip.TweenShow.Kill();
  // The timer holds a Ref, not the raw pointer, and looks it up again when it fires.
  engine::Ref<MenuObject> ref = root;
  tip.TweenShow = engine::tween::DelayedCall(
                      tip.TimeShow,
                      [ref] {
                        if (MenuObject* r = ref.Get()) r->StartHideAnimationAndDisable();
                      },
                      true)
                      .SetTarget(this);
}

// The ring leaves through its hide animation, while the effect stays active until the next Open.
void Screen_Gameplay::onPickupCompleted(Objects::Arena*) {
  if (MenuObject* ring = m_TimerToBallsRoot.Get()) ring->StartHideAnimationAndDisable();
  if (engine::GameObject* effect = m_PrepareToBattleEffect.Get()) effect->SetActive(true);
}

void Screen_Gameplay::Reflect(engine::Reflector& r) {
  MenuScreenBaseV2::Reflect(r);
  r.Field("m_BallTutorial", m_BallTutorial);
  r.Field("m_BallFight", m_BallFight);
  r.Field("m_PrepareToBattleEffect", m_PrepareToBattleEffect);
  r.Field("m_TimerToBallsRoot", m_TimerToBallsRoot);
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_Gameplay);
