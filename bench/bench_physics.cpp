// Cost of the physics step in a crowd-phase scene: 500 static trigger spheres (the crowd) on a floor, 15 capsules
// moving among them, 15 dynamic balls pressed together in the middle. One iteration is one runtime frame of
// 0.02 s, so exactly one fixed step. Counters, per step: step_us (the whole FixedStep: syncing poses, Bullet,
// writing poses back, contact bookkeeping and callbacks), bullet_us (inside stepSimulation), ours_us (the rest),
// bullet_share, and the trigger and collision callbacks delivered. BM_ControllerMoves moves the capsules with
// CharacterController::Move instead (as the collectors do), and adds query_us, the time inside Bullet's sweeps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_listener.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

using namespace engine;
using namespace engine::physics;

constexpr float k_Step = 0.02f;
int64_t g_Triggers = 0;
int64_t g_Collisions = 0;

struct Counter : Component, PhysicsListener {
  void OnTriggerEnter(Collider&) override { ++g_Triggers; }
  void OnTriggerExit(Collider&) override { ++g_Triggers; }
  void OnCollisionEnter(const Collision&) override { ++g_Collisions; }
  void OnCollisionStay(const Collision&) override { ++g_Collisions; }
};

// Walks a circle round the arena's middle, each on its own radius and phase.
struct Circler : Component {
  float radius = 5, phase = 0, speed = 0.5f;
  bool controller = false;
  Vector3 at(double t) const {
    float a = phase + speed * float(t);
    return {radius * std::cos(a), 1.1f, radius * std::sin(a)};
  }
  void FixedUpdate() override {
    if (!controller) GetComponent<Rigidbody>()->MovePosition(at(Time::time() + k_Step));
  }
  void Update() override {
    if (!controller) return;
    Vector3 d = at(Time::time()) - transform().position();
    GetComponent<CharacterController>()->Move({d.x, -0.1f, d.z});
  }
};

// Pushed towards the middle every step, so the balls keep running into each other.
struct Seeker : Component {
  void FixedUpdate() override {
    Vector3 p = transform().position();
    GetComponent<Rigidbody>()->AddForce(Vector3(-p.x, 0, -p.z).normalized() * 8.f);
  }
};

uint32_t g_Seed = 12345;
float random01() {
  g_Seed = g_Seed * 1664525u + 1013904223u;
  return float(g_Seed >> 8) / float(1u << 24);
}

void buildScene(bool controllers) {
  g_Seed = 12345;
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({80, 1, 80});
  GameObject* crowd = GameObject::Create("Crowd");
  for (int i = 0; i < 500; ++i) {
    GameObject* member = GameObject::Create("Member", &crowd->transform());
    float a = random01() * 6.2831853f, d = 2.f + random01() * 13.f;
    member->transform().SetPosition({d * std::cos(a), 0.5f, d * std::sin(a)});
    auto* trigger = member->AddComponent<SphereCollider>();
    trigger->SetRadius(0.3f);
    trigger->SetIsTrigger(true);
    member->AddComponent<Counter>();
  }
  for (int i = 0; i < 15; ++i) {
    GameObject* mover = GameObject::Create("Collector");
    auto* circle = mover->AddComponent<Circler>();
    circle->radius = 4.f + float(i) * 0.7f;
    circle->phase = float(i) * 0.9f;
    circle->speed = 5.f / circle->radius;  // 5 units per second, as the collectors walk
    circle->controller = controllers;
    mover->transform().SetPosition(circle->at(0));
    if (controllers) {
      mover->AddComponent<CharacterController>();
    } else {
      auto* capsule = mover->AddComponent<CapsuleCollider>();
      capsule->SetRadius(0.5f);
      capsule->SetHeight(2);
      mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    }
    mover->AddComponent<Counter>();
  }
  for (int i = 0; i < 15; ++i) {
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({random01() * 3 - 1.5f, 0.5f + float(i % 3), random01() * 3 - 1.5f});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>()->SetConstraints(FreezeRotation);
    ball->AddComponent<Seeker>();
    ball->AddComponent<Counter>();
  }
}

void runSteps(benchmark::State& state, bool controllers) {
  Runtime rt;
  buildScene(controllers);
  PhysicsWorld& world = rt.Service<PhysicsWorld>();
  for (int i = 0; i < 50; ++i) rt.RunFrame(k_Step);  // settled: balls down, first overlaps made
  world.ResetStats();
  g_Triggers = g_Collisions = 0;
  for (auto _ : state) rt.RunFrame(k_Step);
  const PhysicsWorld::Stats& s = world.stats();
  const double steps = s.steps > 0 ? double(s.steps) : 1;
  state.counters["step_us"] = s.stepSeconds / steps * 1e6;
  state.counters["bullet_us"] = s.bulletSeconds / steps * 1e6;
  state.counters["ours_us"] = (s.stepSeconds - s.bulletSeconds) / steps * 1e6;
  state.counters["bullet_share"] = s.stepSeconds > 0 ? s.bulletSeconds / s.stepSeconds : 0;
  state.counters["query_us"] = s.querySeconds / steps * 1e6;
  state.counters["triggers_per_step"] = double(g_Triggers) / steps;
  state.counters["collisions_per_step"] = double(g_Collisions) / steps;
  state.counters["objects"] = world.Internal_ObjectCount();
}

void BM_CrowdStep(benchmark::State& state) { runSteps(state, false); }
BENCHMARK(BM_CrowdStep)->Unit(benchmark::kMicrosecond);

void BM_ControllerMoves(benchmark::State& state) { runSteps(state, true); }
BENCHMARK(BM_ControllerMoves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
