/*
 * Resizes the arena's disc and deals with whatever leaves it. SetSize scales the ground and its
 * fall volume together, keeping the difference between their widths constant, while the fall
 * trigger reacts to colliders leaving that volume and, going by tag, kills a ball or makes a
 * character fall. Without a ground object SetSize does nothing.
 */
#include "game/arena/arena_ground.h"

#include "game/balls/ball_base.h"
#include "game/characters/character_base.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace QB::Game::Objects {

float ArenaGround::Size() const {
  const engine::Transform* root = m_Root.Get();
  return root ? root->localScale().x : 1.f;
}

void ArenaGround::SetSize(float v) {
  engine::Transform* root = m_Root.Get();
  if (!root) return;
  if (engine::Transform* fall = m_FallTrigger.Root.Get()) {
    // The offset is taken once, before the ground is rescaled below: with a ground of 20 and a
    // volume of 18 it is 2, so SetSize(30) gives the volume 28.
    if (!m_FallTrigger.WasInit) {
      m_FallTrigger.WasInit = true;
      m_FallTrigger.DefaultOffset = root->localScale().x - fall->localScale().x;
    }
    engine::Vector3 s = fall->localScale();
    float w = v - m_FallTrigger.DefaultOffset;
    fall->SetLocalScale({w, s.y, w});
  }
  engine::Vector3 s = root->localScale();
  root->SetLocalScale({v, s.y, v});
}

void ArenaGround::Reflect(engine::Reflector& r) {
  r.Field("m_Root", m_Root);
  r.Require("m_Root");
  r.Field("m_FallTrigger", m_FallTrigger);
}

void FallTrigger::OnTriggerExit(engine::physics::Collider& i_Other) {
  engine::GameObject& other = i_Other.gameObject();
  // A collider switched off inside the volume (a collector turning into its ball) did not leave the arena.
  if (!other.activeInHierarchy() || !i_Other.enabled() || other.IsDestroying()) return;
  using Data::eTags;
  if (other.CompareTag(Data::TagName(eTags::Ball))) {
    BallBase* ball = other.GetComponentInParent<BallBase>();
    // SetDie raises the death event on every call, so a ball already dead is passed over.
    if (ball && !ball->IsDie()) ball->SetDie();
  } else if (other.CompareTag(Data::TagName(eTags::Player)) || other.CompareTag(Data::TagName(eTags::CharacterEnemy))) {
    if (auto* c = other.GetComponentInParent<Characters::CharacterBase>()) c->SetFall();
  }
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::ArenaGround);
ENGINE_REGISTER_COMPONENT(QB::Game::Objects::FallTrigger);
