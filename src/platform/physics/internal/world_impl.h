#pragma once
// Inside the physics world: how components map to Bullet objects. Only the physics folder includes this.
//
// Every collision object in the Bullet world is a Record:
//   - a Rigidbody's btRigidBody, whose shape is its non-trigger colliders (the collider's own shape when it is a
//     single one on the body's object with no offset, else a compound of them);
//   - a standalone collider: static colliders, every trigger (a trigger never joins a compound, so it can overlap
//     without pushing), a character controller's capsule, and colliders below a controller.
// Each collider owns its Bullet shape (ColliderSlot) and sits in exactly one Record while it is in the world.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_listener.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace engine::physics::detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// World position, rotation and scale, as the transform caches them.
void WorldPose(const Transform& t, Vector3& position, Quaternion& rotation, Vector3& scale);
// The pose of t in ancestor's unscaled frame, given the ancestor's world scale; composed from local values only, so
// it stays bit-identical while nothing between the two changes, however the ancestor moves.
void RelativePose(const Transform& t, const Transform& ancestor, const Vector3& ancestorScale, Vector3& position,
                  Quaternion& rotation, Vector3& scale);

bool operator==(const ShapeDesc& a, const ShapeDesc& b);

enum class Kind : uint8_t { Static, Kinematic, Dynamic };

struct Record;

struct ColliderSlot {
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's, kept here: the step reads it for every collider
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btConvexShape> sweep;  // controllers: the capsule grown by the skin width, for Move's sweeps
  ShapeDesc desc;        // what the shape is sized to
  Vector3 scale{-1, -1, -1};  // the absolute world scale desc was made for
  Record* record = nullptr;   // null while unplaced
  int child = -1;             // index in the record's compound; -1 when the record uses the shape directly
  btTransform local = btTransform::getIdentity();
  const Transform* parent = nullptr;  // the object's parent when placed: a new one may mean a new body
  size_t index = 0;           // in WorldImpl::slots
};

struct Record {
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when isBody
  bool isBody = false;
  Transform* owner = nullptr;                 // where its pose comes from: the body's or the collider's object
  Rigidbody* rigidbody = nullptr;             // the body this record moves with: its own, or a trigger's
  CharacterController* controller = nullptr;  // set when the record is that controller's capsule
  std::vector<ColliderSlot*> slots;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // a body without colliders still falls; it meets nothing
  Kind kind = Kind::Static;
  bool trigger = false;
  // Records with the same root are parts of one thing and never meet.
  const void* attachRoot = nullptr;
  // The nearest character controller at or above the record's object: a controller never meets what is below it
  // (its own ragdoll limbs, hit boxes), so it neither sweeps into them nor pushes them.
  const CharacterController* family = nullptr;
  // The owning transform's world pose when last read or written, to notice code moving it, and its version then.
  uint32_t seen = ~0u;
  Vector3 pos;
  Quaternion rot;
  Vector3 scale{-1, -1, -1};
  btTransform lastWritten = btTransform::getIdentity();  // dynamic bodies: the pose last written back
  bool moveTarget = false;  // kinematic: a MovePosition or MoveRotation is being carried out this step
  // A kinematic body without colliders, never moved by MovePosition and jointed to nothing that moves, meets and
  // drives nothing: it is kept out of Bullet's world (parked), which would otherwise visit it in every pass of the
  // step. Its pose is still kept, for a joint that forms or a collider that joins.
  bool parked = false;
  bool driven = false;  // moved by MovePosition once: it has a velocity for the step to work out
  Vector3 velocityBefore;   // linear velocity at the start of the step
  // The collision detection that first sees its latest change of pose or shape (WorldImpl::detections then).
  uint64_t changedAt = 0;
  const Transform* parent = nullptr;  // the owner's parent when placed (bodies: when the family was found)
  size_t index = 0;         // in WorldImpl::records

  btRigidBody* body() const { return static_cast<btRigidBody*>(object.get()); }
  Collider* colliderAt(int child) const {
    if (slots.empty()) return nullptr;
    if (!compound) return slots[0]->collider;
    return child >= 0 && size_t(child) < slots.size() ? slots[size_t(child)]->collider : nullptr;
  }
};

inline Record* RecordOf(const btCollisionObject* o) { return o ? static_cast<Record*>(o->getUserPointer()) : nullptr; }

struct JointSlot {
  CharacterJoint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  Record* a = nullptr;
  Record* b = nullptr;
};

struct PairKey {
  uint64_t a = 0, b = 0;  // instance ids, a < b
  bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
  size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};

// Colliders in touch or overlap, as of the last step.
struct PairState {
  PairKey key;
  Ref<Collider> a, b;  // a has the lower instance id
  bool trigger = false;
  bool entered = false;   // its enter has been delivered, so it owes an exit
  uint64_t stamp = 0;     // last step it was seen
  uint64_t generation = 0;
  int event = -1;         // its event of the current step
};

struct RawContact {
  Vector3 point;
  Vector3 normalTowardsA;
  float separation = 0;
  float impulse = 0;
};

struct PendingEvent {
  enum Type : uint8_t { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerExit } type;
  PairKey key;
  uint64_t generation = 0;
  Ref<Collider> a, b;
  std::vector<RawContact> contacts;
  Vector3 velocityA, velocityB;
};

// The narrowphase, cut to what the step needs (dispatcher.cpp):
//   - a pair whose two sides kept their pose and shape since it was last worked out is skipped: its manifold still
//     holds the answer, so a crowd standing inside a trigger volume costs nothing until someone moves;
//   - a trigger pair is decided by what moved, not by Bullet's rule that two sleeping objects never meet, so
//     triggers at rest may sleep and the step stops refreshing their bounds;
//   - a trigger pair of convex shapes only asks whether they overlap, where Bullet would measure how deep (EPA) a
//     collector stands in the fall volume, step after step; and its answer is only ever the latest (Bullet's own
//     sphere and box pairs keep a stale deep contact after a teleport apart, so the exit came late or never).
class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, const uint64_t& detections);
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                      btPersistentManifold* shared, ebtDispatcherQueryType type) override;
  const uint64_t& detections;
};

class OverlapFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Whether two records can ever touch: triggers need one moving side, solid contacts need one dynamic side.
bool MayMeet(const Record& a, const Record& b);
// Whether a controller's sweeps stop at r.
bool BlocksController(const Record& r, const CharacterController* cc);

struct WorldImpl {
  WorldImpl();
  ~WorldImpl();

  btDefaultCollisionConfiguration config;
  uint64_t detections = 0;  // collision detections run so far (one per step)
  Dispatcher dispatcher{&config, detections};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  OverlapFilter filter;

  std::vector<std::unique_ptr<Record>> records;
  std::vector<ColliderSlot*> slots;  // every registered collider, placed or not
  std::vector<std::unique_ptr<JointSlot>> joints;
  std::vector<PairState> pairs;
  std::unordered_map<PairKey, size_t, PairKeyHash> pairIndex;
  std::vector<PendingEvent> events;  // the first eventCount are this step's; the rest keep their buffers for reuse
  size_t eventCount = 0;
  bool delivering = false;  // the step is handing this step's events to their handlers
  PendingEvent& newEvent();
  uint64_t stamp = 0;
  uint64_t nextGeneration = 1;
  float stepDt = 0.02f;
  PhysicsWorld::Stats stats;
  // Listener lists and collisions reused by deliveries, one per nesting depth (a handler may cause another).
  struct Scratch {
    std::vector<Ref<Component>> listeners;
    Collision collision;
  };
  std::vector<std::unique_ptr<Scratch>> scratch;
  int depth = 0;
  Scratch& enterScratch();  // the caller leaves it by decrementing depth
  PhysicsListener* asListener(Component* c);
  void listenersOf(GameObject& go, std::vector<Ref<Component>>& out);

  // Colliders.
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c, bool notify);  // notify false: from a destructor, tell no one
  void ColliderShapeChanged(Collider* c);
  void ColliderPlacementChanged(Collider* c);
  void ColliderMaterialChanged(Collider* c);
  Rigidbody* AttachedRigidbody(const Collider* c) const;
  // Bodies.
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb, bool notify);
  void BodyPropertiesChanged(Rigidbody* rb);
  void BodyKindChanged(Rigidbody* rb);
  // Joints.
  void AddJoint(CharacterJoint* j);
  void RemoveJoint(CharacterJoint* j);
  void ReformJoint(CharacterJoint* j);
  // Characters and queries.
  int Move(CharacterController* cc, const Vector3& motion);
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, bool triggers);
  bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit, float maxDistance,
                  bool triggers);
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, bool triggers);
  // The step.
  void Step(float dt);
  void Sync(bool forStep);
  int ObjectCount() const { return int(records.size()); }

  // Placement.
  struct Placement {
    Rigidbody* body = nullptr;  // the collider's body, if any
    bool member = false;        // joins that body's shape
    Kind kind = Kind::Static;
    bool trigger = false;
    const void* attachRoot = nullptr;
    const CharacterController* family = nullptr;
    CharacterController* controller = nullptr;
  };
  Placement placementOf(Collider* c) const;
  Rigidbody* bodyFor(const Collider* c) const;
  CharacterController* controllerAt(const Transform* from) const;
  void place(ColliderSlot* s);
  void unplace(ColliderSlot* s);
  void replaceBelow(GameObject& root, const Collider* except);
  void makeStandalone(ColliderSlot* s, const Placement& p);
  void addRecord(std::unique_ptr<Record> r);
  void destroyRecord(Record* r);
  void rebuildBody(Record* r);
  bool mayPark(const Record* r) const;
  void park(Record* r);
  void unpark(Record* r);
  void enter(Record* r);  // into Bullet's world, awake as its kind wants
  bool refreshBodyShape(Record* r, const Vector3& bodyScale, bool force);
  void applyMass(Record* r);
  void applyDamping(Record* r);
  void applyMaterial(Record* r);
  bool resize(ColliderSlot* s, const Vector3& absScale);
  bool poseStandalone(Record* r, bool force);
  // Whatever moved or resized a record's Bullet object calls this, so the next step works its pairs out again.
  void changed(Record* r) { r->changedAt = detections; }
  void wakeAround(const btCollisionObject* o);  // before and after a static moves: what rested on it, what it meets
  void syncBody(Record* r, bool forStep);
  void teleport(Record* r, const Vector3& p, const Quaternion& q);
  void writeBack();
  Vector3 velocityOf(const Record* r) const;

  // Joints.
  void tryForm(JointSlot* j);
  void unform(JointSlot* j);
  void dropJoints(const Record* r);

  // Contacts and events.
  void collectContacts();
  void touch(Collider* ca, Collider* cb, bool trigger, const Record* ra, const Record* rb, const btManifoldPoint* pt);
  PairState* findPair(const PairKey& key);
  void erasePair(size_t i);  // the last pair takes its place
  void dropPairsOf(Collider* c, bool notify);
  void deliver(PendingEvent& e);
  void notifySide(PendingEvent& e, bool sideA);
};

}  // namespace engine::physics::detail
