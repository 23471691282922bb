#pragma once
// What the physics world tells components after each step. A component inherits PhysicsListener beside
// engine::Component and overrides what it needs:
//
//   class FallTrigger : public engine::Component, public engine::physics::PhysicsListener {
//     void OnTriggerExit(engine::physics::Collider& other) override { ... }
//   };
//
// Every active and enabled listener on the objects involved hears it: the collider's object and, when the collider
// belongs to a Rigidbody on another object, that body's object. A step's pairs are told in the order their colliders
// were created (the older collider of each pair first, then the other), enters and stays before exits. Handlers may
// destroy or deactivate anything; the pointers in an event are valid when the handler is called, not after it
// returns.
#include <vector>

#include "platform/engine/math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::physics {

class Collider;
class Rigidbody;
class CharacterController;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;          // points from the other collider towards this one
  float separation = 0;    // negative while they overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// One side's view of a touching pair: "other" is the collider it touches.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;    // the other collider's body, if any
  GameObject* gameObject = nullptr;  // the other's body object, else its collider's object
  Transform* transform = nullptr;
  std::vector<ContactPoint> contacts;  // empty on the exit of a pair taken apart by disabling or destroying
  Vector3 relativeVelocity;  // the other's velocity minus this one's, just before the step
  Vector3 impulse;           // the push this side received from the contact during the step (N·s)
  int contactCount() const { return int(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(size_t(i)); }
};

// A character controller's Move ran into a collider.
struct ControllerColliderHit {
  CharacterController* controller = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Vector3 point;
  Vector3 normal;          // the surface's, facing the controller
  Vector3 moveDirection;   // unit direction of the move pass that met it
  float moveLength = 0;    // how far that pass went before it
};

class PhysicsListener {
 public:
  virtual ~PhysicsListener() = default;
  // At least one side is a dynamic Rigidbody. Stay is sent every step while they touch.
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionStay(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  // One side is a trigger and at least one side moves (a Rigidbody or a character controller). Once per pair of
  // colliders; the exit also comes when either side is disabled, deactivated or destroyed.
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  // On the controller's object only, during its Move; once per collider per Move.
  virtual void OnControllerColliderHit(const ControllerColliderHit& hit) {}
};

}  // namespace engine::physics
