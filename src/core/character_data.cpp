/*
 * Looks up crowd-count tables through one shared interpolation helper, and draws enemy colours at
 * random from a pool that shrinks with each draw.
 */
#include "core/character_data.h"

#include "game/values/piecewise_linear.h"
#include "platform/engine/random.h"

namespace QB::Game::Data {

// With points (0, 1) and (10, 2), a count of 5 gives 1.5.
float PickupScaleData::GetScale(int i_Count, float i_ScaleDefault) const {
  return EvaluatePiecewiseLinear(
      m_PickupScaleOneDatas, float(i_Count), i_ScaleDefault, [](const PickupScaleOneData& d) { return float(d.Count); },
      [](const PickupScaleOneData& d) { return d.Scale; });
}

float PickupVelocityKofData::GetVelocityKof(int i_Count) const {
  return EvaluatePiecewiseLinear(
      m_PickupVelocityKofOneDatas, float(i_Count), 1.f,
      [](const PickupVelocityKofOneData& d) { return float(d.Count); },
      [](const PickupVelocityKofOneData& d) { return d.Scale; });
}

engine::Color EnemyColorsData::GetNewRandomColor() {
  // The pool starts empty and is refilled on demand: with three colours, the fourth draw refills
  // it.
  if (m_FreeColors.empty()) InitNewFreeColors();
  if (m_FreeColors.empty()) return engine::Color::green();
  size_t i = size_t(engine::Random::Range(0, int(m_FreeColors.size())));
  engine::Color c = m_FreeColors[i];
  m_FreeColors.erase(m_FreeColors.begin() + std::ptrdiff_t(i));
  return c;
}

void EnemyColorsData::InitNewFreeColors() {
  // Replaces the pool instead of adding to it, so leftover colours are not doubled.
  m_FreeColors = m_Colors;
}

}  // namespace QB::Game::Data
