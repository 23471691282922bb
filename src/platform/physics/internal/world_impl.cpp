/*
 * Mirrors the engine's colliders, rigidbodies, character controllers and joints into a Bullet
 * world and turns Bullet's contacts into enter, stay and exit callbacks. Colliders become slots,
 * which own the shapes; slots hang on records, which own one Bullet object apiece: a body with its
 * solid colliders, or a standalone object for one collider. A step pulls transform changes in,
 * forms waiting joints, runs Bullet once, writes moved bodies back, collects contacts into pairs
 * and events, then delivers them. Handlers may change the world meanwhile, so events carry
 * references and a pair generation that are checked again before a callback.
 */
#include "platform/physics/internal/world_impl.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/assert.h"
#include "platform/physics/internal/shapes.h"

namespace engine::physics::detail {

namespace {

using Clock = std::chrono::steady_clock;
double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// With an overlap filter callback set on the pair cache, Bullet asks that callback instead of
// comparing groups and masks, so one group and mask do for every object.
constexpr int k_Group = btBroadphaseProxy::DefaultFilter;
constexpr int k_Mask = btBroadphaseProxy::AllFilter;
// Bullet reads a mass of 0 as immovable, so a dynamic body with zero or negative mass is given
// this much instead.
constexpr float k_MinMass = 1e-5f;
// Bullet's defaults (0.8 units/s, 1 rad/s for 2 s) would put a slowly rolling ball to sleep mid-roll.
constexpr float k_SleepLinear = 0.05f;
constexpr float k_SleepAngular = 0.05f;

bool quitting() { return Runtime::HasCurrent() && Runtime::Current().IsQuitting(); }

// Per-step factor of Bullet's damping, v *= (1 - d)^dt, that gives v /= (1 + drag * dt).
float bulletDamping(float drag, float dt) {
  // No drag or no step length means no damping, and the early return also keeps dt = 0 out of the
  // division below. Worked example: drag 1 and dt 0.02 give 1 - 1.02^-50, about 0.63; Bullet then
  // multiplies the velocity by 0.37^0.02, which is 1 / 1.02.
  if (drag <= 0 || dt <= 0) return 0;
  return 1.f - std::pow(1.f + drag * dt, -1.f / dt);
}

// A set flag gives a factor of 0, which cancels motion on that axis; a clear one gives 1. With
// only the y flag set the result is (1, 0, 1).
Vector3 axisFactors(int flags, int x, int y, int z) {
  return {(flags & x) ? 0.f : 1.f, (flags & y) ? 0.f : 1.f, (flags & z) ? 0.f : 1.f};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Poses

void WorldPose(const Transform& t, Vector3& p, Quaternion& q, Vector3& s) {
  p = t.position();
  q = t.rotation();
  s = t.lossyScale();
}

// Gives the pose of t in the ancestor's frame, but in world units: Bullet bodies carry no scale,
// so the ancestor's scale is the starting scale and is multiplied into every offset. With an
// ancestor scale of 2 and a child at local (1, 0, 0) scaled by 0.5, p becomes (2, 0, 0) and s
// becomes (1, 1, 1). The ancestor's own position and rotation are left out.
void RelativePose(const Transform& t, const Transform& ancestor, const Vector3& ancestorScale, Vector3& p,
                  Quaternion& q, Vector3& s) {
  const Transform* chain[32];
  int n = 0;
  for (const Transform* x = &t; x && x != &ancestor && n < 32; x = x->parent()) chain[n++] = x;
  p = Vector3::zero();
  q = Quaternion::identity();
  s = ancestorScale;
  // The chain was gathered from the child upwards, so it is walked backwards: an offset needs the
  // rotation and scale of all levels above it first.
  for (int i = n - 1; i >= 0; --i) {
    const Transform* x = chain[i];
    p = p + q * Vector3::Scale(s, x->localPosition());
    q = q * x->localRotation();
    s = Vector3::Scale(s, x->localScale());
  }
}

// Exact comparison without a tolerance: an unchanged collider describes itself with the same
// numbers and is skipped, while the smallest real change counts as a resize.
bool operator==(const ShapeDesc& a, const ShapeDesc& b) {
  return a.type == b.type && a.axis == b.axis && a.radius == b.radius && a.halfHeight == b.halfHeight &&
         a.halfExtents == b.halfExtents;
}

// ---------------------------------------------------------------------------------------------------------------
// Who meets whom

bool MayMeet(const Record& a, const Record& b) {
  // A record without colliders has only a placeholder shape, which must not touch anything.
  if (a.slots.empty() || b.slots.empty()) return false;
  // A trigger below a body has a record of its own but shares the body's attachRoot, so it does
  // not report the body it belongs to.
  if (a.attachRoot == b.attachRoot) return false;
  // A controller's capsule ignores the bodies and colliders that sit below it, in either order of
  // the pair; otherwise it would collide with what it carries.
  if ((a.controller && b.family == a.controller) || (b.controller && a.family == b.controller)) return false;
  // Static-static never; a kinematic body resting on static ground costs no narrowphase and tells no one.
  if (a.trigger || b.trigger) return a.kind != Kind::Static || b.kind != Kind::Static;
  // Solid pairs need a dynamic side: kinematic against static and kinematic against kinematic are
  // both turned down here.
  return a.kind == Kind::Dynamic || b.kind == Kind::Dynamic;
}

// Unlike MayMeet this does not ask for the kind, so static, kinematic and dynamic objects all
// block. Triggers do not, nor does the controller's own capsule, nor anything that has this
// controller as its attachRoot or family.
bool BlocksController(const Record& r, const CharacterController* cc) {
  return !r.slots.empty() && !r.trigger && r.attachRoot != cc && r.family != cc;
}

// Bullet stores the collision object in the proxy, and the object's user pointer leads to the
// record, so that pointer and the record's fields must be set before the object enters the world.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Record* a = RecordOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Record* b = RecordOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  return a && b && MayMeet(*a, *b);
}

// ---------------------------------------------------------------------------------------------------------------
// World

WorldImpl::WorldImpl() {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Static objects only get new bounds when they move (poseStandalone); thousands of resting triggers cost nothing.
  world.setForceUpdateAllAabbs(false);
  // The filter is asked when a pair is about to be added, not again for a pair already in the
  // cache. A change that alters the answer, such as a new family, therefore needs the object taken
  // out and put back.
  world.getPairCache()->setOverlapFilterCallback(&filter);
}

// The order matters. Constraints refer to bodies, so joints go first; the Bullet objects point at
// shapes owned by the slots, so records go before slots. Taking records from the back means
// destroyRecord has no other record to move. The components' slot and record pointers are cleared
// so that they do not reach into a world that is gone.
WorldImpl::~WorldImpl() {
  for (auto& j : joints) {
    unform(j.get());
    j->joint->m_Slot = nullptr;
    j->joint->m_World = nullptr;
  }
  joints.clear();
  while (!records.empty()) destroyRecord(records.back().get());
  for (ColliderSlot* s : slots) {
    s->collider->m_Slot = nullptr;
    s->collider->m_World = nullptr;
    delete s;
  }
  slots.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Placement

Rigidbody* WorldImpl::bodyFor(const Collider* c) const {
  // The nearest rigidbody at or above the collider that has a record wins. One without a record is
  // passed over, so its colliders fall through to an outer body.
  for (const Transform* t = &c->transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb && rb->m_Record) return rb;
  }
  return nullptr;
}

// A controller counts only while it has a slot. AddCollider sets the slot before placing anything
// and RemoveCollider clears it before replaceBelow, so both see the right answer here. A null
// start gives null.
CharacterController* WorldImpl::controllerAt(const Transform* from) const {
  for (const Transform* t = from; t; t = t->parent()) {
    CharacterController* cc = t->gameObject().GetComponent<CharacterController>();
    if (cc && cc->m_Slot) return cc;
  }
  return nullptr;
}

// Decides where a collider belongs, in order of precedence: a controller is its own kinematic
// object, then comes the nearest body, then a controller above, and what is left stands static.
// Only solid colliders become members of a body's record. A trigger under a dynamic body gets a
// standalone record that copies the body's kind, attachRoot and family.
WorldImpl::Placement WorldImpl::placementOf(Collider* c) const {
  Placement p;
  p.trigger = c->m_IsTrigger;
  if (auto* cc = dynamic_cast<CharacterController*>(c)) {
    p.trigger = false;
    p.kind = Kind::Kinematic;
    p.attachRoot = cc;
    p.controller = cc;
    // The search starts at the parent, since starting at the controller's own transform would find
    // the controller itself. The family here is an outer controller, if there is one.
    p.family = controllerAt(cc->transform().parent());
    return p;
  }
  if (Rigidbody* rb = bodyFor(c)) {
    p.body = rb;
    p.member = !c->m_IsTrigger;
    p.kind = rb->m_Record->kind;
    p.attachRoot = rb;
    p.family = rb->m_Record->family;
    return p;
  }
  if (CharacterController* cc = controllerAt(&c->transform())) {
    p.kind = Kind::Kinematic;
    p.attachRoot = cc;
    p.family = cc;
    return p;
  }
  p.kind = Kind::Static;
  p.attachRoot = c;
  return p;
}

// Brings a collider into the record it should be in now, and may be called at any time: if the
// record already fits, only the remembered parent changes. That parent is what Sync compares to
// notice a new one.
void WorldImpl::place(ColliderSlot* s) {
  s->parent = s->transform->parent();
  Placement p = placementOf(s->collider);
  if (Record* r = s->record) {
    // A member only has to be in the right body's record. A standalone record must match in every
    // field that MayMeet or the event code reads, or it is thrown away and built anew.
    bool same = p.member ? (r->isBody && r->rigidbody == p.body)
                         : (!r->isBody && r->kind == p.kind && r->trigger == p.trigger &&
                            r->attachRoot == p.attachRoot && r->family == p.family && r->rigidbody == p.body &&
                            r->controller == p.controller);
    if (same) {
      if (!r->isBody) r->parent = s->parent;
      return;
    }
  }
  unplace(s);
  if (p.member) {
    Record* r = p.body->m_Record;
    r->slots.push_back(s);
    s->record = r;
    rebuildBody(r);
  } else {
    makeStandalone(s, p);
  }
}

// A body outlives the loss of a collider and is rebuilt without it. A standalone record exists
// only for its one collider and is destroyed, so pointers to it are dead after this call.
void WorldImpl::unplace(ColliderSlot* s) {
  Record* r = s->record;
  if (!r) return;
  if (r->isBody) {
    std::erase(r->slots, s);
    s->record = nullptr;
    s->child = -1;
    rebuildBody(r);
  } else {
    destroyRecord(r);
  }
}

// Runs when a controller arrives or leaves, because that changes the family of everything at and
// below it. The controller itself is passed as the exception: it has just been placed or removed.
void WorldImpl::replaceBelow(GameObject& root, const Collider* except) {
  // Bodies first: a trigger's placement copies its body's family.
  for (Rigidbody* rb : root.GetComponentsInChildren<Rigidbody>()) {
    Record* r = rb->m_Record;
    if (!r) continue;
    const CharacterController* family = controllerAt(&rb->transform());
    if (family != r->family) {
      r->family = family;
      rebuildBody(r);
    }
  }
  for (Collider* c : root.GetComponentsInChildren<Collider>())
    if (c != except && c->m_Slot && c->isActiveAndEnabled()) place(c->m_Slot);
}

// The record is filled and posed completely before the object is added, because adding it makes
// Bullet look for overlaps and ask the filter about it. During the first pose the object has no
// broadphase handle yet, so no bounds are refreshed and nobody is woken.
void WorldImpl::makeStandalone(ColliderSlot* s, const Placement& p) {
  auto rec = std::make_unique<Record>();
  Record* r = rec.get();
  r->kind = p.kind;
  r->trigger = p.trigger;
  r->attachRoot = p.attachRoot;
  r->family = p.family;
  r->controller = p.controller;
  r->rigidbody = p.body;
  r->owner = s->transform;
  r->parent = s->parent;
  r->slots.push_back(s);
  s->record = r;
  s->child = -1;
  r->object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = r->object.get();
  o->setUserPointer(r);
  o->setCollisionShape(s->shape.get());
  int flags = o->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // A trigger under a dynamic body has the kind Dynamic but is still flagged kinematic: Bullet
  // must not move it, since it follows its transform through poseStandalone.
  flags |= p.kind == Kind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  applyMaterial(r);
  poseStandalone(r, true);
  addRecord(std::move(rec));
  world.addCollisionObject(o, k_Group, k_Mask);
  // Statics and triggers sleep: the step leaves their bounds alone (poseStandalone refreshes them when they move),
  // and their pairs are worked out when a side moves (Dispatcher). Solid kinematic ones never sleep: Bullet lets an
  // awake kinematic object keep what rests on it awake.
  o->forceActivationState(p.kind == Kind::Static || p.trigger ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
}

void WorldImpl::addRecord(std::unique_ptr<Record> r) {
  r->index = records.size();
  records.push_back(std::move(r));
}

// Takes the object out of Bullet and frees the record. Joints of a body are dropped first because
// their constraints refer to it. Slots survive with no record, ready to be placed again.
void WorldImpl::destroyRecord(Record* r) {
  btCollisionObject* o = r->object.get();
  if (r->isBody) {
    dropJoints(r);
    if (o->getBroadphaseHandle()) world.removeRigidBody(r->body());
    if (r->rigidbody && r->rigidbody->m_Record == r) r->rigidbody->m_Record = nullptr;
  } else if (o->getBroadphaseHandle()) {
    world.removeCollisionObject(o);
  }
  for (ColliderSlot* s : r->slots)
    if (s->record == r) {
      s->record = nullptr;
      s->child = -1;
    }
  // Removal by swapping with the last record: with five records and i = 1, the fifth moves to
  // place 1 and has its index corrected. If r is the last it swaps with itself. The pop frees r
  // and its Bullet object, so r must not be used afterwards.
  size_t i = r->index;
  records[i].swap(records.back());
  records[i]->index = i;
  records.pop_back();
}

// Changes the shape in place and returns true if it did; the caller then has to refresh what
// depends on the size, such as bounds and inertia. A new scale may still give the same
// description, hence the second early return. The scale is remembered even then, so the next call
// stops at the first.
bool WorldImpl::resize(ColliderSlot* s, const Vector3& absScale) {
  if (absScale == s->scale) return false;
  s->scale = absScale;
  ShapeDesc d = s->collider->Internal_Describe(absScale);
  if (d == s->desc) return false;
  ResizeShape(*s->shape, s->desc, d);
  s->desc = d;
  return true;
}

// A lone collider on the body's own transform with no centre offset can lend its shape to the body
// directly. Any offset, or a second collider, needs a compound to hold the child's pose.
static bool wantsDirect(const Record* r) {
  if (r->slots.size() != 1) return false;
  const Collider* c = r->slots[0]->collider;
  return r->slots[0]->transform == r->owner && c->center() == Vector3::zero();
}

// Picks the body's shape anew (placeholder, direct or compound), then recomputes mass and material
// and puts the body back into the world or parks it. Needed whenever the set of colliders, the
// kind or the family changes; a mere change of size or child pose goes through refreshBodyShape
// instead.
void WorldImpl::rebuildBody(Record* r) {
  btRigidBody* b = r->body();
  // Out and back in: a new shape type needs new collision algorithms, and a new family new pairs.
  if (b->getBroadphaseHandle()) world.removeRigidBody(b);
  // The body still points at the old compound until setCollisionShape below, so it is kept alive
  // to the end of the function.
  std::unique_ptr<btCompoundShape> old = std::move(r->compound);
  Vector3 p, scale;
  Quaternion q;
  WorldPose(*r->owner, p, q, scale);
  if (r->slots.empty()) {
    // Bullet needs some shape on every body. MayMeet turns down records without slots, so this
    // sphere touches nothing.
    if (!r->placeholder) r->placeholder = std::make_unique<btSphereShape>(0.5f);
    b->setCollisionShape(r->placeholder.get());
  } else if (wantsDirect(r)) {
    r->slots[0]->child = -1;
    resize(r->slots[0], Abs(scale));
    b->setCollisionShape(r->slots[0]->shape.get());
  } else {
    r->compound = std::make_unique<btCompoundShape>(true, int(r->slots.size()));
    for (size_t i = 0; i < r->slots.size(); ++i) {
      r->slots[i]->child = int(i);
      // Children go in at the identity; the forced refresh below gives them their sizes and real
      // transforms in one pass.
      r->compound->addChildShape(btTransform::getIdentity(), r->slots[i]->shape.get());
    }
    b->setCollisionShape(r->compound.get());
    refreshBodyShape(r, scale, true);
  }
  // Mass and flags must be settled before enter, because Bullet looks at the static flag and the
  // gravity flag when a body is added.
  applyMass(r);
  applyMaterial(r);
  changed(r);
  r->parked = false;
  if (mayPark(r)) {
    park(r);
  } else {
    enter(r);
  }
  // A body that starts moving takes the parked bodies it is jointed to into the step with it.
  if (r->kind == Kind::Dynamic)
    for (auto& j : joints)
      if (j->constraint && (j->a == r || j->b == r)) unpark(j->a == r ? j->b : j->a);
}

// A kinematic body may stay out of the world only if the step has no use for it: no colliders, not
// moved by MovePosition or MoveRotation before, and no formed joint to a dynamic body.
bool WorldImpl::mayPark(const Record* r) const {
  if (!r->isBody || r->kind != Kind::Kinematic || !r->slots.empty() || r->driven) return false;
  for (const auto& j : joints)
    if (j->constraint && (j->a == r || j->b == r) && (j->a == r ? j->b : j->a)->kind == Kind::Dynamic) return false;
  return true;
}

void WorldImpl::park(Record* r) {
  btRigidBody* b = r->body();
  if (b->getBroadphaseHandle()) world.removeRigidBody(b);
  // Island tags of bodies out of the world must say "no island", or a joint to it could be solved with one.
  b->setIslandTag(-1);
  r->parked = true;
}

// Does nothing for a body that is not parked, so callers need not check. Clearing the flag first
// keeps it in line with enter.
void WorldImpl::unpark(Record* r) {
  if (!r->parked) return;
  r->parked = false;
  enter(r);
}

void WorldImpl::enter(Record* r) {
  btRigidBody* b = r->body();
  // The activation states below are forced because setActivationState will not leave
  // DISABLE_DEACTIVATION, which a kinematic body that has just lost its last collider still has.
  world.addRigidBody(b, k_Group, k_Mask);
  if (r->kind == Kind::Kinematic && !r->slots.empty()) {
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Without colliders a kinematic body meets nothing: Bullet may put it to sleep once it has rested a while, and
    // then leaves it out of the step. MovePosition wakes it.
    b->forceActivationState(ACTIVE_TAG);
    b->setDeactivationTime(0);
  }
}

// Brings sizes and child poses up to date without replacing any shape, so existing pairs and
// algorithms remain. With force it treats everything as changed, as after a rebuild or an edited
// centre. Returns whether anything changed.
bool WorldImpl::refreshBodyShape(Record* r, const Vector3& bodyScale, bool force) {
  if (r->slots.empty()) return false;
  bool changed = force;
  if (!r->compound) {
    changed |= resize(r->slots[0], Abs(bodyScale));
  } else {
    for (size_t i = 0; i < r->slots.size(); ++i) {
      ColliderSlot* s = r->slots[i];
      const Collider* c = s->collider;
      Vector3 lp, ls;
      Quaternion lq;
      RelativePose(*s->transform, *r->owner, bodyScale, lp, lq, ls);
      // The offset uses the signed scale while the size uses its absolute value. With a centre of
      // (1, 0, 0) and an x scale of -2 the child sits at -2 but is sized by 2, so mirrored objects
      // keep their collider on the right side.
      btTransform t(ToBt(lq), ToBt(lp + lq * Vector3::Scale(ls, c->center())));
      bool resized = resize(s, Abs(ls));
      if (resized || force || !(t == s->local)) {
        s->local = t;
        // The false puts off the compound's own bounds, which are then worked out once after the
        // loop instead of once per child.
        r->compound->updateChildTransform(int(i), t, false);
        changed = true;
      }
    }
    if (changed) r->compound->recalculateLocalAabb();
  }
  if (changed) {
    // Inertia and the continuous collision thresholds come from the shape, so they follow every
    // change of it.
    applyMass(r);
    // The local variable hides the method of the same name, hence the explicit this.
    this->changed(r);
    if (r->object->getBroadphaseHandle()) world.updateSingleAabb(r->object.get());
  }
  return changed;
}

void WorldImpl::applyMass(Record* r) {
  btRigidBody* b = r->body();
  const Rigidbody* rb = r->rigidbody;
  int flags = b->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (r->kind == Kind::Kinematic) {
    b->setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    // The inertia comes from the current shape, so setCollisionShape must have run before this
    // method.
    btScalar m = std::max(rb->m_Mass, k_MinMass);
    btVector3 inertia(0, 0, 0);
    b->getCollisionShape()->calculateLocalInertia(m, inertia);
    b->setMassProps(m, inertia);
  }
  // setMassProps(0) marks the body static; ours is kinematic, and Bullet only moves kinematic bodies it
  // counts as non-static.
  b->setCollisionFlags(flags);
  b->updateInertiaTensor();
  int c = rb->m_Constraints;
  b->setLinearFactor(ToBt(axisFactors(c, FreezePositionX, FreezePositionY, FreezePositionZ)));
  b->setAngularFactor(ToBt(axisFactors(c, FreezeRotationX, FreezeRotationY, FreezeRotationZ)));
  if (r->kind == Kind::Dynamic && rb->m_UseGravity) {
    // The flag decides whether adding the body to the world hands it the world's gravity; zero
    // gravity alone would be overwritten when the body is put back in.
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(world.getGravity());
  } else {
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  applyDamping(r);
  b->setSleepingThresholds(k_SleepLinear, k_SleepAngular);
  // Continuous collision only for a body that moves more than half its thickness in one step, so a fast ball
  // cannot pass through the ground or another ball.
  if (r->kind == Kind::Dynamic && !r->slots.empty()) {
    // The bounds are taken unrotated, and the smallest half extent counts as the thickness. A ball
    // of radius 0.5 gets a motion threshold of 0.5 and a swept sphere of radius 0.4.
    btVector3 lo, hi;
    b->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    btScalar thin = half[half.minAxis()];
    b->setCcdMotionThreshold(thin);
    b->setCcdSweptSphereRadius(thin * 0.8f);
  } else {
    // A threshold of 0 turns continuous collision off.
    b->setCcdMotionThreshold(0);
  }
}

// The factor depends on the step length, so Step calls this for every body when dt changes.
void WorldImpl::applyDamping(Record* r) {
  const Rigidbody* rb = r->rigidbody;
  r->body()->setDamping(bulletDamping(rb->m_Drag, stepDt), bulletDamping(rb->m_AngularDrag, stepDt));
}

// A Bullet object has a single friction and restitution, so for a body with several colliders the
// first slot decides. Negative friction is raised to 0 and bounciness is held between 0 and 1.
void WorldImpl::applyMaterial(Record* r) {
  btCollisionObject* o = r->object.get();
  if (r->slots.empty()) {
    o->setFriction(0.6f);
    o->setRestitution(0);
    return;
  }
  const Collider* c = r->slots[0]->collider;
  o->setFriction(std::max(c->m_Friction, 0.f));
  o->setRestitution(std::clamp(c->m_Bounciness, 0.f, 1.f));
}

// Moves a standalone object to where its transform is now and returns whether it did. Force skips
// the comparison, as needed for a new object or a changed shape, and also skips waking the
// neighbours.
bool WorldImpl::poseStandalone(Record* r, bool force) {
  // Read for every static collider every step: only the record and the transform's cached values until it moved.
  const Transform& tr = *r->owner;
  const Vector3& p = tr.position();
  const Quaternion& q = tr.rotation();
  const Vector3& scale = tr.lossyScale();
  // Stored before the early return, so a transform that was touched but ended up where it was is
  // not compared again in the next step.
  r->seen = tr.Internal_Version();
  if (!force && p == r->pos && q == r->rot && scale == r->scale) return false;
  ColliderSlot* s = r->slots[0];
  const Collider* c = s->collider;
  resize(s, Abs(scale));
  r->pos = p;
  r->rot = q;
  r->scale = scale;
  btTransform t;
  if (r->controller) {
    t = btTransform(btQuaternion::getIdentity(), ToBt(p + Vector3::Scale(scale, c->center())));  // always upright
  } else {
    t = btTransform(ToBt(q), ToBt(p + q * Vector3::Scale(scale, c->center())));
  }
  btCollisionObject* o = r->object.get();
  // Bullet never wakes a sleeping body for a static one that moves; a ground slid away must not leave it floating.
  bool wake = !force && r->kind == Kind::Static && o->getBroadphaseHandle();
  // Called twice: here with the old pose, for bodies that rested on the object, and after the move
  // for bodies it has now reached.
  if (wake) wakeAround(o);
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  changed(r);
  if (o->getBroadphaseHandle()) world.updateSingleAabb(o);
  if (wake) wakeAround(o);
  return true;
}

void WorldImpl::wakeAround(const btCollisionObject* o) {
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
      const Record* r = RecordOf(other);
      if (r && r->isBody && r->kind == Kind::Dynamic) other->activate(true);
      return true;
    }
  } waker;
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  btVector3 margin(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(lo - margin, hi + margin, waker);
}

// Puts a body somewhere else without treating the jump as motion. The remembered pose changes too,
// so the next sync compares the transform with this pose rather than the old one.
void WorldImpl::teleport(Record* r, const Vector3& p, const Quaternion& q) {
  btRigidBody* b = r->body();
  btTransform t(ToBt(q), ToBt(p));
  if (r->kind == Kind::Kinematic) {
    // Both poses, so the step gives it no velocity: a teleport does not shove.
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
  } else {
    b->setCenterOfMassTransform(t);
    b->activate(true);
  }
  r->lastWritten = t;
  r->pos = p;
  r->rot = q;
  changed(r);
  // Nothing meets a body without colliders, so its bounds may lag until it gets one (which adds it afresh).
  if (b->getBroadphaseHandle() && !r->slots.empty()) world.updateSingleAabb(b);
}

// Carries one body from its transform into Bullet: first a pose set on the transform, then a
// requested move, then sizes, and last the velocity for this step's events. Without forStep the
// requested moves stay pending.
void WorldImpl::syncBody(Record* r, bool forStep) {
  Rigidbody* rb = r->rigidbody;
  btRigidBody* b = r->body();
  // A compound's shape follows its colliders' own transforms, so only a lone shape may skip an unchanged owner.
  const bool read = r->compound || r->owner->Internal_Version() != r->seen;
  Vector3 p, scale;
  Quaternion q;
  if (read) {
    WorldPose(*r->owner, p, q, scale);
    r->seen = r->owner->Internal_Version();
    // Compared with the pose read back after the last write, not with Bullet's own. Going through
    // a parent's local space rounds the numbers, and that rounding must not pass for a move.
    if (p != r->pos || q != r->rot) teleport(r, p, q);
  } else {
    p = r->pos;
    q = r->rot;
  }
  if (forStep && (rb->m_HasMovePosition || rb->m_HasMoveRotation)) {
    // Only one half may have been requested; the other keeps the current value. The requests are
    // used up here, so a move lasts for one step.
    Vector3 tp = rb->m_HasMovePosition ? rb->m_MovePosition : p;
    Quaternion tq = rb->m_HasMoveRotation ? rb->m_MoveRotation.normalized() : q;
    rb->m_HasMovePosition = rb->m_HasMoveRotation = false;
    if (r->kind == Kind::Kinematic) {
      // From now on mayPark refuses this body, so one that is moved regularly is not taken out and
      // put back.
      r->driven = true;
      unpark(r);
      // Only the current pose: the step derives the velocity from the old one to this.
      b->setWorldTransform(btTransform(ToBt(tq), ToBt(tp)));
      b->activate(true);
      r->moveTarget = true;
      changed(r);
    } else {
      teleport(r, tp, tq);
    }
  }
  if (read) refreshBodyShape(r, scale, false);
  if (forStep && r->kind == Kind::Kinematic && !b->isActive() &&
      !(b->getLinearVelocity().isZero() && b->getAngularVelocity().isZero())) {
    // What the step gives an awake kinematic body that was not moved; asleep, it would keep a velocity set by hand.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  }
  // Kept from before the solver runs: after an impact the velocities are already changed, while
  // the events should report how fast the two sides met.
  r->velocityBefore = FromBt(b->getLinearVelocity());
}

void WorldImpl::Sync(bool forStep) {
  // Objects given a new parent may have moved into or out of a body or a controller; they are placed again after
  // the loop, which must not see records come and go.
  std::vector<Record*> reparentedBodies;
  // Slots are kept rather than records, because placing a collider may destroy its standalone
  // record while the slot lives on.
  std::vector<ColliderSlot*> reparented;
  const size_t count = records.size();
  for (size_t i = 0; i < records.size(); ++i) {
    Record* r = records[i].get();
    if (r->isBody) {
      if (r->owner->parent() != r->parent) reparentedBodies.push_back(r);
      for (ColliderSlot* s : r->slots)
        if (s->transform->parent() != s->parent) reparented.push_back(s);
      syncBody(r, forStep);
    } else {
      if (r->owner->parent() != r->parent) reparented.push_back(r->slots[0]);
      if (r->owner->Internal_Version() != r->seen) poseStandalone(r, false);
    }
    ENGINE_ASSERT(records.size() == count, "physics records came or went while they were synced");
  }
  // Bodies come before colliders here too, so that triggers placed below copy a family that is
  // already up to date.
  for (Record* r : reparentedBodies) {
    r->parent = r->rigidbody->transform().parent();
    const CharacterController* family = controllerAt(&r->rigidbody->transform());
    if (family != r->family) {
      r->family = family;
      rebuildBody(r);
    }
  }
  for (ColliderSlot* s : reparented) place(s);
}

void WorldImpl::writeBack() {
  // Parents before children: a child's local pose is computed against its parent's new pose.
  std::vector<std::pair<int, Record*>> order;
  for (auto& rec : records) {
    Record* r = rec.get();
    if (!r->isBody) continue;
    // A dynamic body is written only if the step left it elsewhere than last written, so a
    // sleeping one costs no transform update. A kinematic one is written only if it was asked to
    // move in this step.
    bool write = r->kind == Kind::Dynamic ? !(r->body()->getWorldTransform() == r->lastWritten) : r->moveTarget;
    if (!write) continue;
    if (r->kind == Kind::Dynamic) changed(r);
    int depth = 0;
    for (const Transform* t = r->owner->parent(); t; t = t->parent()) ++depth;
    order.emplace_back(depth, r);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [depth, r] : order) {
    const btTransform& t = r->body()->getWorldTransform();
    Transform& tr = *r->owner;
    tr.SetPosition(FromBt(t.getOrigin()));
    // A body that cannot turn keeps the transform's own rotation, bit for bit.
    if (r->kind == Kind::Kinematic || (r->rigidbody->m_Constraints & FreezeRotation) != FreezeRotation)
      tr.SetRotation(FromBt(t.getRotation()).normalized());
    r->lastWritten = t;
    r->moveTarget = false;
    Vector3 scale;
    // Read back from the transform rather than taken from Bullet, so that the next syncBody
    // compares like with like.
    WorldPose(tr, r->pos, r->rot, scale);
  }
}

// A trigger attached to a body reports the velocity of that body, a controller its own, and a
// static object zero.
Vector3 WorldImpl::velocityOf(const Record* r) const {
  if (r->isBody) return r->velocityBefore;
  if (r->controller) return r->controller->m_Velocity;
  if (r->rigidbody && r->rigidbody->m_Record) return r->rigidbody->m_Record->velocityBefore;
  return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Components

void WorldImpl::AddCollider(Collider* c) {
  // Adding twice does nothing. The slot is tied to the component before it is placed, since
  // controllerAt looks for it. A controller then draws everything at and below it into its family.
  if (c->m_Slot) return;
  auto* s = new ColliderSlot;
  s->collider = c;
  s->transform = &c->transform();
  s->index = slots.size();
  slots.push_back(s);
  c->m_Slot = s;
  c->m_World = this;
  Vector3 p, scale;
  Quaternion q;
  WorldPose(c->transform(), p, q, scale);
  s->scale = Abs(scale);
  s->desc = c->Internal_Describe(s->scale);
  s->shape = MakeShape(s->desc);
  auto* cc = dynamic_cast<CharacterController*>(c);
  // The sweep capsule stands along y and is wider by the skin. With radius 0.5, half height 0.5
  // and skin 0.08, the radius becomes 0.58 and the tip rises from 1.0 to 1.08, so the skin is the
  // same on all sides.
  if (cc) s->sweep = MakeCapsule(1, s->desc.radius + cc->skinWidth(), s->desc.halfHeight);
  place(s);
  if (cc) replaceBelow(c->gameObject(), c);
}

void WorldImpl::RemoveCollider(Collider* c, bool notify) {
  ColliderSlot* s = c->m_Slot;
  if (!s) return;
  // The Bullet object must let go of the shape before the slot that owns it is deleted at the end.
  unplace(s);
  slots[s->index] = slots.back();
  slots[s->index]->index = s->index;
  slots.pop_back();
  c->m_Slot = nullptr;
  c->m_World = nullptr;
  delete s;
  if (notify && dynamic_cast<CharacterController*>(c)) replaceBelow(c->gameObject(), c);
  // Comes last because exit handlers run inside it and may call back into the world, which has to
  // be consistent by then.
  dropPairsOf(c, notify);
}

void WorldImpl::ColliderShapeChanged(Collider* c) {
  ColliderSlot* s = c->m_Slot;
  if (!s) return;
  ShapeDesc d = c->Internal_Describe(s->scale);
  if (d.type != s->desc.type || d.axis != s->desc.axis) {
    // The old shape may be in use by Bullet, so the collider is taken out before the shape is
    // replaced, and placed again with the new one.
    unplace(s);
    s->shape = MakeShape(d);
    s->desc = d;
    place(s);
    return;
  }
  if (!(d == s->desc)) {
    ResizeShape(*s->shape, s->desc, d);
    s->desc = d;
  }
  Record* r = s->record;
  if (!r) return;
  if (!r->isBody) {
    // Forced, because the centre may have changed while the description and the transform stayed
    // the same.
    poseStandalone(r, true);
  } else if (wantsDirect(r) == !r->compound) {
    // The layout still fits, so the shapes are refreshed in place.
    Vector3 p, scale;
    Quaternion q;
    WorldPose(r->rigidbody->transform(), p, q, scale);
    refreshBodyShape(r, scale, true);
  } else {
    // The layout has changed: a lone collider whose centre moves off zero, for example, now needs
    // a compound, or no longer needs one when it moves back.
    rebuildBody(r);
  }
}

void WorldImpl::ColliderPlacementChanged(Collider* c) {
  ColliderSlot* s = c->m_Slot;
  if (!s) return;
  place(s);
  // Its pairs were of the other sort (trigger or solid); they end here and start again as the new sort.
  dropPairsOf(c, true);
}

void WorldImpl::ColliderMaterialChanged(Collider* c) {
  if (c->m_Slot && c->m_Slot->record) applyMaterial(c->m_Slot->record);
}

// Answers from the record, so a trigger below a body reports that body as well, and a collider
// that is not placed reports none.
Rigidbody* WorldImpl::AttachedRigidbody(const Collider* c) const {
  return c->m_Slot && c->m_Slot->record ? c->m_Slot->record->rigidbody : nullptr;
}

void WorldImpl::AddBody(Rigidbody* rb) {
  if (rb->m_Record) return;
  auto rec = std::make_unique<Record>();
  Record* r = rec.get();
  r->isBody = true;
  r->rigidbody = rb;
  r->owner = &rb->transform();
  r->kind = rb->m_IsKinematic ? Kind::Kinematic : Kind::Dynamic;
  r->attachRoot = rb;
  r->family = controllerAt(&rb->transform());
  r->parent = rb->transform().parent();
  r->placeholder = std::make_unique<btSphereShape>(0.5f);
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb->m_Mass, k_MinMass), nullptr, r->placeholder.get(),
                                                btVector3(0, 0, 0));
  auto* b = new btRigidBody(info);
  r->object.reset(b);
  b->setUserPointer(r);
  Vector3 p, scale;
  Quaternion q;
  WorldPose(rb->transform(), p, q, scale);
  btTransform t(ToBt(q), ToBt(p));
  b->setWorldTransform(t);
  b->setInterpolationWorldTransform(t);
  r->lastWritten = t;
  r->pos = p;
  r->rot = q;
  b->setLinearVelocity(ToBt(rb->m_Velocity));
  b->setAngularVelocity(ToBt(rb->m_AngularVelocity));
  // Must be set before the loop below, because bodyFor ignores a rigidbody without a record.
  rb->m_Record = r;
  rb->m_World = this;
  addRecord(std::move(rec));
  // Take over the colliders at and below that now belong to this body.
  for (Collider* c : rb->gameObject().GetComponentsInChildren<Collider>()) {
    ColliderSlot* s = c->m_Slot;
    if (!s || !c->isActiveAndEnabled()) continue;
    Placement pl = placementOf(c);
    // Colliders below a nested body that has its own record stay with that inner body.
    if (pl.body != rb) continue;
    if (pl.member) {
      if (s->record != r) {
        unplace(s);
        // Members are added directly instead of through place, so the body is rebuilt once after
        // the loop rather than once per collider.
        r->slots.push_back(s);
        s->record = r;
      }
    } else {
      place(s);
    }
  }
  rebuildBody(r);
  // A joint waits if one of its bodies is missing; this body may be the one it needed.
  for (auto& j : joints)
    if (!j->constraint) tryForm(j.get());
}

void WorldImpl::RemoveBody(Rigidbody* rb, bool notify) {
  Record* r = rb->m_Record;
  if (!r) return;
  btRigidBody* b = r->body();
  // Saved on the component, so that AddBody gives the body the same velocities if it comes back.
  rb->m_Velocity = FromBt(b->getLinearVelocity());
  rb->m_AngularVelocity = FromBt(b->getAngularVelocity());
  // Copied, since the record and its list are gone after destroyRecord. The attached triggers are
  // likewise gathered before any is unplaced, because unplacing changes the list of records.
  std::vector<ColliderSlot*> members = r->slots;
  std::vector<ColliderSlot*> attached;
  for (auto& rec : records)
    if (!rec->isBody && rec->rigidbody == rb) attached.push_back(rec->slots[0]);
  for (ColliderSlot* s : attached) unplace(s);
  destroyRecord(r);
  rb->m_World = nullptr;
  if (!notify) return;
  // What stays active falls back to an outer body, a controller, or stands static.
  for (ColliderSlot* s : members)
    if (s->collider->isActiveAndEnabled()) place(s);
  for (ColliderSlot* s : attached)
    if (s->collider->isActiveAndEnabled()) place(s);
}

void WorldImpl::BodyPropertiesChanged(Rigidbody* rb) {
  Record* r = rb->m_Record;
  if (!r) return;
  applyMass(r);
  // A sleeping body would not act on a new mass, gravity or constraint until something else woke
  // it.
  if (r->kind == Kind::Dynamic) r->body()->activate(true);
}

void WorldImpl::BodyKindChanged(Rigidbody* rb) {
  Record* r = rb->m_Record;
  if (!r) return;
  Kind kind = rb->m_IsKinematic ? Kind::Kinematic : Kind::Dynamic;
  if (kind == r->kind) return;
  r->kind = kind;
  // Attached triggers copied the kind when they were placed, and MayMeet reads it from their own
  // records.
  for (auto& rec : records)
    if (!rec->isBody && rec->rigidbody == rb) rec->kind = kind;
  r->moveTarget = false;
  rebuildBody(r);
}

// ---------------------------------------------------------------------------------------------------------------
// Joints

void WorldImpl::AddJoint(CharacterJoint* j) {
  // The slot stays even if the constraint cannot be made yet; AddBody and Step try again later.
  if (j->m_Slot) return;
  auto slot = std::make_unique<JointSlot>();
  slot->joint = j;
  j->m_Slot = slot.get();
  j->m_World = this;
  joints.push_back(std::move(slot));
  tryForm(j->m_Slot);
}

void WorldImpl::RemoveJoint(CharacterJoint* j) {
  JointSlot* s = j->m_Slot;
  if (!s) return;
  unform(s);
  j->m_Slot = nullptr;
  j->m_World = nullptr;
  std::erase_if(joints, [s](const std::unique_ptr<JointSlot>& p) { return p.get() == s; });
}

void WorldImpl::ReformJoint(CharacterJoint* j) {
  if (!j->m_Slot) return;
  unform(j->m_Slot);
  tryForm(j->m_Slot);
}

// Forms the constraint if both bodies have records and are not the same one, and otherwise returns
// quietly to be tried again.
void WorldImpl::tryForm(JointSlot* s) {
  if (s->constraint) return;
  CharacterJoint* j = s->joint;
  Rigidbody* ra = j->GetComponent<Rigidbody>();
  Rigidbody* rb = j->m_ConnectedBody.Get();
  if (!ra || !rb || ra == rb || !ra->m_Record || !rb->m_Record) return;
  Record* a = ra->m_Record;
  Record* b = rb->m_Record;
  Vector3 p, scale;
  Quaternion q;
  WorldPose(j->transform(), p, q, scale);
  // The anchor is turned into one world frame, then expressed in the frame of either body, so the
  // pose they have now becomes the joint's rest pose. With unrotated bodies at x = 0 and x = 2 and
  // the anchor at x = 1, the local origins are 1 and -1.
  btTransform frame(ToBt(q), ToBt(p + q * Vector3::Scale(scale, j->m_Anchor)));
  btTransform inA = a->body()->getWorldTransform().inverse() * frame;
  btTransform inB = b->body()->getWorldTransform().inverse() * frame;
  s->constraint = std::make_unique<btConeTwistConstraint>(*a->body(), *b->body(), inA, inB);
  float swing = std::max(j->m_SwingLimit, 0.f) * Mathf::Deg2Rad;
  s->constraint->setLimit(swing, swing, std::max(j->m_TwistLimit, 0.f) * Mathf::Deg2Rad);
  // The true keeps the two joined bodies from colliding with each other.
  world.addConstraint(s->constraint.get(), true);
  s->a = a;
  s->b = b;
  if (a->kind == Kind::Dynamic) unpark(b);
  if (b->kind == Kind::Dynamic) unpark(a);
}

// The constraint leaves the world before it is freed. The slot remains, so the joint can form
// again, and a joint that was not formed passes through unharmed.
void WorldImpl::unform(JointSlot* s) {
  if (s->constraint) world.removeConstraint(s->constraint.get());
  s->constraint.reset();
  s->a = s->b = nullptr;
}

void WorldImpl::dropJoints(const Record* r) {
  for (auto& j : joints)
    if (j->a == r || j->b == r) unform(j.get());
}

// ---------------------------------------------------------------------------------------------------------------
// The step

void WorldImpl::Step(float dt) {
  auto t0 = Clock::now();
  if (dt != stepDt) {
    stepDt = dt;
    for (auto& r : records)
      if (r->isBody) applyDamping(r.get());
  }
  // Comes before the joints are formed, so that their frames are taken from bodies already at
  // their current transforms.
  Sync(true);
  for (auto& j : joints)
    if (!j->constraint && j->joint->isActiveAndEnabled()) tryForm(j.get());
  auto t1 = Clock::now();
  world.stepSimulation(dt, 0, dt);  // no substeps: the runtime's fixed step is the step
  ++detections;
  auto t2 = Clock::now();
  // Transforms are written before any event is delivered, so handlers see the poses after the
  // step.
  writeBack();
  collectContacts();
  // Handlers never add events (only steps do), so the list can be walked as it is.
  {
    delivering = true;
    // Clears the flag on every way out of the block, including an exception from a handler.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{delivering};
    for (size_t i = 0; i < eventCount; ++i) deliver(events[i]);
  }
  for (size_t i = 0; i < eventCount; ++i) {
    // The entries are reused in later steps, so their references are let go here.
    events[i].a.Reset();
    events[i].b.Reset();
  }
  eventCount = 0;
  auto t3 = Clock::now();
  ++stats.steps;
  stats.bulletSeconds += secondsBetween(t1, t2);
  stats.stepSeconds += secondsBetween(t0, t3);
}

// ---------------------------------------------------------------------------------------------------------------
// Contacts and events

PendingEvent& WorldImpl::newEvent() {
  // Hands out old entries again, which keeps the capacity of their contact lists. The reference
  // holds only until the next call, as the vector may grow; touch therefore stores an index.
  ENGINE_ASSERT(!delivering, "a physics event was added while the step delivered its events");
  if (eventCount == events.size()) events.emplace_back();
  PendingEvent& e = events[eventCount++];
  e.contacts.clear();
  e.velocityA = e.velocityB = Vector3::zero();
  return e;
}

PairState* WorldImpl::findPair(const PairKey& key) {
  auto it = pairIndex.find(key);
  return it == pairIndex.end() ? nullptr : &pairs[it->second];
}

namespace {
bool byKey(const PendingEvent& x, const PendingEvent& y) {
  return x.key.a != y.key.a ? x.key.a < y.key.a : x.key.b < y.key.b;
}
}  // namespace

// Every pair touched in this step gets the new stamp, so a pair with an older one has parted.
// Those get an exit event and are erased.
void WorldImpl::collectContacts() {
  ++stamp;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    const Record* ra = RecordOf(m->getBody0());
    const Record* rb = RecordOf(m->getBody1());
    if (!ra || !rb) continue;
    bool trigger = ra->trigger || rb->trigger;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Bullet keeps points a little past touching; an overlap is only an overlap.
      if (trigger && pt.getDistance() > 0) continue;
      Collider* ca = ra->colliderAt(pt.m_index0);
      Collider* cb = rb->colliderAt(pt.m_index1);
      if (ca && cb) touch(ca, cb, trigger, ra, rb, &pt);
    }
  }
  const size_t touched = eventCount;
  for (size_t i = 0; i < pairs.size();) {
    PairState& p = pairs[i];
    if (p.stamp == stamp) {
      ++i;
      continue;
    }
    // An exit is sent only if deliver got as far as announcing the pair, so no handler hears of an
    // end without a beginning.
    if (p.entered) {
      PendingEvent& e = newEvent();
      e.type = p.trigger ? PendingEvent::TriggerExit : PendingEvent::CollisionExit;
      e.key = p.key;
      e.generation = p.generation;
      e.a = p.a;
      e.b = p.b;
    }
    // The last pair moves into place i, so i is not advanced.
    erasePair(i);
  }
  // Bullet's manifolds come in the order its broadphase found the pairs, which shifts with anything added, moved or
  // put to sleep. Handlers draw random numbers and take members first come first served, so they hear the step in
  // an order of their own: by the colliders' creation, enters and stays before exits.
  std::sort(events.begin(), events.begin() + std::ptrdiff_t(touched), byKey);
  // Sorting breaks the event indices kept in the pairs; touch resets them on the first contact of
  // a new stamp before it reads them.
  std::sort(events.begin() + std::ptrdiff_t(touched), events.begin() + std::ptrdiff_t(eventCount), byKey);
}

void WorldImpl::touch(Collider* ca, Collider* cb, bool trigger, const Record* ra, const Record* rb,
                      const btManifoldPoint* pt) {
  // The collider with the lower id becomes side a, so the same two colliders give the same key
  // whichever way round Bullet reports them.
  bool swapped = ca->GetInstanceID() > cb->GetInstanceID();
  PairKey key = swapped ? PairKey{cb->GetInstanceID(), ca->GetInstanceID()}
                        : PairKey{ca->GetInstanceID(), cb->GetInstanceID()};
  // A point that lasts from step to step (a crowd member standing in the fall volume) remembers where its pair
  // was, as a hint checked against the key: pairs move when others are erased.
  const size_t hint = reinterpret_cast<uintptr_t>(pt->m_userPersistentData) - 1;
  PairState* ps = hint < pairs.size() && pairs[hint].key == key ? &pairs[hint] : findPair(key);
  bool fresh = !ps;
  if (fresh) {
    PairState state;
    state.key = key;
    state.a = swapped ? cb : ca;
    state.b = swapped ? ca : cb;
    state.trigger = trigger;
    // Tells this pair from an earlier or later one with the same key, so an event left over from a
    // pair that ended is not taken for the new one.
    state.generation = nextGeneration++;
    pairIndex.emplace(key, pairs.size());
    pairs.push_back(std::move(state));
    ps = &pairs.back();
  }
  pt->m_userPersistentData = reinterpret_cast<void*>(uintptr_t(ps - pairs.data()) + 1);
  // The first point of a pair in a step creates its event; further points only add contacts to it.
  // A trigger pair that merely lasts creates none, since there is no stay event for triggers.
  if (ps->stamp != stamp) {
    ps->stamp = stamp;
    ps->event = -1;
    if (fresh || !ps->trigger) {
      ps->event = int(eventCount);
      PendingEvent& e = newEvent();
      e.type = ps->trigger ? PendingEvent::TriggerEnter
                           : (fresh ? PendingEvent::CollisionEnter : PendingEvent::CollisionStay);
      e.key = key;
      e.generation = ps->generation;
      e.a = ps->a;
      e.b = ps->b;
      e.velocityA = velocityOf(swapped ? rb : ra);
      e.velocityB = velocityOf(swapped ? ra : rb);
    }
  }
  if (!ps->trigger && ps->event >= 0) {
    RawContact c;
    c.point = FromBt((pt->getPositionWorldOnA() + pt->getPositionWorldOnB()) * 0.5f);
    Vector3 towardsBody0 = FromBt(pt->m_normalWorldOnB);  // Bullet's normal points from body1 to body0 (ca)
    c.normalTowardsA = swapped ? -towardsBody0 : towardsBody0;
    c.separation = pt->getDistance();
    c.impulse = pt->getAppliedImpulse();
    events[size_t(ps->event)].contacts.push_back(c);
  }
}

// Fills the gap with the last pair and corrects its index entry. References and stored positions
// into the list are stale afterwards.
void WorldImpl::erasePair(size_t i) {
  pairIndex.erase(pairs[i].key);
  if (i + 1 != pairs.size()) {
    pairs[i] = std::move(pairs.back());
    pairIndex[pairs[i].key] = i;
  }
  pairs.pop_back();
}

void WorldImpl::dropPairsOf(Collider* c, bool notify) {
  uint64_t id = c->GetInstanceID();
  // A list of its own, because this can run inside a handler while Step walks the shared events,
  // when newEvent must not be called. The pairs are all erased before the first exit is delivered,
  // so a handler cannot meet a half-removed one.
  std::vector<PendingEvent> exits;
  for (size_t i = 0; i < pairs.size();) {
    PairState& p = pairs[i];
    if (p.key.a != id && p.key.b != id) {
      ++i;
      continue;
    }
    if (p.entered) {
      PendingEvent e;
      e.type = p.trigger ? PendingEvent::TriggerExit : PendingEvent::CollisionExit;
      e.key = p.key;
      e.generation = p.generation;
      e.a = p.a;
      e.b = p.b;
      exits.push_back(std::move(e));
    }
    erasePair(i);
  }
  // Pairs are erased in any case; only the callbacks are left out without notify or while the
  // application quits.
  if (exits.empty() || !notify || quitting()) return;
  std::sort(exits.begin(), exits.end(), byKey);
  for (PendingEvent& e : exits) deliver(e);
}

namespace {
bool opensPair(PendingEvent::Type t) {
  return t == PendingEvent::CollisionEnter || t == PendingEvent::CollisionStay || t == PendingEvent::TriggerEnter;
}
}  // namespace

void WorldImpl::deliver(PendingEvent& e) {
  if (!e.a || !e.b) return;
  if (opensPair(e.type)) {
    PairState* ps = findPair(e.key);
    if (!ps || ps->generation != e.generation) return;  // parted, disabled or destroyed since the step
    // Set before the handlers run: if one of them removes a collider, dropPairsOf sees the pair as
    // entered and sends the exit.
    ps->entered = true;
  }
  notifySide(e, true);
  notifySide(e, false);
}

PhysicsListener* WorldImpl::asListener(Component* c) { return engine::detail::ComponentAs<PhysicsListener>(c); }

void WorldImpl::listenersOf(GameObject& go, std::vector<Ref<Component>>& out) {
  for (const auto& c : go.components())
    if (asListener(c.get())) out.emplace_back(c.get());
}

// Gives each nesting level its own buffers. A handler that disables a collider causes exit events
// within its own call, and these must not overwrite the list the outer call is walking. The
// unique_ptr keeps an outer buffer in place when the vector grows.
WorldImpl::Scratch& WorldImpl::enterScratch() {
  if (scratch.size() <= size_t(depth)) scratch.push_back(std::make_unique<Scratch>());
  Scratch& sc = *scratch[size_t(depth++)];
  sc.listeners.clear();
  return sc;
}

void WorldImpl::notifySide(PendingEvent& e, bool sideA) {
  const Ref<Collider>& selfRef = sideA ? e.a : e.b;
  const Ref<Collider>& otherRef = sideA ? e.b : e.a;
  Collider* self = selfRef.Get();
  if (!self) return;
  Scratch& sc = enterScratch();
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth};
  // Listeners on the collider's own object come first, then those on its body's object if that is
  // a different one, so nobody is called twice.
  listenersOf(self->gameObject(), sc.listeners);
  if (Rigidbody* rb = AttachedRigidbody(self); rb && &rb->gameObject() != &self->gameObject())
    listenersOf(rb->gameObject(), sc.listeners);
  if (sc.listeners.empty()) return;

  bool isCollision = e.type == PendingEvent::CollisionEnter || e.type == PendingEvent::CollisionStay ||
                     e.type == PendingEvent::CollisionExit;
  Collision& collision = sc.collision;
  if (isCollision) {
    // The other side's velocity minus this side's: moving at 3 towards something at rest gives -3.
    // The normals below are likewise turned to point towards this side.
    collision.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    collision.impulse = Vector3::zero();
    collision.contacts.clear();
    for (const RawContact& rc : e.contacts) {
      ContactPoint cp;
      cp.point = rc.point;
      cp.normal = sideA ? rc.normalTowardsA : -rc.normalTowardsA;
      cp.separation = rc.separation;
      collision.impulse += cp.normal * rc.impulse;
      collision.contacts.push_back(cp);
    }
  }
  // Everything is looked up again for every listener, because the one before may have destroyed or
  // disabled a component or a collider. A missing collider ends the round; a disabled listener is
  // only skipped.
  for (Ref<Component>& ref : sc.listeners) {
    Component* comp = ref.Get();
    Collider* s = selfRef.Get();
    Collider* o = otherRef.Get();
    if (!s || !o) return;
    if (!comp || !comp->isActiveAndEnabled()) continue;
    // Exits are not checked against the pair, which was erased before they were delivered.
    if (opensPair(e.type)) {
      PairState* ps = findPair(e.key);
      if (!ps || ps->generation != e.generation) return;  // an earlier handler took the pair apart
    }
    PhysicsListener* listener = asListener(comp);
    if (!isCollision) {
      if (e.type == PendingEvent::TriggerEnter) {
        listener->OnTriggerEnter(*o);
      } else {
        listener->OnTriggerExit(*o);
      }
      continue;
    }
    // Filled in again each time, since an earlier handler may have changed which body the other
    // collider belongs to.
    collision.collider = o;
    collision.rigidbody = AttachedRigidbody(o);
    collision.gameObject = collision.rigidbody ? &collision.rigidbody->gameObject() : &o->gameObject();
    collision.transform = &collision.gameObject->transform();
    for (ContactPoint& cp : collision.contacts) {
      cp.thisCollider = s;
      cp.otherCollider = o;
    }
    switch (e.type) {
      case PendingEvent::CollisionEnter: listener->OnCollisionEnter(collision); break;
      case PendingEvent::CollisionStay: listener->OnCollisionStay(collision); break;
      default: listener->OnCollisionExit(collision); break;
    }
  }
}

}  // namespace engine::physics::detail
