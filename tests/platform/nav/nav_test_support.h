#pragma once
// A runtime with a ground and agents on it, stepped at the headless 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"

namespace navtest {

using namespace engine;
using namespace engine::nav;

inline constexpr float k_Frame = 1.f / 60.f;

class NavFixture : public ::testing::Test {
 protected:
  Runtime rt;

  NavSystem& nav() { return rt.Service<NavSystem>(); }

  // The arena's ground: a unit disc scaled to `diameter`, which builds the mesh as it wakes.
  NavMeshSurface* Ground(float diameter, const Vector3& position = {}) {
    GameObject* go = GameObject::Create("Ground");
    go->transform().SetPosition(position);
    go->transform().SetLocalScale({diameter, 1, diameter});
    return go->AddComponent<NavMeshSurface>();
  }

  // A box-shaped surface of the given world size; built by the next ground or BuildNavMesh().
  NavMeshSurface* Box(const Vector3& center, const Vector3& size, float yawDegrees = 0) {
    GameObject* go = GameObject::Create("Box");
    go->SetActive(false);
    go->transform().SetPosition(center);
    go->transform().SetRotation(Quaternion::Euler(0, yawDegrees, 0));
    auto* s = go->AddComponent<NavMeshSurface>();
    s->SetShape(NavMeshSurface::eShape::Box);
    s->SetSize(size);
    s->SetBuildOnAwake(false);
    go->SetActive(true);
    return s;
  }

  NavMeshAgent* Agent(const Vector3& position, float yawDegrees = 0, const std::string& name = "Agent") {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetRotation(Quaternion::Euler(0, yawDegrees, 0));
    return go->AddComponent<NavMeshAgent>();
  }

  void Run(float seconds) { rt.RunFrames(int(std::lround(seconds / k_Frame))); }

  // Game seconds until done() holds, checked after each frame; -1 if not within maxSeconds.
  template <class Done>
  double RunUntil(Done&& done, float maxSeconds) {
    const double start = rt.time().time;
    while (rt.time().time - start < maxSeconds) {
      rt.RunFrame(k_Frame);
      if (done()) return rt.time().time - start;
    }
    return -1;
  }
};

inline float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Heading about the vertical axis, degrees, 0 along +z.
inline float Yaw(const Transform& t) {
  Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

inline float AngleBetween(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.f);
  return d > 180.f ? 360.f - d : d;
}

}  // namespace navtest
