// Ray, sphere and overlap queries, and the character controller's Move, all on Bullet's collision queries.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/physics/internal/shapes.h"
#include "platform/physics/internal/world_impl.h"

namespace engine::physics::detail {

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
void timed(WorldImpl& w, F&& f) {
  auto t0 = Clock::now();
  f();
  w.stats.querySeconds += std::chrono::duration<double>(Clock::now() - t0).count();
}

// Rays longer than this lose precision in single-precision Bullet; no arena is that big.
constexpr float k_MaxQueryDistance = 1e4f;

bool queryable(const btBroadphaseProxy* proxy, bool triggers) {
  const Record* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  return r && !r->slots.empty() && (triggers || !r->trigger);
}

int childOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, bool triggers)
      : ClosestRayResultCallback(from, to), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryable(proxy, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    child = childOf(r.m_localShapeInfo);  // compound: which collider of the body
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  bool triggers;
  int child = -1;
};

struct CastCallback : btCollisionWorld::ClosestConvexResultCallback {
  explicit CastCallback(bool triggers)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryable(proxy, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    child = childOf(r.m_localShapeInfo);
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  bool triggers;
  int child = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probe, bool triggers) : probe(probe), triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryable(proxy, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    bool probeFirst = w0->getCollisionObject() == probe;
    const Record* r = RecordOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject());
    Collider* c = r ? r->colliderAt(probeFirst ? index1 : index0) : nullptr;
    if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  const btCollisionObject* probe;
  bool triggers;
  std::vector<Collider*> found;
};

// A controller's sweep: what may stop it. Bullet's cast only reports surfaces the capsule moves into, so a wall it
// slides along or the ground under a sideways step, touching it from the first instant, does not stop it.
struct ControllerSweep : btCollisionWorld::ClosestConvexResultCallback {
  explicit ControllerSweep(const CharacterController* cc)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), cc(cc) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Record* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return r && BlocksController(*r, cc);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    child = childOf(r.m_localShapeInfo);
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const CharacterController* cc;
  int child = -1;
};

// A controller's sweep as btCollisionWorld::convexSweepTest runs it (the same broadphase walk, the same cast against
// each candidate), except against the flat top of a static upright cylinder or box (the arena's ground): conservative
// advancement there runs GJK again and again on a support mapping that is a whole rim, the dearest part of a walk by
// far, where the capsule meets the face as it meets a plane. That holds while the capsule stays inside the face's
// flat part and starts above it; anything else is left to Bullet.
class SweepWalk : public btBroadphaseRayCallback {
 public:
  SweepWalk(const btCapsuleShape& shape, const btTransform& from, const btTransform& to,
            btCollisionWorld::ConvexResultCallback& cb)
      : m_Shape(shape), m_From(from), m_To(to), m_Cb(cb) {
    const btVector3 delta = to.getOrigin() - from.getOrigin();
    const btVector3 dir = delta.fuzzyZero() ? btVector3(0, 0, 0) : delta.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(delta);
  }

  void Run(btBroadphaseInterface& broadphase) {
    btVector3 linVel, angVel, lo, hi;
    btTransformUtil::calculateVelocity(m_From, m_To, 1, linVel, angVel);
    btTransform r = btTransform::getIdentity();
    r.setRotation(m_From.getRotation());
    m_Shape.calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1, lo, hi);
    broadphase.rayTest(m_From.getOrigin(), m_To.getOrigin(), *this, lo, hi);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (m_Cb.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!m_Cb.needsCollision(o->getBroadphaseHandle())) return true;
    if (!flatTop(o))
      btCollisionWorld::objectQuerySingle(&m_Shape, m_From, m_To, o, o->getCollisionShape(), o->getWorldTransform(),
                                          m_Cb, 0);
    return true;
  }

 private:
  // True when o is such a face and the sweep was settled against it (hit or not).
  bool flatTop(const btCollisionObject* o) {
    const Record* r = RecordOf(o);
    if (!r || r->kind != Kind::Static || m_Shape.getUpAxis() != 1 ||
        !(m_From.getBasis() == btMatrix3x3::getIdentity()) || !(m_To.getBasis() == btMatrix3x3::getIdentity()))
      return false;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    const btScalar reach = m_Shape.getRadius();  // a capsule is all margin
    const btVector3 p0 = m_From.getOrigin(), p1 = m_To.getOrigin();
    // Where the top is, and whether the capsule at both ends stands wholly above its flat part (the rim rounds off
    // beyond it).
    btScalar top;
    bool over;
    if (shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
      auto* cylinder = static_cast<const btCylinderShape*>(shape);
      const int up = cylinder->getUpAxis();
      const btVector3 axis = t.getBasis().getColumn(up);
      if (axis.x() != 0 || axis.z() != 0) return false;
      top = t.getOrigin().y() + cylinder->getHalfExtentsWithMargin()[up];
      const btScalar flat = cylinder->getHalfExtentsWithoutMargin()[(up + 1) % 3] - reach;
      const btVector3 c(t.getOrigin().x(), 0, t.getOrigin().z());
      over = (btVector3(p0.x(), 0, p0.z()) - c).length() <= flat && (btVector3(p1.x(), 0, p1.z()) - c).length() <= flat;
    } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      auto* box = static_cast<const btBoxShape*>(shape);
      const btVector3 axis = t.getBasis().getColumn(1);
      if (axis.x() != 0 || axis.z() != 0) return false;
      top = t.getOrigin().y() + box->getHalfExtentsWithMargin().y();
      const btVector3& flat = box->getHalfExtentsWithoutMargin();
      const btVector3 l0 = t.invXform(p0), l1 = t.invXform(p1);
      over = std::fabs(l0.x()) + reach <= flat.x() && std::fabs(l0.z()) + reach <= flat.z() &&
             std::fabs(l1.x()) + reach <= flat.x() && std::fabs(l1.z()) + reach <= flat.z();
    } else {
      return false;
    }
    const btScalar gap = p0.y() - m_Shape.getHalfHeight() - reach - top;
    if (gap < 0 || !over) return false;
    // Conservative advancement on a plane: no hit while moving along or away from it, a hit at once within its
    // tolerance of 0.001, else the time the gap closes.
    const btScalar approach = p0.y() - p1.y();
    if (approach <= SIMD_EPSILON) return true;
    const btScalar fraction = gap <= btScalar(0.001) ? btScalar(0) : gap / approach;
    if (fraction > 1 || fraction >= m_Cb.m_closestHitFraction) return true;
    const btVector3 at = p0.lerp(p1, fraction);
    btCollisionWorld::LocalConvexResult hit(o, nullptr, btVector3(0, 1, 0), btVector3(at.x(), top, at.z()), fraction);
    m_Cb.addSingleResult(hit, true);
    return true;
  }

  const btCapsuleShape& m_Shape;
  btTransform m_From, m_To;
  btCollisionWorld::ConvexResultCallback& m_Cb;
};

// The deepest overlap of the controller's own capsule with anything that does not move out of its way.
struct PenetrationTest : btCollisionWorld::ContactResultCallback {
  PenetrationTest(const btCollisionObject* self, const CharacterController* cc) : self(self), cc(cc) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Record* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return r && BlocksController(*r, cc) && r->kind != Kind::Dynamic;  // dynamic bodies are pushed by the step
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() < deepest) {
      deepest = cp.getDistance();
      out = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
  const btCollisionObject* self;
  const CharacterController* cc;
  btScalar deepest = 0;
  btVector3 out{0, 0, 0};
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Queries

bool WorldImpl::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                        bool triggers) {
  Vector3 d = direction.normalized();
  float length = std::min(maxDistance, k_MaxQueryDistance);
  if (d == Vector3::zero() || !(length > 0)) return false;
  btVector3 from = ToBt(origin), to = ToBt(origin + d * length);
  RayCallback cb(from, to, triggers);
  timed(*this, [&] { world.rayTest(from, to, cb); });
  if (!cb.hasHit()) return false;
  hit.collider = RecordOf(cb.m_collisionObject)->colliderAt(cb.child);
  if (!hit.collider) return false;
  hit.rigidbody = AttachedRigidbody(hit.collider);
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).normalized();
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

bool WorldImpl::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, bool triggers) {
  Vector3 d = direction.normalized();
  float length = std::min(maxDistance, k_MaxQueryDistance);
  if (d == Vector3::zero() || !(length > 0) || !(radius > 0)) return false;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * length));
  CastCallback cb(triggers);
  timed(*this, [&] { world.convexSweepTest(&sphere, from, to, cb); });
  if (!cb.hasHit()) return false;
  hit.collider = RecordOf(cb.m_hitCollisionObject)->colliderAt(cb.child);
  if (!hit.collider) return false;
  hit.rigidbody = AttachedRigidbody(hit.collider);
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).normalized();
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

std::vector<Collider*> WorldImpl::OverlapSphere(const Vector3& center, float radius, bool triggers) {
  if (!(radius > 0)) return {};
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb(&probe, triggers);
  timed(*this, [&] { world.contactTest(&probe, cb); });
  return std::move(cb.found);
}

// ---------------------------------------------------------------------------------------------------------------
// Character controller

namespace {
struct SweepResult {
  bool hit = false;
  float travel = 0;
  Vector3 dir;
  Vector3 normal;
  Vector3 point;
  Collider* collider = nullptr;
};
// How far short of a hit a sweep stops, so the next one does not start inside it.
constexpr float k_ContactGap = 1e-3f;
}  // namespace

int WorldImpl::Move(CharacterController* cc, const Vector3& motion) {
  ColliderSlot* slot = cc->m_Slot;
  Record* r = slot ? slot->record : nullptr;
  if (!r || !cc->isActiveAndEnabled()) return CollidedNone;
  if (motion.magnitude() < cc->m_MinMoveDistance) {
    cc->m_Velocity = Vector3::zero();
    return cc->m_Flags;
  }
  poseStandalone(r, false);  // code may have placed or scaled the object since
  btCollisionObject* self = r->object.get();
  const Vector3 start = FromBt(self->getWorldTransform().getOrigin());
  Vector3 pos = start;
  const float skin = std::max(cc->m_SkinWidth, 0.f);
  // Sweeps use the capsule grown by the skin width and stop where it touches, so the controller rests that far
  // from what it stands on and a downward step of any size finds the ground it stands on.
  ResizeCapsule(*slot->sweep, slot->desc.radius + skin, slot->desc.halfHeight);
  const auto& sweepShape = static_cast<const btCapsuleShape&>(*slot->sweep);
  const float cosSlope = std::cos(std::clamp(cc->m_SlopeLimit, 0.f, 90.f) * Mathf::Deg2Rad);

  // Pushed out of what moved into it (a growing ground, a kinematic body, another controller).
  for (int i = 0; i < 4; ++i) {
    self->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
    PenetrationTest test(self, cc);
    timed(*this, [&] { world.contactTest(self, test); });
    if (test.deepest > -1e-4f) break;
    pos += FromBt(test.out).normalized() * float(-test.deepest);
  }

  struct Hit {
    Ref<Collider> collider;
    Vector3 point, normal, dir;
    float length;
  };
  std::vector<Hit> hits;
  auto sweep = [&](const Vector3& delta) {
    SweepResult s;
    float length = delta.magnitude();
    if (length < 1e-6f) return s;
    s.dir = delta / length;
    s.travel = length;
    ControllerSweep cb(cc);
    btTransform from(btQuaternion::getIdentity(), ToBt(pos));
    btTransform to(btQuaternion::getIdentity(), ToBt(pos + delta));
    timed(*this, [&] { SweepWalk(sweepShape, from, to, cb).Run(broadphase); });
    if (cb.hasHit()) {
      s.hit = true;
      s.travel = std::max(0.f, cb.m_closestHitFraction * length - k_ContactGap);
      s.normal = FromBt(cb.m_hitNormalWorld).normalized();
      s.point = FromBt(cb.m_hitPointWorld);
      s.collider = RecordOf(cb.m_hitCollisionObject)->colliderAt(cb.child);
      if (s.collider) {
        bool seen = false;
        for (const Hit& h : hits) seen |= h.collider.Get() == s.collider;
        if (!seen) hits.push_back({Ref<Collider>(s.collider), s.point, s.normal, s.dir, s.travel});
      }
    }
    pos += s.dir * s.travel;
    return s;
  };

  int flags = CollidedNone;
  const Vector3 horizontal(motion.x, 0, motion.z);
  const float rise = std::max(motion.y, 0.f);
  const bool walking = horizontal.sqrMagnitude() > 1e-12f;
  const float lift = walking && (cc->m_Flags & CollidedBelow) ? std::max(cc->m_StepOffset, 0.f) : 0.f;

  // Up: the jump, plus the lift that lets a walk climb a step.
  float lifted = 0;
  if (rise + lift > 0) {
    SweepResult up = sweep({0, rise + lift, 0});
    if (up.hit && up.travel < rise) flags |= CollidedAbove;
    lifted = std::max(0.f, up.travel - rise);
  }
  // Sideways: slide along what is in the way. Walls count as vertical, so sliding never climbs them.
  Vector3 remaining = horizontal;
  for (int i = 0; i < 4 && remaining.sqrMagnitude() > 1e-12f; ++i) {
    float length = remaining.magnitude();
    SweepResult side = sweep(remaining);
    if (!side.hit) break;
    bool walkable = side.normal.y >= cosSlope;
    flags |= walkable ? CollidedBelow : CollidedSides;
    Vector3 plane = walkable ? side.normal : Vector3(side.normal.x, 0, side.normal.z).normalized();
    if (plane == Vector3::zero()) break;
    Vector3 left = side.dir * (length - side.travel);
    left -= plane * Vector3::Dot(left, plane);
    if (Vector3::Dot(left, horizontal) <= 0) break;  // wedged in a corner
    remaining = left;
  }
  // Down: the fall, plus undoing the lift (landing on the step when there was one).
  Vector3 down(0, -(std::max(-motion.y, 0.f) + lifted), 0);
  for (int i = 0; i < 3 && down.sqrMagnitude() > 1e-12f; ++i) {
    float length = down.magnitude();
    SweepResult fall = sweep(down);
    if (!fall.hit) break;
    if (fall.normal.y >= cosSlope) {
      flags |= CollidedBelow;
      break;
    }
    // Too steep to stand on: slide down its face, never up it.
    flags |= CollidedSides;
    Vector3 left = fall.dir * (length - fall.travel);
    left -= fall.normal * Vector3::Dot(left, fall.normal);
    if (left.y >= 0) break;
    down = left;
  }

  btTransform placed(btQuaternion::getIdentity(), ToBt(pos));
  self->setWorldTransform(placed);
  self->setInterpolationWorldTransform(placed);
  changed(r);
  world.updateSingleAabb(self);
  Transform& tr = cc->transform();
  Vector3 tp, ts;
  Quaternion tq;
  WorldPose(tr, tp, tq, ts);
  const Vector3 moved = pos - start;
  tr.SetPosition(tp + moved);
  WorldPose(tr, r->pos, r->rot, ts);  // the next step must not take this for code moving it
  const float dt = Time::deltaTime();
  cc->m_Velocity = dt > 0 ? moved / dt : Vector3::zero();
  cc->m_Flags = flags;

  if (hits.empty() || (Runtime::HasCurrent() && Runtime::Current().IsQuitting())) return flags;
  Ref<CharacterController> me(cc);
  Scratch& sc = enterScratch();
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth};
  listenersOf(cc->gameObject(), sc.listeners);
  for (const Hit& h : hits) {
    for (Ref<Component>& ref : sc.listeners) {
      Collider* other = h.collider.Get();
      if (!me || !other) break;
      Component* comp = ref.Get();
      if (!comp || !comp->isActiveAndEnabled()) continue;
      ControllerColliderHit hit;
      hit.controller = cc;
      hit.collider = other;
      hit.rigidbody = AttachedRigidbody(other);
      hit.gameObject = hit.rigidbody ? &hit.rigidbody->gameObject() : &other->gameObject();
      hit.transform = &hit.gameObject->transform();
      hit.point = h.point;
      hit.normal = h.normal;
      hit.moveDirection = h.dir;
      hit.moveLength = h.length;
      asListener(comp)->OnControllerColliderHit(hit);
    }
    if (!me) break;
  }
  return flags;
}

}  // namespace engine::physics::detail
