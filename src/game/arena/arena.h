#pragma once
// The round arena of a level. This is its start: the event that ends a won level. Spawning, the crowd bookkeeping,
// the switch to balls and the hit window come with the arena work.
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace QB::Game::Objects {

class Arena : public engine::Component {
 public:
  // Raised after a ball death that leaves no enemy ball alive (again on every later ball death).
  inline static engine::Event<Arena*> OnAllEnemiesDied;
};

}  // namespace QB::Game::Objects
