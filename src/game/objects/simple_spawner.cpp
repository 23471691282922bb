#include "game/objects/simple_spawner.h"

#include "game/extensions/extension_methods_v2.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace QB::Game::Objects {

void SimpleSpawner::Spawn() {
  Extensions::ExtensionMethodsV2::RemoveAllChild(&transform());
  if (!Template) return;
  for (int i = 0; i < Count; ++i) {
    engine::Vector3 local = Delta * float(i);
    // Placed before it wakes, so its own start-up sees where it stands; then set exactly in local terms.
    engine::GameObject* copy =
        engine::Instantiate(Template, transform().TransformPoint(local), transform().rotation(), &transform());
    copy->transform().SetLocalPosition(local);
    copy->transform().SetLocalRotation(engine::Quaternion::identity());
  }
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::SimpleSpawner);
