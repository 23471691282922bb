#pragma once
// The giant's attack reach: a trigger volume that knows whether the player's character is inside it. Enters and
// leaves are counted, so a player with several colliders stays inside until the last one has left.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/physics/physics_listener.h"

namespace QB::Game::Characters {
class CharacterGamePlayer;
}

namespace QB::Game::Objects {

class TriggerCheckPlayer : public engine::Component, public engine::physics::PhysicsListener {
 public:
  // (this trigger, whether the player is inside now, the player's controller); raised only when that changes.
  engine::Event<TriggerCheckPlayer*, bool, Characters::CharacterGamePlayer*> OnTriggerUpdated;

  bool IsHaveTrigger() const { return m_TriggerCount > 0; }
  int TriggerCount() const { return m_TriggerCount; }

  void OnTriggerEnter(engine::physics::Collider& i_Other) override { updateTrigger(i_Other, 1); }
  void OnTriggerExit(engine::physics::Collider& i_Other) override { updateTrigger(i_Other, -1); }

 protected:
  // Leaves that happen while this is off are never heard; starting from zero again keeps the count true.
  void OnDisable() override { m_TriggerCount = 0; }

 private:
  void updateTrigger(engine::physics::Collider& i_Other, int i_Add);

  int m_TriggerCount = 0;
};

}  // namespace QB::Game::Objects
