/*
 * Forwards the public physics calls to the one WorldImpl it owns, which keeps Bullet's types out
 * of the public header. Steps, queries, syncs and counters all work on that object's Bullet world,
 * records and statistics. Only setting gravity does more than pass a call on, as it must also
 * reach the bodies already in the world.
 */
#include "platform/physics/physics_world.h"

#include "platform/physics/internal/world_impl.h"

namespace engine::physics {

PhysicsWorld::PhysicsWorld() : m_Impl(std::make_unique<detail::WorldImpl>()) {}
// Defined here because the header only declares WorldImpl, and unique_ptr needs the complete type
// to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) { m_Impl->Step(dt); }

Vector3 PhysicsWorld::gravity() const { return detail::FromBt(m_Impl->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& g) {
  m_Impl->world.setGravity(detail::ToBt(g));
  // Bullet's own setGravity skips sleeping bodies, which would wake up under the old gravity.
  for (auto& r : m_Impl->records)
    if (r->isBody) m_Impl->BodyPropertiesChanged(r->rigidbody);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           QueryTriggerInteraction triggers) {
  // The implementation takes a plain bool: true lets triggers count as hits, false is the default
  // Ignore.
  return m_Impl->Raycast(origin, direction, hit, maxDistance, triggers == QueryTriggerInteraction::Collide);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, QueryTriggerInteraction triggers) {
  return m_Impl->SphereCast(origin, radius, direction, hit, maxDistance, triggers == QueryTriggerInteraction::Collide);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   QueryTriggerInteraction triggers) {
  return m_Impl->OverlapSphere(center, radius, triggers == QueryTriggerInteraction::Collide);
}

void PhysicsWorld::SyncTransforms() { m_Impl->Sync(false); }

const PhysicsWorld::Stats& PhysicsWorld::stats() const { return m_Impl->stats; }
// Replaces the whole struct, so the step count and the three times restart from zero together.
void PhysicsWorld::ResetStats() { m_Impl->stats = {}; }
int PhysicsWorld::Internal_ObjectCount() const { return m_Impl->ObjectCount(); }
int PhysicsWorld::Internal_JointCount() const { return m_Impl->world.getNumConstraints(); }

namespace Physics {
PhysicsWorld& World() { return Runtime::Current().Service<PhysicsWorld>(); }
}  // namespace Physics

}  // namespace engine::physics
