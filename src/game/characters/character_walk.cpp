/*
 * Each frame works out a walking step along the facing plus a constant fall, turns the body
 * towards the requested rotation and hands the displacement to the physics mover. StartWalk and
 * StartIdle switch the forward motion and the animator's flag together.
 */
#include "game/characters/character_walk.h"

#include "platform/engine/game_object.h"
#include "platform/physics/character_controller.h"

namespace QB::Game::Characters {

using engine::Vector3;

void CharacterWalk::initRefs() {
  CharacterBase::initRefs();
  // A reference that is already set wins; the lookup only fills a gap.
  if (!m_CharacterController) m_CharacterController = GetComponent<engine::physics::CharacterController>();
}

void CharacterWalk::OnEnable() {
  // Without this the first walk would turn the character towards a default rotation.
  m_WalkData.RotationTarget = transform().rotation();
}

void CharacterWalk::StartWalk() {
  m_WalkData.IsWork = true;
  if (engine::anim::Animator* a = animator()) a->SetBool(k_Walk, true);
}

void CharacterWalk::StartIdle() {
  m_WalkData.IsWork = false;
  if (engine::anim::Animator* a = animator()) a->SetBool(k_Walk, false);
}

Vector3 CharacterWalk::getMoveNewPosition() {
  float dt = engine::Time::deltaTime();
  Vector3 p = transform().position();
  if (m_WalkData.IsWork) p += transform().forward() * (Velocity() * dt);
  // Applies when idle too; a 0.02 s frame drops 22 * 0.02 = 0.44 units.
  p.y += m_WalkData.Gravity() * dt;
  return p;
}

void CharacterWalk::Update() {
  engine::physics::CharacterController* mover = m_CharacterController.Get();
  if (IsDie() || !mover) return;
  // Computed before the turn, so this step follows the old facing.
  Vector3 target = getMoveNewPosition();
  engine::Transform& t = transform();
  if (m_WalkData.IsWork)
    t.SetRotation(engine::Quaternion::RotateTowards(t.rotation(), m_WalkData.RotationTarget,
                                                    RotationVelocity() * engine::Time::deltaTime()));
  // Move is given a displacement, not a position.
  mover->Move(target - t.position());
}

void CharacterWalk::Reflect(engine::Reflector& r) {
  CharacterBase::Reflect(r);
  r.Field("m_CharacterController", m_CharacterController);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterWalk);
