#pragma once
// The one curve rule shared by the progression values and the configuration's pickup tables: constant beyond both
// ends, linear between neighbouring points. Points are sorted by ascending key in the data.
#include <cstddef>
#include <vector>

#include "platform/engine/math.h"

namespace QB::Game::Data {

// key(point) and result(point) read a point's position on the curve and its value there.
template <class Point, class KeyOf, class ResultOf>
float EvaluatePiecewiseLinear(const std::vector<Point>& i_Points, float i_At, float i_Default, KeyOf key,
                              ResultOf result) {
  if (i_Points.empty()) return i_Default;
  if (i_At <= key(i_Points.front())) return result(i_Points.front());
  if (i_At >= key(i_Points.back())) return result(i_Points.back());
  for (size_t k = 1; k < i_Points.size(); ++k) {
    float to = key(i_Points[k]);
    if (i_At <= to) {
      float from = key(i_Points[k - 1]);
      float t = to == from ? 0.f : engine::Mathf::Clamp01((i_At - from) / (to - from));
      return engine::Mathf::LerpUnclamped(result(i_Points[k - 1]), result(i_Points[k]), t);
    }
  }
  return i_Default;  // only a NaN position gets here: every comparison above failed
}

}  // namespace QB::Game::Data
