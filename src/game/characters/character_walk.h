#pragma once
// A character moved by its own character mover: walks along its facing at Velocity, turns smoothly towards a
// requested rotation and always falls, so the ground is what holds it up.
#include "game/characters/character_base.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::physics {
class CharacterController;
}

namespace QB::Game::Characters {

class CharacterWalk : public CharacterBase {
 public:
  static constexpr const char* k_Walk = "Walk";  // the animator's walking bool

  struct WalkData {
    bool IsWork = false;
    engine::Quaternion RotationTarget;
    // Units per second, a constant fall rather than an acceleration: the mover never builds up speed off a ledge.
    static constexpr float k_Gravity = -22.f;
    float Gravity() const { return k_Gravity; }
  };

  // Units per second along the facing.
  virtual float Velocity() const { return 5.f; }
  // Degrees per second.
  virtual float RotationVelocity() const { return 400.f; }

  void StartWalk();
  void StartIdle();
  void SetTargetRotation(const engine::Quaternion& i_Rotation) { m_WalkData.RotationTarget = i_Rotation; }
  const WalkData& Walk() const { return m_WalkData; }
  engine::physics::CharacterController* characterController() const { return m_CharacterController.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void Update() override;
  void initRefs() override;
  // Where this frame's walk and fall would take the character.
  virtual engine::Vector3 getMoveNewPosition();

  WalkData m_WalkData;
  engine::Ref<engine::physics::CharacterController> m_CharacterController;
};

}  // namespace QB::Game::Characters
