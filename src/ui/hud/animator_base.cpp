/*
 * Runs one configurable tween per component. The base class handles enabling, disabling, game
 * resets and the shared tween settings; a subclass builds its tween in StartAnimation and passes
 * it to play, which configures and keeps it. Enabling first restores the resting values and then
 * starts the tween if asked to, while disabling stops it. Scaler applies this to the object's
 * local scale.
 */
#include "ui/hud/animator_base.h"

#include "core/game_manager_base.h"
#include "core/tween_ids_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim::UI {

void AnimatorBase::Awake() {
  if (RandomStartTime) StartTime = engine::Random::Range(0.f, 1.f);
}

void AnimatorBase::OnEnable() {
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &AnimatorBase::OnGameReset);
  ResetValues();
  if (PlayOnEnable) StartAnimation();
}

void AnimatorBase::OnDisable() {
  m_Subscriptions.Clear();
  StopAnimation();
}

void AnimatorBase::OnGameReset() {
  int id = finalId();
  // Animators with these ids play on through a reset, so neither their tween nor their values are
  // touched.
  if (id == TweenIdsBase::RateUsRays || id == TweenIdsBase::NoKillOnReset) return;
  ResetValues();
}

void AnimatorBase::StopAnimation() {
  m_IsPlaying = false;
  m_Tween.Kill(true);
}

void AnimatorBase::ResetValues() {
  StopAnimation();
}

void AnimatorBase::SetId(engine::tween::Tween& i_Tween) {
  // Without a real id the tween is left untagged, so the placeholder value never becomes an id
  // shared by unrelated tweens.
  if (int id = finalId(); id != k_NoId) i_Tween.SetId(id);
}

void AnimatorBase::play(engine::tween::Tween i_Tween) {
  i_Tween.SetEase(Ease)
      .SetRelative(IsRelative)
      .SetLoops(LoopCount, LoopType)
      .SetUpdate(UpdateFrameIndependant)
      .SetTarget(this);
  SetId(i_Tween);
  // Skips into the tween and lets it run on from there: a StartTime of 0.25 with a Duration of 2
  // begins at 0.5 s. Values of 0, 1 or outside that range start from the beginning.
  if (StartTime > 0 && StartTime < 1) i_Tween.Goto(StartTime * Duration, true);
  m_Tween = i_Tween;
}

void AnimatorBase::Reflect(engine::Reflector& r) {
  r.Field("m_IsPlaying", m_IsPlaying);
  r.Field("PlayOnEnable", PlayOnEnable);
  r.Field("RandomStartTime", RandomStartTime);
  r.Field("StartTime", StartTime);
  r.Field("UsePresetID", UsePresetID);
  r.Field("Id", Id);
  r.Field("PresetID", PresetID);
  r.Field("Duration", Duration);
  r.Field("Ease", Ease);
  r.Field("IsRelative", IsRelative);
  r.Field("UpdateType", UpdateType);
  r.Field("UpdateFrameIndependant", UpdateFrameIndependant);
  r.Field("LoopCount", LoopCount);
  r.Field("LoopType", LoopType);
}

void Scaler::Awake() {
  AnimatorBase::Awake();
  // Must be captured before the first ResetValues, which writes this value back to the object.
  m_InitialScale = transform().localScale();
}

void Scaler::ResetValues() {
  // The base call comes first because stopping makes the tween jump to its final scale; the
  // resting scale then overwrites that.
  AnimatorBase::ResetValues();
  transform().SetLocalScale(m_InitialScale);
}

void Scaler::StartAnimation() {
  m_Tween.Kill(true);
  m_IsPlaying = true;
  if (SetInitialScaleStart) transform().SetLocalScale(InitialScale);
  play(engine::tween::DOScale(transform(), FinalScale, Duration));
}

void Scaler::Reflect(engine::Reflector& r) {
  AnimatorBase::Reflect(r);
  r.Field("FinalScale", FinalScale);
  r.Field("SetInitialScaleStart", SetInitialScaleStart);
  r.Field("InitialScale", InitialScale);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::Scaler);
