#pragma once
// Base of every humanoid on the arena: crowd members, the player's and the enemies' collectors, the giant. It owns
// what they share: health with an optional bar, death with a ragdoll push, an interchangeable skin, and the jump
// into a ball that ends the crowd phase for a collector.
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::render {
class ParticleSystem;
}

namespace QB::Game::Objects {
class BallBase;
}

namespace QB::Game::Characters {

class HealthBar;
class SkinBase;
class ParticleColorUpdater;

class CharacterBase : public engine::Component, public engine::anim::IAnimationEventReceiver {
 public:
  enum class eType { Crowd = 0, Enemy = 1, Player = 2 };
  enum class AnimatorParameters { JumpToBall = 0 };
  enum class AnimatorEvents { ToBallCompleted = 0, AnimationToBallJump = 1 };
  static constexpr const char* k_JumpToBall = "JumpToBall";
  static constexpr const char* k_ToBallCompleted = "ToBallCompleted";
  static constexpr const char* k_AnimationToBallJump = "AnimationToBallJump";

  struct HealthData {
    int m_Now = 1;  // starting health on the template
    engine::Ref<HealthBar> m_HealthBar;
    int m_Default = -1;  // full health; -1 until Init

    int Now() const { return m_Now; }
    HealthBar* healthBar() const { return m_HealthBar.Get(); }
    float Progression() const { return m_Default > 0 ? float(m_Now) / float(m_Default) : 0.f; }
    void Init(int i_New);
    void Add(int i_Add);
    void Reflect(engine::Reflector& r);
  };

  struct DieForceData {
    float m_Force = 6.f;   // push along the death direction
    float m_ForceY = 4.f;  // extra upward push
    float Time = 0.1f;     // seconds during which the push is applied
    engine::Vector3 m_Dir;

    const engine::Vector3& DirForce() const { return m_Dir; }
    void Init(const engine::Vector3& i_Dir) { m_Dir = i_Dir * m_Force + engine::Vector3::up() * m_ForceY; }
    void Reflect(engine::Reflector& r);
  };

  struct AnimationToBallsData {
    float DistanceUp = 1.5f;
    float Time = 0.3f;
    engine::Ref<engine::render::ParticleSystem> Particles;
    engine::Ref<ParticleColorUpdater> m_ParticleColorUpdater;
    std::vector<engine::Ref<Objects::BallBase>> Balls;  // candidates kept on the template until the hand-over
    void Reflect(engine::Reflector& r);
  };

  // Raised with the damage as passed in, even when it exceeded the remaining health.
  inline static engine::Event<CharacterBase*, int, engine::Vector3> OnDamaged;
  inline static engine::Event<CharacterBase*> OnDie;

  virtual eType TypeCharacter() const { return eType::Crowd; }
  bool IsDie() const { return m_HealthData.Now() <= 0; }
  const HealthData& Health() const { return m_HealthData; }
  engine::anim::Animator* animator() const { return m_Animator.Get(); }
  SkinBase* Skin() const { return m_Skin.Get(); }

  virtual void Damage(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir);
  // Left the arena: dies at once.
  virtual void SetFall();
  virtual void SetSkin(const std::string& i_SkinName);
  void StartAnimationToBalls();
  virtual void AnimationEvent(const std::string& i_EventName);
  void OnAnimationEvent(std::string_view i_Name) override { AnimationEvent(std::string(i_Name)); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override { initRefs(); }
  void Start() override;
  virtual void skinUpdateFinished() {}
  virtual void setDie(const engine::Vector3& i_Dir);
  virtual void initRefs();

  engine::Ref<engine::anim::Animator> m_Animator;
  HealthData m_HealthData;
  engine::Ref<SkinBase> m_Skin;
  DieForceData m_DieForceData;
  AnimationToBallsData m_AnimationToBallsData;

 private:
  engine::Routine pushRoutine();
  engine::Routine rebindRoutine();
};

}  // namespace QB::Game::Characters
