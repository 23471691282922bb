// Ray, sphere and overlap queries: the first hit and its data, triggers only when asked, colliders of compound
// bodies told apart.
#include "physics_test_support.h"

namespace physics_test {
namespace {

// Builds one fixed scene before each test (a crate, a trigger box above it and a kinematic body of
// two child spheres) and sends rays, sphere casts and overlap spheres through it. The expected
// distances are worked out from those placements, so moving or resizing a piece in SetUp changes
// the numbers in the tests below. No frame is run before a query, so the world has to answer for
// colliders as soon as they are added.
class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override {
    Box("Crate", {0, 0.5f, 0}, {1, 1, 1});  // top at y = 1
    GameObject* mist = Box("Mist", {0, 5, 0}, {2, 2, 2});  // a trigger, top at y = 6
    mist->GetComponent<BoxCollider>()->SetIsTrigger(true);
    // A body of two spheres at x = 5 and x = 7.
    body = Object("Body", {5, 0, 0});
    // The radius stays at its default, which the cases take to be 0.5: a ray from x = 20 meets Far
    // at 7.5, a distance of 12.5.
    for (float x : {5.f, 7.f}) Object(x < 6 ? "Near" : "Far", {x, 0, 0}, &body->transform())
                                   ->AddComponent<SphereCollider>();
    Rigidbody* rb = body->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
  }
  GameObject* body = nullptr;
};

TEST_F(QueryTest, RaycastReportsTheFirstColliderWithPointNormalAndDistance) {
  struct Case {
    Vector3 origin, direction;
    float maxDistance;
    QueryTriggerInteraction triggers;
    const char* collider;  // nullptr: no hit
    float distance;
    Vector3 normal;
  };
  // The first direction is 5 long yet the distance is 9, so distances are in world units, not
  // multiples of the direction. A limit of 8.5 ends short of that same hit.
  const Case cases[] = {
      {{0, 10, 0}, {0, -5, 0}, k_Infinity, QueryTriggerInteraction::Ignore, "Crate", 9, {0, 1, 0}},
      {{0, 10, 0}, {0, -1, 0}, k_Infinity, QueryTriggerInteraction::Collide, "Mist", 4, {0, 1, 0}},
      {{0, 10, 0}, {0, -1, 0}, 8.5f, QueryTriggerInteraction::Ignore, nullptr, 0, {}},
      {{-5, 0.5f, 0}, {1, 0, 0}, k_Infinity, QueryTriggerInteraction::Ignore, "Crate", 4.5f, {-1, 0, 0}},
      {{20, 0, 0}, {-1, 0, 0}, k_Infinity, QueryTriggerInteraction::Ignore, "Far", 12.5f, {1, 0, 0}},
      {{0, 10, 3}, {0, -1, 0}, k_Infinity, QueryTriggerInteraction::Collide, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = world().Raycast(c.origin, c.direction, hit, c.maxDistance, c.triggers);
    ASSERT_EQ(got, c.collider != nullptr) << c.collider;
    if (!got) continue;
    EXPECT_EQ(hit.collider->gameObject().name(), c.collider);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.collider;
    EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 1e-3f) << c.collider;
    EXPECT_NEAR(Vector3::Distance(hit.point, c.origin + c.direction.normalized() * c.distance), 0, 1e-3f);
    // Far is the one collider hit here that belongs to a body, and that body sits on its parent
    // object. Crate has none and gives null.
    EXPECT_EQ(hit.rigidbody, hit.collider->gameObject().name() == std::string("Far") ? Body(body) : nullptr);
  }
}

TEST_F(QueryTest, SphereCastStopsWhereTheSphereFirstTouches) {
  RaycastHit hit;
  ASSERT_TRUE(world().SphereCast({0, 10, 0}, 0.5f, Vector3::down(), hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Crate");
  // The distance is how far the centre travels: it stops at y = 1.5, a radius above the crate. The
  // mist in between is passed because triggers are ignored by default.
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  EXPECT_NEAR(hit.point.y, 1, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  // Passing beside the crate: a ray would miss, the sphere grazes it.
  EXPECT_FALSE(world().Raycast({0.8f, 10, 0}, Vector3::down(), hit));
  EXPECT_TRUE(world().SphereCast({0.8f, 10, 0}, 0.5f, Vector3::down(), hit));
}

TEST_F(QueryTest, OverlapSphereListsEveryColliderInsideOnce) {
  // Sorting makes the order of the results irrelevant, while a collider listed twice would still
  // show up twice.
  auto names = [](const std::vector<Collider*>& found) {
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->gameObject().name());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(world().OverlapSphere({6, 0, 0}, 1.2f)), (std::vector<std::string>{"Far", "Near"}));
  // The sphere spans y = 0.5 to 5.5, reaching both the crate's top at 1 and the mist's bottom at
  // 4.
  EXPECT_EQ(names(world().OverlapSphere({0, 3, 0}, 2.5f)), (std::vector<std::string>{"Crate"}));
  EXPECT_EQ(names(world().OverlapSphere({0, 3, 0}, 2.5f, QueryTriggerInteraction::Collide)),
            (std::vector<std::string>{"Crate", "Mist"}));
  EXPECT_TRUE(world().OverlapSphere({0, 3, 0}, 0.5f).empty());
}

}  // namespace
}  // namespace physics_test
