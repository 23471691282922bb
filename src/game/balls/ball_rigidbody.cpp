/*
 * Drives a ball through a physics body. Each fixed step records the velocity, pushes along the
 * steering direction while the ball is too slow, then caps the horizontal speed and bends it
 * toward that direction. A collision turns the recorded velocities of both balls into momenta, and
 * each ball receives an impulse scaled from the other's. Mass follows the radius, so growth
 * changes both the drive force and the weight of hits.
 */
#include "game/balls/ball_rigidbody.h"

#include <algorithm>
#include <cmath>

#include "game/arena/arena.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/physics/rigidbody.h"

namespace QB::Game::Objects {

using engine::Vector3;
using engine::physics::ForceMode;
using engine::physics::Rigidbody;

void BallRigidbody::MoveData::SetPowerNow(float i_Value, const engine::Object* i_Owner) {
  // Targeted at the ball, so the ease dies with it.
  engine::tween::To([this] { return m_VelocityNow; }, [this](float v) { m_VelocityNow = v; }, Velocity * i_Value,
                    0.1f)
      .SetTarget(i_Owner);
}

void BallRigidbody::MoveData::Reflect(engine::Reflector& r) {
  r.Field("MaxVelocity", MaxVelocity);
  r.Field("VelocityLerp", VelocityLerp);
  r.Field("Force", Force);
  r.Field("Velocity", Velocity);
}

void BallRigidbody::HitData::Reflect(engine::Reflector& r) {
  r.Field("HitScale", HitScale);
  r.Field("MaxForce", MaxForce);
}

void BallRigidbody::Reflect(engine::Reflector& r) {
  BallBase::Reflect(r);
  r.Field("m_Body", m_Body);
  r.Field("m_MoveData", m_MoveData);
  r.Field("m_HitData", m_HitData);
}

void BallRigidbody::Awake() {
  BallBase::Awake();
  if (!m_Body) m_Body = GetComponent<Rigidbody>();
}

Vector3 BallRigidbody::Velocity() const {
  const Rigidbody* body = m_Body.Get();
  return body ? body->velocity() : Vector3{};
}

float BallRigidbody::Mass() const {
  const Rigidbody* body = m_Body.Get();
  return body ? body->mass() : 1.f;
}

void BallRigidbody::OnEnable() {
  BallBase::OnEnable();
  recalculateMass();
}

void BallRigidbody::radiusUpdated() {
  BallBase::radiusUpdated();
  recalculateMass();
}

void BallRigidbody::recalculateMass() {
  Rigidbody* body = m_Body.Get();
  if (!body) return;
  // The template's mass is that of a ball of radius 0.5; mass then follows the disc area.
  if (m_Density < 0) m_Density = body->mass() / k_AreaDefault;
  float r = Radius();
  // At radius 1 the area is four times that at 0.5, and so is the mass. The density is taken only
  // once, while still negative: deriving it again from a mass already scaled here would compound
  // the growth.
  body->SetMass(engine::Mathf::PI * r * r * m_Density);
}

void BallRigidbody::levelCompletedCallback() {
  BallBase::levelCompletedCallback();
  Rigidbody* body = m_Body.Get();
  if (IsDie() || !body) return;
  // A rising ball stops and a falling one keeps falling: a vertical speed of 3 becomes 0, -5 stays
  // -5.
  body->SetVelocity({0, std::min(body->velocity().y, 0.f), 0});
  body->SetAngularVelocity({0, 0, 0});
}

void BallRigidbody::FixedUpdate() {
  Rigidbody* body = m_Body.Get();
  if (!body) return;
  // Before the step resolves its contacts, so this step's collisions see the speed from before the impact.
  m_OldVelocity = body->velocity();
  if (m_IsDie) return;

  const Vector3 dir = m_MoveData.Dir;
  Vector3 h = Flat(body->velocity());
  Vector3 hn = h.normalized();
  float target = m_MoveData.m_VelocityNow;
  // The dot product makes this depend on heading: at speed 10 with a target of 8, motion along dir
  // gives 100 against 64 and no push, while motion across it gives 0 and is pushed.
  if (h.sqrMagnitude() * Vector3::Dot(hn, dir) < target * target) {
    // (2 * Radius)^2: proportional to the mass, so every ball of a template accelerates alike whatever its size.
    float sizeFactor = m_Density > 0 ? Mass() / (m_Density * k_AreaDefault) : 1.f;
    body->AddForce(dir * m_MoveData.Force * sizeFactor, ForceMode::Force);
  }

  Vector3 velocity = body->velocity();
  h = Flat(velocity);
  float s = std::min(h.magnitude(), m_MoveData.MaxVelocity);
  hn = h.normalized();
  float t = engine::Mathf::Clamp01(m_MoveData.VelocityLerp * engine::Time::fixedDeltaTime());
  // The blend is not normalized again, so turning costs speed and a zero dir brakes: with t at
  // 0.1, a speed of 10 drops to 9 in one step, or to 8 when dir points straight back.
  Vector3 v = (hn + (dir - hn) * t) * s;
  body->SetVelocity({v.x, velocity.y, v.z});
}

void BallRigidbody::collide(const engine::physics::Collision& i_Collision) {
  BallBase* enemy = liveOpponent(i_Collision.collider);
  if (!enemy) return;
  Arena* arena = Arena::Instance();

  // Asked before the contact is recorded, or the new record would answer for itself. Recording
  // happens even when the hit is refused, so repeated contact keeps renewing the pair's time.
  bool canHit = arena->IsCanHit(this, enemy);
  arena->AddBallHit(this, enemy);
  if (!canHit) return;

  Vector3 n = Flat(enemy->transform().position() - transform().position()).normalized();
  // Momenta just before the impact.
  float powerSelf = Mass() * Flat(OldVelocity()).magnitude();
  float powerOther = enemy->Mass() * Flat(enemy->OldVelocity()).magnitude();
  engine::Ref<BallBase> enemyRef(enemy);
  // n points at the enemy, hence the minus for this ball. The reference is checked again
  // afterwards in case the enemy did not outlive the first call.
  AddHitForce(-n, powerSelf, enemy, powerOther);
  if (enemyRef) enemy->AddHitForce(n, powerOther, this, powerSelf);

  if (m_TemplatesData.HitParticles && i_Collision.contactCount() > 0) {
    // On equal powers the other ball spawns the particles.
    BallBase* stronger = powerSelf > powerOther ? static_cast<BallBase*>(this) : enemyRef.Get();
    if (stronger) stronger->SpawnHitParticles(i_Collision.GetContact(0).point);
  }
}

void BallRigidbody::AddHitForce(const Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy,
                                float i_HitPowerEnemy) {
  BallBase::AddHitForce(i_HitNormal, i_PowerSelf, i_Enemy, i_HitPowerEnemy);
  Rigidbody* body = m_Body.Get();
  if (!body) return;
  // Mass 2 at speed 5 arrives as power 10; a HitScale of 1.5 makes that an impulse of 15, unless
  // the limit is lower. Being an impulse, it moves a heavier ball less.
  float impulse = std::min(m_HitData.MaxForce.GetValue(Mass(), 40000.f), m_HitData.HitScale * i_HitPowerEnemy);
  body->AddForce(i_HitNormal * impulse, ForceMode::Impulse);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallRigidbody);
