/*
 * Runs a character's health, death, skin change and jump into a ball. Damage and SetFall both
 * drain the health and pass through setDie, which starts the ragdoll push and raises OnDie. The
 * jump goes through the animator: StartAnimationToBalls only sets a trigger, and the events that
 * come back to AnimationEvent do the lift and then the hand-over to a ball.
 */
#include "game/characters/character_base.h"

#include "core/game_config.h"
#include "game/balls/ball_base.h"
#include "game/characters/health_bar.h"
#include "game/characters/particle_color_updater.h"
#include "game/characters/simple_show_hide_object.h"
#include "game/characters/skin_base.h"
#include "platform/anim/ragdoll.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "platform/tween/tween.h"

namespace QB::Game::Characters {

using engine::Vector3;

// Has to run before the first Add: while m_Default is still -1, Add's upper limit is 0 and any
// change would empty the health.
void CharacterBase::HealthData::Init(int i_New) {
  m_Now = i_New;
  m_Default = i_New;
  if (HealthBar* bar = healthBar()) bar->SetHealth(1, false);
}

void CharacterBase::HealthData::Add(int i_Add) {
  // Both ends are held: with a default of 3 and 1 left, -5 gives 0 and +9 gives 3.
  m_Now = std::clamp(m_Now + i_Add, 0, std::max(m_Default, 0));
  if (HealthBar* bar = healthBar()) bar->SetHealth(Progression(), true);
}

void CharacterBase::HealthData::Reflect(engine::Reflector& r) {
  r.Field("m_Now", m_Now);
  r.Field("m_HealthBar", m_HealthBar);
}

void CharacterBase::DieForceData::Reflect(engine::Reflector& r) {
  r.Field("m_Force", m_Force);
  r.Field("m_ForceY", m_ForceY);
  r.Field("Time", Time);
}

void CharacterBase::AnimationToBallsData::Reflect(engine::Reflector& r) {
  r.Field("DistanceUp", DistanceUp);
  r.Field("Time", Time);
  r.Field("Particles", Particles);
  r.Field("ParticleColorUpdater", m_ParticleColorUpdater);
  r.Field("Balls", Balls);
}

void CharacterBase::Reflect(engine::Reflector& r) {
  r.Field("m_Animator", m_Animator);
  r.Field("m_HealthData", m_HealthData);
  r.Field("m_Skin", m_Skin);
  r.Field("m_DieForceData", m_DieForceData);
  r.Field("m_AnimationToBallsData", m_AnimationToBallsData);
}

// The template's m_Now becomes both the current and the full health.
void CharacterBase::Start() { m_HealthData.Init(m_HealthData.m_Now); }

void CharacterBase::initRefs() {
  if (!m_Animator) m_Animator = GetComponent<engine::anim::Animator>();
  if (!m_Skin) m_Skin = GetComponentInChildren<SkinBase>(true);
}

void CharacterBase::Damage(int i_Damage, const Vector3& i_Position, const Vector3& i_Dir) {
  // The dead take no more damage, so later hits raise no further OnDamaged or OnDie.
  if (m_HealthData.Now() <= 0) return;
  m_HealthData.Add(-i_Damage);
  // Raised before setDie, so on a killing blow listeners hear of the damage first and the death
  // second.
  OnDamaged.Raise(this, i_Damage, i_Position);
  if (m_HealthData.Now() <= 0) setDie(i_Dir);
}

void CharacterBase::SetFall() {
  if (m_HealthData.Now() <= 0) return;
  m_HealthData.Add(-m_HealthData.Now());
  // The direction points away from the world's origin and is kept tiny: with the default forces it
  // gives 0.05 * 6 = 0.3 outward against 4 upward. No OnDamaged is raised for a fall.
  setDie(transform().position().normalized() * 0.05f);
}

void CharacterBase::setDie(const Vector3& i_Dir) {
  HealthBar* bar = m_HealthData.healthBar();
  if (bar && bar->ShowHideObject) bar->ShowHideObject->Hide(true);
  SkinBase* skin = m_Skin.Get();
  if (engine::anim::Ragdoll* puppet = skin ? skin->Puppet() : nullptr) {
    puppet->SetDead(engine::Vector3{});
    if (gameObject().activeInHierarchy()) {
      m_DieForceData.Init(i_Dir);
      StartCoroutine(pushRoutine());
    }
  }
  // Raised last and in every case, also for a character that has no skin or ragdoll to push.
  OnDie.Raise(this);
}

engine::Routine CharacterBase::pushRoutine() {
  // The first push lands in the frame of the death; then one per physics step for DieForceData.Time seconds.
  for (float t = 0; t < m_DieForceData.Time; t += engine::Time::fixedDeltaTime()) {
    // Skin and ragdoll are looked up again on each step, because SetSkin may replace them while
    // the push runs. With the default 0.1 s and a 0.04 s physics step the pushes fall at 0, 0.04
    // and 0.08.
    if (SkinBase* skin = m_Skin.Get())
      if (engine::anim::Ragdoll* puppet = skin->Puppet())
        for (engine::physics::Rigidbody* body : puppet->Rigidbodies())
          body->AddForce(m_DieForceData.DirForce(), engine::physics::ForceMode::Force);
    co_await engine::WaitForFixedUpdate();
  }
}

// A skin object that already holds the wanted name is only switched over; otherwise it is
// destroyed and another is built from the config's template. m_Skin can be empty afterwards, so
// its users have to check it.
void CharacterBase::SetSkin(const std::string& i_SkinName) {
  engine::Transform* parent = &transform();
  if (SkinBase* skin = m_Skin.Get()) {
    if (skin->IsHaveSkin(i_SkinName)) {
      skin->SetSkinName(i_SkinName);
      StartCoroutine(rebindRoutine());
      return;
    }
    // Read before the old skin is destroyed, so that the new one takes the same place in the
    // hierarchy.
    if (skin->transform().parent()) parent = skin->transform().parent();
    engine::Destroy(&skin->gameObject());
    m_Skin.Reset();
  }
  engine::TemplateRef t = Data::GameConfig::Current().Templates.Skins.GetSkin(i_SkinName);
  if (!t) return;
  engine::GameObject* go = engine::Instantiate(t, transform().position(), transform().rotation(), parent);
  SkinBase* created = go->GetComponent<SkinBase>();
  if (!created) created = go->GetComponentInChildren<SkinBase>(true);
  m_Skin = created;
  if (!created) return;
  created->SetSkinName(i_SkinName);
  // The animator belongs to the character but the avatar to the skin, so a new skin has to hand
  // its avatar over before the rebind.
  if (engine::anim::Animator* a = m_Animator.Get()) a->SetAvatar(created->Avatar);
  StartCoroutine(rebindRoutine());
}

engine::Routine CharacterBase::rebindRoutine() {
  co_await engine::WaitForEndOfFrame();
  // The animator is fetched after the wait, since it may be gone by the end of the frame.
  if (engine::anim::Animator* a = m_Animator.Get()) a->Rebind();
}

void CharacterBase::StartAnimationToBalls() {
  if (engine::anim::Animator* a = m_Animator.Get()) a->SetTrigger(k_JumpToBall);
}

void CharacterBase::AnimationEvent(const std::string& i_EventName) {
  if (i_EventName == k_AnimationToBallJump) {
    // The tween outlives this call, so it holds a reference that can be tested instead of a raw
    // pointer to the transform.
    engine::Ref<engine::Transform> t(&transform());
    float from = transform().position().y;
    engine::tween::To([t] { return t ? t->position().y : 0.f; },
                      [t](float y) {
                        if (!t) return;
                        // Only the height is written; x and z are taken from the present position,
                        // so other movement is kept. From a height of 0 the default lift ends at
                        // 1.5.
                        Vector3 p = t->position();
                        p.y = y;
                        t->SetPosition(p);
                      },
                      from + m_AnimationToBallsData.DistanceUp, m_AnimationToBallsData.Time)
        .SetEase(engine::tween::Ease::OutSine)
        .SetTarget(&transform());
  } else if (i_EventName == k_ToBallCompleted) {
    engine::render::ParticleSystem* particles = m_AnimationToBallsData.Particles.Get();
    if (!particles) return;
    if (ParticleColorUpdater* tint = m_AnimationToBallsData.m_ParticleColorUpdater.Get())
      tint->SetColor(m_Skin ? m_Skin->MainColor() : engine::Color::white());
    // Particles and ball are moved up to this character's parent, because as its children they
    // would go inactive with it on the last line of this branch.
    engine::Transform* parent = transform().parent();
    particles->transform().SetParent(parent);
    particles->Play();
    for (auto& ref : m_AnimationToBallsData.Balls) {
      Objects::BallBase* ball = ref.Get();
      // The first candidate that is active itself takes over, so the template chooses the ball by
      // which one it leaves switched on.
      if (!ball || !ball->gameObject().activeSelf()) continue;
      ball->transform().SetParent(parent);
      ball->Init(this);
      break;
    }
    gameObject().SetActive(false);
  }
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterBase);
