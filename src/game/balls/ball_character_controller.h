#pragma once
// The ball body moved by the engine's character mover: its own gravity, a smoothed steering direction, and a
// knock-back that fades after a hit. Ball-on-ball hits use the speeds of a one-dimensional elastic collision.
#include "game/balls/ball_base.h"
#include "platform/physics/physics_listener.h"

namespace engine::physics {
class CharacterController;
}

namespace QB::Game::Objects {

class BallCharacterController : public BallBase, public engine::physics::PhysicsListener {
 public:
  struct HitData {
    float Time = 0.5f;        // seconds a knock-back lasts
    float ForceScale = 0.5f;  // knock-back speed per unit of hit power
    float TimeNow = -1;
    engine::Vector3 Dir;      // knock-back velocity at its start
    float MaxForce = 55;      // hit powers are clamped to +-MaxForce
    void Reflect(engine::Reflector& r);
  };
  struct MoveData {
    float Gravity = -22;
    float GravityNow = 0;
    engine::Vector3 DirNow;
    engine::Vector3 DirTarget;
    float DirLerpPower = 12;
    float Velocity = 10;  // speed at full power
    float PowerNow() const { return m_PowerNow; }
    void SetPowerNow(float i_Power, const engine::Object* i_Owner);
    void Reflect(engine::Reflector& r);

   private:
    float m_PowerNow = 0;
  };

  engine::Vector3 Velocity() const override;
  float Mass() const override;
  bool IsGrounded() const override;
  const HitData& Hit() const { return m_HitData; }
  const MoveData& Move() const { return m_MoveData; }

  void SetMoveDir(const engine::Vector3& i_Dir) override { m_MoveData.DirTarget = i_Dir; }
  void SetMovePower(float i_Power) override { m_MoveData.SetPowerNow(i_Power, this); }
  void AddHitForce(const engine::Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy,
                   float i_HitPowerEnemy) override;

  void OnControllerColliderHit(const engine::physics::ControllerColliderHit& i_Hit) override;

  // The horizontal speed this ball hits with: what it moved at, or, when it is pressed against what it pushes and
  // barely moves, what it pushes with.
  float PushSpeed() const;

  // The speeds two balls leave a head-on elastic collision with: first this one's (s1, m1), then the other's.
  static std::pair<float, float> ElasticSpeeds(float s1, float m1, float s2, float m2);

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::physics::CharacterController> m_CharacterController;
  HitData m_HitData;
  MoveData m_MoveData;
  float m_Density = 1.273f;  // mass per unit of disc area
  engine::Vector3 m_PushVelocity;  // this frame's own motion (steering and knock-back), per second

  static float pushSpeedOf(const BallBase& i_Ball);
};

}  // namespace QB::Game::Objects
