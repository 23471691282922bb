/*
 * Applies the shared piecewise linear rule to the stored points: between (0, 10) and (10, 20),
 * progression 5 gives 15.
 */
#include "game/values/progression_value.h"

#include "game/values/piecewise_linear.h"

namespace QB::Game::Data {

float ProgressionValue::GetValue(float i_Progression, float i_ResultDefault) const {
  return EvaluatePiecewiseLinear(
      m_Datas, i_Progression, i_ResultDefault, [](const ProgressionValueData& d) { return d.Progression; },
      [](const ProgressionValueData& d) { return d.Result; });
}

}  // namespace QB::Game::Data
