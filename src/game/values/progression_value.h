#pragma once
// A curve over a progression (a crowd count, a level, a share of the arena): piecewise linear between its points,
// constant beyond its ends. Points are sorted by ascending Progression in the data.
#include <utility>
#include <vector>

#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class ProgressionValue {
 public:
  struct ProgressionValueData {
    float Progression = 0;
    float Result = 0;
    void Reflect(engine::Reflector& r) {
      r.Field("Progression", Progression);
      r.Field("Result", Result);
    }
  };

  ProgressionValue() = default;
  explicit ProgressionValue(std::vector<ProgressionValueData> i_Datas) : m_Datas(std::move(i_Datas)) {}

  // i_ResultDefault when the curve has no points.
  float GetValue(float i_Progression, float i_ResultDefault) const;
  const std::vector<ProgressionValueData>& Datas() const { return m_Datas; }

  void Reflect(engine::Reflector& r) { r.Field("m_Datas", m_Datas); }

 private:
  std::vector<ProgressionValueData> m_Datas;
};

}  // namespace QB::Game::Data
