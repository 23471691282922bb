#include "game/balls/ball_character_controller.h"

#include <algorithm>
#include <cmath>

#include "game/arena/arena.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/physics/character_controller.h"

namespace QB::Game::Objects {

using engine::Vector3;
using engine::physics::CharacterController;

void BallCharacterController::HitData::Reflect(engine::Reflector& r) {
  r.Field("Time", Time);
  r.Field("ForceScale", ForceScale);
  r.Field("MaxForce", MaxForce);
}

void BallCharacterController::MoveData::SetPowerNow(float i_Power, const engine::Object* i_Owner) {
  engine::tween::To([this] { return m_PowerNow; }, [this](float v) { m_PowerNow = v; }, i_Power, 0.1f)
      .SetTarget(i_Owner);
}

void BallCharacterController::MoveData::Reflect(engine::Reflector& r) {
  r.Field("Gravity", Gravity);
  r.Field("DirLerpPower", DirLerpPower);
  r.Field("Velocity", Velocity);
}

void BallCharacterController::Reflect(engine::Reflector& r) {
  BallBase::Reflect(r);
  r.Field("m_CharacterController", m_CharacterController);
  r.Field("m_HitData", m_HitData);
  r.Field("m_MoveData", m_MoveData);
  r.Field("m_Density", m_Density);
}

void BallCharacterController::Awake() {
  BallBase::Awake();
  if (!m_CharacterController) m_CharacterController = GetComponent<CharacterController>();
}

Vector3 BallCharacterController::Velocity() const {
  const CharacterController* c = m_CharacterController.Get();
  return c ? c->velocity() : Vector3{};
}

float BallCharacterController::Mass() const {
  float r = transform().localScale().x * 0.5f;
  return m_Density * engine::Mathf::PI * r * r;
}

bool BallCharacterController::IsGrounded() const {
  const CharacterController* c = m_CharacterController.Get();
  return c && c->isGrounded();
}

void BallCharacterController::Update() {
  BallBase::Update();
  CharacterController* controller = m_CharacterController.Get();
  if (!controller) return;
  float dt = engine::Time::deltaTime();
  Vector3 p = transform().position();
  Vector3 d;
  if (m_IsDie) {
    // A dead ball drifts straight away from the centre, off the arena.
    d = Flat(p).normalized() * 2.3f * dt;
  } else {
    MoveData& m = m_MoveData;
    m.DirNow = m.DirNow + (m.DirTarget - m.DirNow) * engine::Mathf::Clamp01(m.DirLerpPower * dt);
    d = m.DirNow * m.PowerNow() * m.Velocity * dt;
  }
  m_HitData.TimeNow -= dt;
  if (m_HitData.TimeNow > 0 && m_HitData.Time > 0) d = d + m_HitData.Dir * (m_HitData.TimeNow / m_HitData.Time) * dt;
  if (controller->isGrounded())
    m_MoveData.GravityNow = 0;
  else
    m_MoveData.GravityNow += m_MoveData.Gravity * dt;
  m_PushVelocity = dt > 0 ? Flat(d) / dt : Vector3{};
  controller->Move(d + Vector3{0, m_MoveData.GravityNow * dt, 0});
}

std::pair<float, float> BallCharacterController::ElasticSpeeds(float s1, float m1, float s2, float m2) {
  float sum = m1 + m2;
  if (sum <= 0) return {s1, s2};
  return {(s1 * (m1 - m2) + 2 * m2 * s2) / sum, (s2 * (m2 - m1) + 2 * m1 * s1) / sum};
}

float BallCharacterController::PushSpeed() const {
  return std::max(Flat(Velocity()).magnitude(), m_PushVelocity.magnitude());
}

float BallCharacterController::pushSpeedOf(const BallBase& i_Ball) {
  if (auto* mover = dynamic_cast<const BallCharacterController*>(&i_Ball)) return mover->PushSpeed();
  return Flat(i_Ball.Velocity()).magnitude();
}

void BallCharacterController::OnControllerColliderHit(const engine::physics::ControllerColliderHit& i_Hit) {
  BallBase* enemy = liveOpponent(i_Hit.collider);
  if (!enemy) return;
  Arena* arena = Arena::Instance();

  // A character mover never pushes apart two balls that press against each other, so a contact that is only kept up
  // does not renew the pair's hit time: pressing balls knock each other again every hit window.
  if (!arena->IsCanHit(this, enemy)) return;
  arena->AddBallHit(this, enemy);

  auto [after1, after2] = ElasticSpeeds(PushSpeed(), Mass(), pushSpeedOf(*enemy), enemy->Mass());
  Vector3 n = Flat(transform().position() - enemy->transform().position()).normalized();
  // Each ball is knocked back with the speed the elastic collision leaves it, so the power a ball receives from the
  // other is its own speed after the impact: a ball at rest that is rammed flies off, the rammer stops.
  engine::Ref<BallBase> enemyRef(enemy);
  AddHitForce(n, after2, enemy, after1);
  if (enemyRef) enemy->AddHitForce(-n, after1, this, after2);
  SpawnHitParticles(i_Hit.point);
}

void BallCharacterController::AddHitForce(const Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy,
                                          float i_HitPowerEnemy) {
  BallBase::AddHitForce(i_HitNormal, i_PowerSelf, i_Enemy, i_HitPowerEnemy);
  float q = std::clamp(i_HitPowerEnemy, -m_HitData.MaxForce, m_HitData.MaxForce);
  Vector3 v = Velocity();
  Vector3 dir;
  bool still = v.sqrMagnitude() < 0.1f;
  if (still) {
    dir = Flat(i_HitNormal).normalized();
  } else {
    Vector3 u = Flat(v).normalized();
    dir = u - i_HitNormal * (2 * Vector3::Dot(u, i_HitNormal));
  }
  // A moving ball bounces off along its reflected motion by the size of the speed it is left with; the sign of that
  // speed only says which way along the line of impact it goes, which the reflection already chose.
  dir = dir * ((still ? q : std::fabs(q)) * m_HitData.ForceScale);
  dir.y = 0;
  m_HitData.Dir = dir;
  m_HitData.TimeNow = m_HitData.Time;
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallCharacterController);
