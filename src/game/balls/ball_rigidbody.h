#pragma once
// The ball body the physics engine drives: its mass follows its size, it is pushed toward the direction its
// controller asks for with its horizontal speed steered and capped every step, and on meeting another ball both get
// an impulse from the other's momentum. This is the sumo rule: a heavier or faster ball knocks lighter ones off.
#include "game/balls/ball_base.h"
#include "game/values/progression_value.h"
#include "platform/physics/physics_listener.h"

namespace engine::physics {
class Rigidbody;
}

namespace QB::Game::Objects {

class BallRigidbody : public BallBase, public engine::physics::PhysicsListener {
 public:
  static constexpr float k_RadiusDefault = 0.5f;
  // pi * k_RadiusDefault^2: the disc area of a ball at unit scale.
  static constexpr float k_AreaDefault = 0.7853982f;

  struct MoveData {
    float MaxVelocity = 80;
    float VelocityLerp = 5;  // per second: how fast the horizontal velocity turns toward Dir
    float Force = 5;
    engine::Vector3 Dir;
    float VelocityNow() const { return m_VelocityNow; }
    // Eases the target speed to Velocity * i_Value over 0.1 s; an earlier ease keeps running.
    void SetPowerNow(float i_Value, const engine::Object* i_Owner);
    void Reflect(engine::Reflector& r);

   private:
    float Velocity = 15;  // target speed at full power
    float m_VelocityNow = 0;
    friend class BallRigidbody;
  };
  struct HitData {
    float HitScale = 0.5f;              // share of the other's hit power that becomes this ball's impulse
    Data::ProgressionValue MaxForce;    // the largest impulse by this ball's mass
    void Reflect(engine::Reflector& r);
  };

  engine::Vector3 Velocity() const override;
  engine::Vector3 OldVelocity() const override { return m_OldVelocity; }
  float Mass() const override;
  engine::physics::Rigidbody* Body() const { return m_Body.Get(); }
  const MoveData& Move() const { return m_MoveData; }
  float Density() const { return m_Density; }

  void SetMoveDir(const engine::Vector3& i_Dir) override { m_MoveData.Dir = i_Dir; }
  void SetMovePower(float i_Power) override { m_MoveData.SetPowerNow(i_Power, this); }
  void AddHitForce(const engine::Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy,
                   float i_HitPowerEnemy) override;

  void OnCollisionEnter(const engine::physics::Collision& i_Collision) override { collide(i_Collision); }
  // A pair that keeps touching keeps re-stamping its hit time, so it hits again only after being apart.
  void OnCollisionStay(const engine::physics::Collision& i_Collision) override { collide(i_Collision); }

  void Reflect(engine::Reflector& r) override;

 protected:
  // The survivor of a won level stops where it is, to bounce in place: its spin would roll it on over the rim.
  void levelCompletedCallback() override;
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void startLevelWinEffect() override { bounceEffect(0); }
  void radiusUpdated() override;

 private:
  void recalculateMass();
  void collide(const engine::physics::Collision& i_Collision);

  engine::Ref<engine::physics::Rigidbody> m_Body;
  MoveData m_MoveData;
  HitData m_HitData;
  engine::Vector3 m_OldVelocity;
  float m_Density = -1;  // mass per unit of disc area, derived from the template's mass on the first enable
};

}  // namespace QB::Game::Objects
