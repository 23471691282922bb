/*
 * Picks the texture shown as a ball's face from the class-wide hit and death events, keeping just
 * those that concern its own ball. A hit compares the two powers and may draw a temporary face,
 * which locks out further hit faces until a delayed call releases the lock and restores the happy
 * one. Death bypasses that lock.
 */
#include "game/balls/ball_face_controller.h"

#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"

namespace QB::Game::Objects {

void BallFaceController::Awake() {
  if (!m_Ball) m_Ball = GetComponentInParent<BallBase>();
}

void BallFaceController::OnEnable() {
  m_Subscriptions.Add(BallBase::OnDie, this, &BallFaceController::ballDieCallback);
  m_Subscriptions.Add(BallBase::OnGetDamaged, this, &BallFaceController::ballGetDamagedCallback);
}

void BallFaceController::OnDisable() {
  m_Subscriptions.Clear();
}

void BallFaceController::setEmoji(eEmojiType i_Type) {
  engine::render::MeshRenderer* renderer = m_MeshRenderer.Get();
  if (!renderer) return;
  // The first entry of the type wins; with no entry the face keeps the texture it has.
  for (const EmojiTextureData& d : m_EmojiTextureDatas) {
    if (d.EmojiType != i_Type) continue;
    renderer->material().SetTexture(k_FaceTexture, d.Texture);
    return;
  }
}

void BallFaceController::setEmoji(eEmojiType i_Type, float i_Time) {
  m_IsCanChangeEmoji = false;
  setEmoji(i_Type);
  // A delayed call rather than a routine: switching the ball off must not leave the face locked for good.
  engine::Ref<BallFaceController> self(this);
  engine::tween::DelayedCall(
      i_Time,
      [self] {
        BallFaceController* face = self.Get();
        if (!face) return;
        face->m_IsCanChangeEmoji = true;
        if (BallBase* ball = face->m_Ball.Get(); ball && !ball->IsDie()) face->setEmoji(eEmojiType::Happy);
      },
      true)
      .SetTarget(this);
}

void BallFaceController::ballDieCallback(BallBase* i_Ball) {
  // Shown even while a temporary face runs: its delayed call later finds the ball dead and lifts
  // only the lock.
  if (i_Ball && i_Ball == m_Ball.Get()) setEmoji(eEmojiType::Dead);
}

void BallFaceController::ballGetDamagedCallback(BallBase* i_Ball, float i_Power, BallBase* i_Other,
                                                float i_OtherPower) {
  BallBase* ball = m_Ball.Get();
  if (!ball || i_Ball != ball || !m_IsCanChangeEmoji) return;
  if (!ball->IsDie() && i_OtherPower > m_CryEmojiData.PowerMult * i_Power && m_CryEmojiData.Chance.Value())
    setEmoji(eEmojiType::Cry, m_CryEmojiData.Time.Value());
  // Both ratios can fit one hit: with powers 10 against 15, a cry ratio of 1.2 (15 > 12) and an
  // angry ratio of 2 (15 < 20). Crying is drawn first and its lock ends the matter here; if its
  // chance fails, anger still gets its draw.
  if (!m_IsCanChangeEmoji || ball->IsDie()) return;
  if (i_OtherPower < m_AngryEmojiData.PowerMult * i_Power && m_AngryEmojiData.Chance.Value())
    setEmoji(eEmojiType::Angry, m_AngryEmojiData.Time.Value());
}

void BallFaceController::Reflect(engine::Reflector& r) {
  r.Field("m_Ball", m_Ball);
  r.Field("m_MeshRenderer", m_MeshRenderer);
  r.Field("m_EmojiTextureDatas", m_EmojiTextureDatas);
  r.Field("m_CryEmojiData", m_CryEmojiData);
  r.Field("m_AngryEmojiData", m_AngryEmojiData);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallFaceController);
