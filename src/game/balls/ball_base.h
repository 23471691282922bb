#pragma once
// What every ball of the battle phase shares, whatever body moves it: the character it stands for, the rolling look
// of its visual body, growth when a ball it hit last dies, death, the bounce after a won level, and the class-wide
// events the arena, the game manager, the faces and the haptics listen to. Bodies (rigid body, character mover)
// derive from it; controllers steer it only through SetMoveDir and SetMovePower.
#include <deque>

#include "game/characters/character_base.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/template.h"
#include "platform/tween/tween.h"

namespace engine::render {
class MeshRenderer;
class TrailRenderer;
}  // namespace engine::render

namespace engine::physics {
class Collider;
}

namespace QB::Game::Objects {

// A vector's horizontal part: balls push and measure speed on the ground plane.
inline engine::Vector3 Flat(engine::Vector3 v) {
  v.y = 0;
  return v;
}

class BallSkin;
class BallTrail;
class BallController;

class BallBase : public engine::Component {
 public:
  struct TemplatesData {
    engine::TemplateRef HitParticles;  // spawned where two balls hit
    void Reflect(engine::Reflector& r) { r.Field("HitParticles", HitParticles); }
  };
  struct WalkRotationData {
    engine::Ref<engine::Transform> Root;  // the visual body that rolls; the ball object itself never turns
    engine::Vector3 OldPosition;
    float TimeIdle = 0.6f;       // seconds standing still before the body turns back upright
    float LerpIdlePower = 4.f;   // speed of that return, per second
    float TimeIdleNow = 0;
    void Reflect(engine::Reflector& r);
  };
  struct WinBounceData {
    float DelayFirst = 0.5f;  // real seconds from the level's completion to the first bounce
    float DelayPer = 0.3f;
    float Time = 0.4f;
    float Power = 1.5f;
    engine::Ref<engine::Transform> JumpTransform;
    void Reflect(engine::Reflector& r);
  };

  // Below this height a ball has fallen off the arena, whatever the fall volume saw.
  static constexpr float k_LostDepth = -20.f;

  // The ball is bound to its character and playing.
  inline static engine::Event<BallBase*> OnInited;
  // A hit: the pushed ball, its own hit power, the ball that hit it, that ball's hit power.
  inline static engine::Event<BallBase*, float, BallBase*, float> OnGetDamaged;
  inline static engine::Event<BallBase*> OnDie;

  BallBase* LastBallDamaged() const { return m_LastBallDamaged.Get(); }
  virtual bool IsGrounded() const { return true; }
  virtual engine::Vector3 Velocity() const { return {}; }
  // The velocity before the current physics step.
  virtual engine::Vector3 OldVelocity() const { return {}; }
  virtual float Mass() const { return 1.f; }
  bool IsDie() const { return m_IsDie; }
  // The ball's model is a sphere of diameter 1 at unit scale.
  float Radius() const;
  Characters::CharacterBase::eType TypeCharacter() const;
  Characters::CharacterBase* Character() const { return m_Character.Get(); }
  BallController* Controller() const { return m_BallController.Get(); }
  // Radii still waiting to be absorbed, the running one first.
  const std::deque<float>& AddScales() const { return m_AddScales; }

  // Called once by the character at the end of its jump into the ball, after the ball became active.
  void Init(Characters::CharacterBase* i_Character);
  virtual void SetMoveDir(const engine::Vector3& i_Dir) {}
  virtual void SetMovePower(float i_Power) {}
  // Called by a body's collision handling on both balls of a hit: i_HitNormal is the horizontal unit direction this
  // ball is pushed in.
  virtual void AddHitForce(const engine::Vector3& i_HitNormal, float i_PowerSelf, BallBase* i_Enemy,
                           float i_HitPowerEnemy);
  void SpawnHitParticles(const engine::Vector3& i_Position);
  // Kills the ball; the caller checks it is alive. A dead ball keeps its body and falls on.
  virtual void SetDie();

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  virtual void levelCompletedCallback();
  virtual void ballDieCallback(BallBase* i_Ball);
  virtual void startLevelWinEffect() { bounceEffect(0); }
  virtual void radiusUpdated();

  // The live ball a body met through this collider, when this ball is alive too and there is an arena to keep the
  // pair's hit times; null otherwise.
  BallBase* liveOpponent(engine::physics::Collider* i_Other) const;

  void updateRotation();
  void addRadius(float i_Radius);
  void bounceEffect(float i_Delay);

  engine::Ref<BallSkin> m_Skin;
  TemplatesData m_TemplatesData;
  engine::Ref<BallController> m_BallController;
  engine::Ref<Characters::CharacterBase> m_Character;
  engine::Ref<BallTrail> m_BallTrail;
  WalkRotationData m_WalkRotationData;
  WinBounceData m_WinBounceData;
  engine::Ref<BallBase> m_LastBallDamaged;
  bool m_IsDie = false;
  std::deque<float> m_AddScales;
  engine::tween::Tween m_AddScaleTween;

 private:
  engine::Subscriptions m_Subscriptions;
};

// Colours the ball like the character it stands for.
class BallSkin : public engine::Component {
 public:
  void Init(Characters::CharacterBase* i_Character);
  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::render::MeshRenderer> m_MeshRenderer;
};

// Keeps the motion trail in proportion to the ball.
class BallTrail : public engine::Component {
 public:
  void UpdateScale(float i_Scale);
  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::render::TrailRenderer> m_TrailRenderer;
  float m_Time = -1;  // the trail's own length in seconds, captured on first use
};

}  // namespace QB::Game::Objects
