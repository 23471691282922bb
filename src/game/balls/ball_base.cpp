/*
 * Runs the life of a battle ball: taking over a character's colour, rolling, being hit, dying,
 * growing and bouncing after a win. A hit records the attacker in m_LastBallDamaged; when SetDie
 * later raises the shared OnDie event, each enabled ball compares itself with that record, and the
 * one that matches absorbs the victim's area. Growth runs through a queue, one tween at a time,
 * and every size step also refits the trail.
 */
#include "game/balls/ball_base.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager_base.h"
#include "game/arena/arena.h"
#include "game/balls/ball_controller.h"
#include "game/characters/skin_base.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/physics/collider.h"
#include "platform/render/renderer.h"

namespace QB::Game::Objects {

using engine::Quaternion;
using engine::Vector3;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void BallBase::WalkRotationData::Reflect(engine::Reflector& r) {
  r.Field("Root", Root);
  r.Field("TimeIdle", TimeIdle);
  r.Field("LerpIdlePower", LerpIdlePower);
}

void BallBase::WinBounceData::Reflect(engine::Reflector& r) {
  r.Field("DelayFirst", DelayFirst);
  r.Field("DelayPer", DelayPer);
  r.Field("Time", Time);
  r.Field("Power", Power);
  r.Field("JumpTransform", JumpTransform);
}

void BallBase::Reflect(engine::Reflector& r) {
  r.Field("m_Skin", m_Skin);
  r.Field("m_TemplatesData", m_TemplatesData);
  r.Field("m_BallController", m_BallController);
  r.Field("m_BallTrail", m_BallTrail);
  r.Field("m_WalkRotationData", m_WalkRotationData);
  r.Field("m_WinBounceData", m_WinBounceData);
}

float BallBase::Radius() const { return transform().localScale().x * 0.5f; }

Characters::CharacterBase::eType BallBase::TypeCharacter() const {
  return m_Character ? m_Character->TypeCharacter() : Characters::CharacterBase::eType::Crowd;
}

void BallBase::Init(Characters::CharacterBase* i_Character) {
  m_Character = i_Character;
  if (BallSkin* skin = m_Skin.Get()) skin->Init(i_Character);
  // Raised last, so listeners find the character and the skin colour already in place.
  OnInited.Raise(this);
}

void BallBase::Awake() {
  if (!m_BallController) m_BallController = GetComponent<BallController>();
  if (!m_Skin) m_Skin = GetComponent<BallSkin>();
  if (!m_BallTrail) m_BallTrail = GetComponent<BallTrail>();
}

void BallBase::Start() { m_WalkRotationData.OldPosition = transform().position(); }

void BallBase::OnEnable() {
  m_Subscriptions.Add(OnDie, this, &BallBase::ballDieCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelCompleted, this, &BallBase::levelCompletedCallback);
  if (BallTrail* trail = m_BallTrail.Get()) trail->UpdateScale(transform().localScale().x);
}

void BallBase::OnDisable() {
  m_Subscriptions.Clear();
}

void BallBase::Update() {
  updateRotation();
  // The fall volume only notices balls that leave it; one that never was inside (handed over beyond the rim) and
  // fell past the ground has left the arena all the same.
  if (!m_IsDie && transform().position().y < k_LostDepth) SetDie();
}

void BallBase::updateRotation() {
  WalkRotationData& w = m_WalkRotationData;
  Vector3 position = transform().position();
  float d = Vector3::Distance(w.OldPosition, position);
  engine::Transform* root = w.Root.Get();
  // Less than 0.01 units in a frame counts as standing still; after TimeIdle seconds of that the
  // body eases back to its unrotated pose.
  if (d < 0.01f) {
    w.TimeIdleNow += engine::Time::deltaTime();
    if (root && w.TimeIdleNow > w.TimeIdle)
      root->SetRotation(Quaternion::Slerp(root->rotation(), Quaternion::identity(),
                                          engine::Mathf::Clamp01(w.LerpIdlePower * engine::Time::deltaTime())));
  } else {
    w.TimeIdleNow = 0;
    // Distance over circumference gives the share of a turn: radius 0.5 and 0.314 units travelled
    // make about 0.1, or 36 degrees.
    float radius = Radius();
    // At most one turn per frame, however far a teleport or a knock carried the ball.
    float turn = radius > 0 ? engine::Mathf::Clamp01(d / (2 * engine::Mathf::PI * radius)) : 1.f;
    Vector3 u = (position - w.OldPosition).normalized();
    // The axis lies across the motion: moving along +x gives (0, 0, -1), along +z gives (1, 0, 0).
    // Multiplying on the left turns the body about world axes, whatever its present rotation.
    if (root) root->SetRotation(Quaternion::AngleAxis(360.f * turn, Vector3{u.z, u.y, -u.x}) * root->rotation());
  }
  // Updated while idle too, so slow creeping never adds up to a sudden roll.
  w.OldPosition = position;
}

void BallBase::AddHitForce(const Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy, float i_HitPowerEnemy) {
  if (!i_Enemy) return;
  // No force is applied here; the hit is only recorded and announced. A later hit by another ball
  // overwrites the record, so the last attacker gets the growth.
  m_LastBallDamaged = i_Enemy;
  OnGetDamaged.Raise(this, i_PowerSelf, i_Enemy, i_HitPowerEnemy);
}

// Gives null unless both balls are alive, the collider is tagged as a ball, it belongs to a
// different ball and an arena exists.
BallBase* BallBase::liveOpponent(engine::physics::Collider* i_Other) const {
  if (m_IsDie || !i_Other || !i_Other->gameObject().CompareTag(Data::TagName(Data::eTags::Ball))) return nullptr;
  BallBase* other = i_Other->GetComponentInParent<BallBase>();
  if (!other || other == this || other->IsDie() || !Arena::Instance()) return nullptr;
  return other;
}

void BallBase::SpawnHitParticles(const Vector3& i_Position) {
  const engine::TemplateRef& t = m_TemplatesData.HitParticles;
  if (!t) return;
  engine::GameObject* go = engine::Instantiate(t, i_Position, t->Root().rotation, transform().parent());
  if (go) go->transform().SetLocalScale(transform().localScale() * t->Root().scale.x);
}

// The flag goes first, so whatever the controller or OnDie reaches already sees the ball as dead.
// Callers test IsDie beforehand, because each call raises OnDie.
void BallBase::SetDie() {
  m_IsDie = true;
  if (BallController* controller = m_BallController.Get()) controller->Died();
  OnDie.Raise(this);
}

void BallBase::ballDieCallback(BallBase* i_Ball) {
  if (i_Ball && i_Ball->LastBallDamaged() == this) addRadius(i_Ball->Radius());
}

// Queues a victim's radius and starts growing if no tween is running. The front entry stays queued
// until its tween completes; the call with -1 then adds nothing but starts the next one. Each step
// reads the current radius: from 1, two victims of radius 1 give about 1.41 and then 1.73.
void BallBase::addRadius(float i_Radius) {
  if (i_Radius > 0) m_AddScales.push_back(i_Radius);
  if (m_AddScaleTween.IsActive()) return;
  if (m_AddScales.empty()) return;
  float q = m_AddScales.front();
  float r = Radius();
  // The disc area grows by exactly the victim's disc area.
  float grown = std::sqrt(q * q + r * r);
  engine::Ref<BallBase> self(this);
  m_AddScaleTween = engine::tween::DOScale(transform(), 2 * grown, 0.2f)
                        .SetEase(engine::tween::Ease::OutSine)
                        .OnUpdate([self] {
                          if (self) self->radiusUpdated();
                        })
                        .OnComplete([self] {
                          BallBase* ball = self.Get();
                          if (!ball) return;
                          ball->radiusUpdated();
                          // The handle is dropped before addRadius is called, so its IsActive test
                          // lets the next growth start.
                          ball->m_AddScaleTween = {};
                          if (!ball->m_AddScales.empty()) ball->m_AddScales.pop_front();
                          ball->addRadius(-1);
                        });
}

void BallBase::radiusUpdated() {
  if (BallTrail* trail = m_BallTrail.Get()) trail->UpdateScale(transform().localScale().x);
}

void BallBase::levelCompletedCallback() {
  if (m_IsDie) return;
  engine::Ref<BallBase> self(this);
  // Real time: the bounce starts on time even when the win slows the game down.
  engine::tween::DelayedCall(
      m_WinBounceData.DelayFirst,
      [self] {
        if (self) self->startLevelWinEffect();
      },
      true)
      .SetTarget(this);
}

// Plays one bounce and queues the next on completion, so the bouncing repeats by itself. The
// height factor 4k(1 - k) is 0 at both ends, 0.75 at k = 0.25 and 1 at k = 0.5; each bounce thus
// ends at rest, where the next one takes its base.
void BallBase::bounceEffect(float i_Delay) {
  engine::Transform* jump = m_WinBounceData.JumpTransform.Get();
  if (!jump) return;
  engine::Ref<BallBase> self(this);
  engine::Ref<engine::Transform> target(jump);
  const Vector3 rest = jump->localPosition();
  const float height = m_WinBounceData.Power;
  // In the ball's own space: a ball that still slides after the win keeps its bouncing body with it.
  engine::tween::To([] { return 0.f; },
                    [target, rest, height](float k) {
                      if (target) target->SetLocalPosition(rest + Vector3{0, height * 4 * k * (1 - k), 0});
                    },
                    1.f, m_WinBounceData.Time)
      .SetEase(engine::tween::Ease::Linear)
      .SetDelay(std::max(i_Delay, 0.f))
      .SetTarget(jump)
      .OnComplete([self] {
        if (self) self->bounceEffect(self->m_WinBounceData.DelayPer);
      });
}

// Skin and trail -------------------------------------------------------------------------------------------------

void BallSkin::Init(Characters::CharacterBase* i_Character) {
  if (!i_Character) return;
  engine::render::MeshRenderer* renderer = m_MeshRenderer.Get();
  Characters::SkinBase* skin = i_Character->Skin();
  if (renderer && skin) renderer->material().SetColor(skin->MainColor());
}

void BallSkin::Reflect(engine::Reflector& r) { r.Field("m_MeshRenderer", m_MeshRenderer); }

void BallTrail::UpdateScale(float i_Scale) {
  engine::render::TrailRenderer* trail = m_TrailRenderer.Get();
  if (!trail) return;
  trail->SetWidthMultiplier(i_Scale - 0.05f);
  // The trail's own time is read once, while m_Time is still negative, because scaling the live
  // value would compound. From 0.5 seconds, scale 2 gives 1 second and scale 3 gives 1.5.
  if (m_Time < 0) m_Time = trail->time();
  trail->SetTime(m_Time * i_Scale);
}

void BallTrail::Reflect(engine::Reflector& r) { r.Field("m_TrailRenderer", m_TrailRenderer); }

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallBase);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallSkin);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallTrail);
