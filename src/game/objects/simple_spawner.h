#pragma once
// Level-building aid: lays out a row of copies of a template as its children.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Objects {

class SimpleSpawner : public engine::Component {
 public:
  engine::TemplateRef Template;
  int Count = 0;
  engine::Vector3 Delta;  // local offset from one copy to the next

  // Removes the children (at the end of the frame), then adds Count copies, copy i at local position Delta * i with
  // no local rotation.
  void Spawn();

  void Reflect(engine::Reflector& r) override {
    r.Field("Template", Template);
    r.Field("Count", Count);
    r.Field("Delta", Delta);
  }
};

}  // namespace QB::Game::Objects
