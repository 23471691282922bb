/*
 * Makes a fresh draw on each call, so repeated reads can differ.
 */
#include "game/values/chance_value.h"

#include "platform/engine/random.h"

namespace QB::Game::Data {

bool ChanceValue::Value() const {
  return engine::Random::value() <= Chance;
}

}  // namespace QB::Game::Data
