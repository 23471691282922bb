// The enabled renderer and camera lists belong to the runtime their components live in: a runtime made inside
// another, or after it, never walks the other's.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace {

using namespace engine;
using namespace engine::render;

// One of each kind the window's renderer walks, on a main camera's object.
void populate() {
  GameObject* go = GameObject::Create("seen");
  go->SetTag("MainCamera");
  go->AddComponent<MeshRenderer>();
  go->AddComponent<TrailRenderer>();
  go->AddComponent<ParticleSystem>();
  go->AddComponent<Camera>();
  go->AddComponent<VirtualCamera>();
}

struct Counts {
  size_t meshes, trails, particles, virtualCameras;
  bool mainCamera;
  bool operator==(const Counts&) const = default;
};

Counts counts() {
  return {MeshRenderer::Enabled().size(), TrailRenderer::Enabled().size(), ParticleSystem::Enabled().size(),
          VirtualCamera::Enabled().size(), Camera::main() != nullptr};
}

TEST(EnabledListsTest, EachRuntimeWalksOnlyItsOwnComponents) {
  const Counts none{0, 0, 0, 0, false};
  const Counts one{1, 1, 1, 1, true};
  {
    Runtime outer;
    populate();
    EXPECT_EQ(counts(), one);
    {
      Runtime inner;
      EXPECT_EQ(counts(), none);
      populate();
      EXPECT_EQ(counts(), one);
    }
    EXPECT_EQ(counts(), one);
  }
  EXPECT_EQ(counts(), none);
  Runtime after;
  EXPECT_EQ(counts(), none);
}

}  // namespace
