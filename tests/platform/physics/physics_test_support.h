#pragma once
// Scene pieces for the physics tests: a real runtime, real Bullet, objects built in a line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_listener.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace physics_test {

using namespace engine;
using namespace engine::physics;

// Writes every physics callback it hears as "Kind:OtherObjectName".
class EventLog : public Component, public PhysicsListener {
 public:
  struct Contact {
    std::string kind, other;
    std::vector<ContactPoint> contacts;  // pointers inside are stale once the callback returned
    Vector3 relativeVelocity, impulse;
    bool otherHasBody = false;
  };
  std::vector<std::string> events;
  std::vector<Contact> collisions;
  std::vector<ControllerColliderHit> hits;  // pointers stale after the callback, as above
  std::vector<std::string> hitNames;
  std::function<void(Collider&)> onTriggerEnter;

  void OnCollisionEnter(const Collision& c) override { record("Enter", c); }
  void OnCollisionStay(const Collision& c) override { record("Stay", c); }
  void OnCollisionExit(const Collision& c) override { record("Exit", c); }
  void OnTriggerEnter(Collider& other) override {
    events.push_back("TriggerEnter:" + other.gameObject().name());
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerExit(Collider& other) override { events.push_back("TriggerExit:" + other.gameObject().name()); }
  void OnControllerColliderHit(const ControllerColliderHit& h) override {
    hits.push_back(h);
    hitNames.push_back(h.collider->gameObject().name());
  }

  size_t count(const std::string& event) const { return size_t(std::count(events.begin(), events.end(), event)); }
  // The events without consecutive repeats: Enter, Stay x 12, Exit reads Enter, Stay, Exit.
  std::vector<std::string> squeezed() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }

 private:
  void record(const char* kind, const Collision& c) {
    events.push_back(std::string(kind) + ":" + c.gameObject->name());
    collisions.push_back({kind, c.gameObject->name(), c.contacts, c.relativeVelocity, c.impulse, c.rigidbody != nullptr});
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Runtime rt;

  PhysicsWorld& world() { return rt.Service<PhysicsWorld>(); }
  // Frames of exactly one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame(0.02f);
  }
  void Seconds(float s) { Steps(int(s / 0.02f + 0.5f)); }

  GameObject* Object(const std::string& name, const Vector3& position, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetPosition(position);
    return go;
  }
  // A static box: the usual floor is Box("Floor", {0, -0.5f, 0}, {20, 1, 20}), its top at y = 0.
  GameObject* Box(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject* go = Object(name, position);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  // A dynamic ball.
  GameObject* Ball(const std::string& name, const Vector3& position, float radius = 0.5f, float mass = 1) {
    GameObject* go = Object(name, position);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    go->AddComponent<Rigidbody>()->SetMass(mass);
    return go;
  }
  CharacterController* Character(const std::string& name, const Vector3& position) {
    return Object(name, position)->AddComponent<CharacterController>();
  }
  static Rigidbody* Body(GameObject* go) { return go->GetComponent<Rigidbody>(); }
};

}  // namespace physics_test
