// The world's narrowphase: which broadphase pairs are worked out each step, and how trigger pairs are.
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/physics/internal/world_impl.h"

namespace engine::physics::detail {

namespace {

// A ball that holds the whole shape, margin included.
void boundingBall(const btConvexShape* shape, const btTransform& t, btVector3& center, btScalar& radius) {
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      center = t.getOrigin();
      radius = static_cast<const btSphereShape*>(shape)->getRadius();
      return;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(shape);
      center = t.getOrigin();
      radius = c->getHalfHeight() + c->getRadius();
      return;
    }
    default: {
      btVector3 lo, hi;
      shape->getAabb(t, lo, hi);
      center = (lo + hi) * 0.5f;
      radius = (hi - lo).length() * 0.5f;
    }
  }
}

// How far the shape reaches along a world direction (unit), margin included: the ends of its extent.
void extent(const btConvexShape* shape, const btTransform& t, const btVector3& dir, btScalar& lo, btScalar& hi) {
  const btVector3 local = t.getBasis().transpose() * dir;
  hi = (t * shape->localGetSupportingVertex(local)).dot(dir);
  lo = (t * shape->localGetSupportingVertex(-local)).dot(dir);
}

// Settles the pair of a box or a cylinder (a) and any convex shape (b) without GJK where their places make it plain:
// 1 overlapping, 0 apart, -1 undecided. b is first taken as the ball that holds it: wholly inside a's core it
// overlaps, clear of a it does not. A ball within a's flat sides in all but one direction (a collector on the
// ground, far from its rim) meets a exactly where b's own extent in that direction meets a's.
int settle(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
  btVector3 core, full;
  int up = -1;
  switch (a->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      auto* box = static_cast<const btBoxShape*>(a);
      core = box->getHalfExtentsWithoutMargin();
      full = box->getHalfExtentsWithMargin();
      break;
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
      auto* cylinder = static_cast<const btCylinderShape*>(a);
      core = cylinder->getHalfExtentsWithoutMargin();
      full = cylinder->getHalfExtentsWithMargin();
      up = cylinder->getUpAxis();
      break;
    }
    default:
      return -1;
  }
  btVector3 center;
  btScalar radius;
  boundingBall(b, tb, center, radius);
  const btVector3 p = ta.invXform(center);
  // The one direction left to settle by b's extent, -1 when the ball is not within a's flat sides elsewhere.
  int axis = -1;
  if (up < 0) {
    const btVector3 d = p.absolute();
    bool inside[3];
    int outside = 0;
    btScalar gap2 = 0;
    for (int k = 0; k < 3; ++k) {
      inside[k] = d[k] + radius <= core[k];
      const btScalar gap = std::max<btScalar>(d[k] - full[k], 0);
      gap2 += gap * gap;
      outside += !inside[k];
    }
    if (outside == 0) return 1;
    if (gap2 > radius * radius) return 0;
    if (outside == 1) axis = !inside[0] ? 0 : !inside[1] ? 1 : 2;
  } else {
    // A cylinder's radius is its extent across the axis (both ways the same).
    const int i = (up + 1) % 3, j = (up + 2) % 3;
    const btScalar axial = std::fabs(p[up]);
    const btScalar radial = std::sqrt(p[i] * p[i] + p[j] * p[j]);
    const bool within = radial + radius <= core[i];
    if (within && axial + radius <= core[up]) return 1;
    const btScalar dr = std::max<btScalar>(radial - full[i], 0), da = std::max<btScalar>(axial - full[up], 0);
    if (dr * dr + da * da > radius * radius) return 0;
    if (within) axis = up;  // inside the rim every point of the flat top stands at the full height
  }
  if (axis < 0) return -1;
  const btVector3 dir = ta.getBasis().getColumn(axis);
  const btScalar mid = ta.getOrigin().dot(dir);
  btScalar lo, hi;
  extent(b, tb, dir, lo, hi);
  return lo <= mid + full[axis] && hi >= mid - full[axis] ? 1 : 0;
}

// Spheres and capsules are round about a segment (a sphere's is a point): the squared distance between two segments.
btScalar segmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  btScalar s = 0, t = 0;
  if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
  if (a <= SIMD_EPSILON) {
    t = btClamped<btScalar>(f / e, 0, 1);
  } else {
    const btScalar c = d1.dot(r);
    if (e <= SIMD_EPSILON) {
      s = btClamped<btScalar>(-c / a, 0, 1);
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > 0 ? btClamped<btScalar>((b * f - c * e) / denom, 0, 1) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = btClamped<btScalar>(-c / a, 0, 1);
      } else if (t > 1) {
        t = 1;
        s = btClamped<btScalar>((b - c) / a, 0, 1);
      }
    }
  }
  return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

// The segment and radius of a sphere or a capsule; false for other shapes.
bool roundShape(const btConvexShape* shape, const btTransform& t, btVector3& p, btVector3& q, btScalar& radius) {
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    p = q = t.getOrigin();
    radius = static_cast<const btSphereShape*>(shape)->getRadius();
    return true;
  }
  if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    auto* c = static_cast<const btCapsuleShape*>(shape);
    const btVector3 half = t.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
    p = t.getOrigin() - half;
    q = t.getOrigin() + half;
    radius = c->getRadius();
    return true;
  }
  return false;
}

// Two round shapes meet where their segments come within the sum of their radii; a sphere meets a box where its
// centre comes within its radius of the box (the box's margin rounds its corners).
int closedForm(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
  btVector3 pa, qa, pb, qb;
  btScalar ra, rb;
  const bool roundA = roundShape(a, ta, pa, qa, ra), roundB = roundShape(b, tb, pb, qb, rb);
  if (roundA && roundB) return segmentDistance2(pa, qa, pb, qb) <= (ra + rb) * (ra + rb) ? 1 : 0;
  const bool sphereA = a->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  const bool sphereB = b->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  if ((sphereA && b->getShapeType() == BOX_SHAPE_PROXYTYPE) || (sphereB && a->getShapeType() == BOX_SHAPE_PROXYTYPE)) {
    auto* box = static_cast<const btBoxShape*>(sphereA ? b : a);
    const btTransform& tbox = sphereA ? tb : ta;
    const btVector3 center = tbox.invXform(sphereA ? pa : pb);
    const btVector3& core = box->getHalfExtentsWithoutMargin();
    btVector3 nearest = center;
    nearest.setMax(-core);
    nearest.setMin(core);
    const btScalar reach = box->getMargin() + (sphereA ? ra : rb);
    return (center - nearest).length2() <= reach * reach ? 1 : 0;
  }
  return -1;
}

// Whether two convex shapes overlap, margins included, as a one-point manifold (distance <= 0) or an empty one: all a
// trigger reports.
class TriggerOverlap : public btActivatingCollisionAlgorithm {
 public:
  TriggerOverlap(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                 const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(ci, a, b) {}
  ~TriggerOverlap() override {
    if (m_Manifold) m_dispatcher->releaseManifold(m_Manifold);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!m_Manifold) m_Manifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    out->setPersistentManifold(m_Manifold);
    auto* sa = static_cast<const btConvexShape*>(a->getCollisionShape());
    auto* sb = static_cast<const btConvexShape*>(b->getCollisionShape());
    const btTransform& ta = a->getWorldTransform();
    const btTransform& tb = b->getWorldTransform();
    const btScalar margins = sa->getMargin() + sb->getMargin();
    // Where they overlap, as a point on b, the normal on b and a depth <= 0; unset while they do not.
    btVector3 normal(0, 1, 0), point = tb.getOrigin();
    btScalar depth = -margins;
    bool overlap;
    int verdict = closedForm(sa, ta, sb, tb);
    if (verdict < 0) verdict = settle(sa, ta, sb, tb);
    if (verdict < 0) verdict = settle(sb, tb, sa, ta);
    if (verdict >= 0) {
      overlap = verdict == 1;
    } else {
      btGjkEpaSolver2::sResults r;
      btVector3 guess = tb.getOrigin() - ta.getOrigin();
      if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
      // GJK on the shapes without their margins: apart by more than the margins is apart.
      if (btGjkEpaSolver2::Distance(sa, ta, sb, tb, guess, r)) {
        overlap = r.distance <= margins;
        normal = r.normal;
        point = r.witnesses[1] + r.normal * sb->getMargin();
        depth = r.distance - margins;
      } else if (r.status == btGjkEpaSolver2::sResults::Penetrating) {
        overlap = true;
      } else {
        // GJK gave up (a degenerate simplex): the full test decides.
        overlap = btGjkEpaSolver2::Penetration(sa, ta, sb, tb, guess, r, true);
        normal = r.normal;
        point = r.witnesses[1];
        depth = -r.distance;
      }
    }
    // Nobody but this reads the point of a whole object's pair, so it stands as long as the answer does; a compound
    // refreshes its children's points against their latest poses, so theirs are made afresh.
    const bool whole = sa == a->getCollisionObject()->getCollisionShape() &&
                       sb == b->getCollisionObject()->getCollisionShape();
    if (whole && (m_Manifold->getNumContacts() > 0) == overlap) return;
    m_Manifold->clearManifold();
    if (overlap) out->addContactPoint(normal, point, depth);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (m_Manifold) manifolds.push_back(m_Manifold);
  }

 private:
  btPersistentManifold* m_Manifold = nullptr;
};

// Bullet's default near callback without its activity rule: the algorithm runs whenever it is asked to.
void process(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
             btCollisionObject* o0, btCollisionObject* o1) {
  if (!o0->checkCollideWith(o1) || !o1->checkCollideWith(o0)) return;
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&w0, &w1);
  pair.m_algorithm->processCollision(&w0, &w1, info, &result);
}

void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const Record* a = RecordOf(o0);
  const Record* b = RecordOf(o1);
  if (a && b && info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    const uint64_t now = static_cast<Dispatcher&>(dispatcher).detections;
    if (pair.m_algorithm && a->changedAt < now && b->changedAt < now) return;
    if (a->trigger || b->trigger) {
      process(pair, dispatcher, info, o0, o1);
      return;
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

Dispatcher::Dispatcher(btCollisionConfiguration* config, const uint64_t& detections)
    : btCollisionDispatcher(config), detections(detections) {
  setNearCallback(nearCallback);
}

btCollisionAlgorithm* Dispatcher::findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                                btPersistentManifold* shared, ebtDispatcherQueryType type) {
  const btCollisionShape* sa = a->getCollisionShape();
  const btCollisionShape* sb = b->getCollisionShape();
  if (type == BT_CONTACT_POINT_ALGORITHMS && !shared && sa->isConvex() && sb->isConvex()) {
    const Record* ra = RecordOf(a->getCollisionObject());
    const Record* rb = RecordOf(b->getCollisionObject());
    if (ra && rb && (ra->trigger || rb->trigger)) {
      btCollisionAlgorithmConstructionInfo ci(this, 0);
      return new (allocateCollisionAlgorithm(sizeof(TriggerOverlap))) TriggerOverlap(ci, a, b);
    }
  }
  return btCollisionDispatcher::findAlgorithm(a, b, shared, type);
}

}  // namespace engine::physics::detail
