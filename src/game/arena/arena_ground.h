#pragma once
// The round ground: a disc whose diameter is its object's horizontal scale, and the fall volume that stays smaller
// than it by a fixed amount.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/physics_listener.h"

namespace QB::Game::Objects {

class ArenaGround : public engine::Component {
 public:
  struct FallTriggerData {
    engine::Ref<engine::Transform> Root;
    bool WasInit = false;
    float DefaultOffset = 0;
    void Reflect(engine::Reflector& r) { r.Field("Root", Root); }
  };

  // The ground's horizontal scale; 1 without a ground object.
  float Size() const;
  void SetSize(float i_Value);
  engine::Transform* GroundRoot() const { return m_Root.Get(); }

  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::Transform> m_Root;
  FallTriggerData m_FallTrigger;
};

// Kills whatever leaves the arena: a ball dies, a collector falls; crowd members are left alone.
class FallTrigger : public engine::Component, public engine::physics::PhysicsListener {
 public:
  void OnTriggerExit(engine::physics::Collider& i_Other) override;
};

}  // namespace QB::Game::Objects
