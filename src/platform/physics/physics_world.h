#pragma once
// The physics world of one runtime: Runtime::Current().Service<PhysicsWorld>(), created by the first collider or
// body that wakes. Each fixed step (0.02 s) it reads static and kinematic poses from their transforms, runs one
// Bullet step of exactly that length, writes dynamic poses back to their transforms, then tells the listeners
// (physics_listener.h) what touched, stayed, parted, entered or left during it.
//
// Queries see the world as the last step (and Moves since) left it; SyncTransforms makes them see objects moved by
// code since then.
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/runtime.h"

namespace engine::physics {

class Collider;
class Rigidbody;
namespace detail {
struct WorldImpl;
}

enum class QueryTriggerInteraction { Ignore, Collide };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
};

inline constexpr float k_Infinity = std::numeric_limits<float>::infinity();

class PhysicsWorld : public System {
 public:
  // Wall time for comparing our share of a step with Bullet's.
  struct Stats {
    int steps = 0;
    double stepSeconds = 0;    // whole FixedStep calls: syncing, Bullet, writing back, callbacks
    double bulletSeconds = 0;  // inside Bullet's step (broadphase, narrowphase, solver, integration)
    double querySeconds = 0;   // inside Bullet's ray, sweep and contact tests (queries and Moves)
  };

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  int Priority() const override { return -100; }  // first in the fixed step, before other systems look at poses
  void FixedStep(float dt) override;

  Vector3 gravity() const;
  void SetGravity(const Vector3& g);

  // The first collider the ray meets within maxDistance.
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = k_Infinity,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  // A sphere of radius moved along direction; the first collider it meets.
  bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                  float maxDistance = k_Infinity, QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  // Every collider touching or inside the sphere, each once.
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
  // Brings static and kinematic bodies to where their transforms are now.
  void SyncTransforms();

  const Stats& stats() const;
  void ResetStats();
  // Bullet objects the world holds, those it keeps out of the step included; tests use it to prove nothing is left
  // behind.
  int Internal_ObjectCount() const;
  int Internal_JointCount() const;
  detail::WorldImpl& Internal_Impl() { return *m_Impl; }

 private:
  std::unique_ptr<detail::WorldImpl> m_Impl;
};

// The current runtime's world, for gameplay code that reads like the rest of the runtime.
namespace Physics {
PhysicsWorld& World();
inline Vector3 gravity() { return World().gravity(); }
inline void SetGravity(const Vector3& g) { World().SetGravity(g); }
inline bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = k_Infinity,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore) {
  return World().Raycast(origin, direction, hit, maxDistance, triggers);
}
inline bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                       float maxDistance = k_Infinity,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore) {
  return World().SphereCast(origin, radius, direction, hit, maxDistance, triggers);
}
inline std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore) {
  return World().OverlapSphere(center, radius, triggers);
}
}  // namespace Physics

}  // namespace engine::physics
