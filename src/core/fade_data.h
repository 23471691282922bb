#pragma once
// Tuning of the full-screen fade overlay (GameConfig.Fade). A temporary set can stand in for the regular one; the
// game never switches to it.
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace TovrinSDKSlim {

class FadeData {
 public:
  struct FadeTempData {
    float DelayTo0 = 0.2f;
    float Time = 0.1f;
    float Alpha = 1;
    engine::Color Color = engine::Color::clear();
  };

  float DelayTo0() const { return m_IsTemp ? m_TempDelayTo0 : m_DelayTo0; }
  float Time() const { return m_IsTemp ? m_TempTime : m_Time; }
  float Alpha() const { return m_IsTemp ? m_TempAlpha : m_Alpha; }
  engine::Color Color() const { return m_IsTemp ? m_TempColor : m_Color; }

  void SetTempData(const FadeTempData& i_Data) {
    SetTempData(i_Data.DelayTo0, i_Data.Time, i_Data.Alpha, i_Data.Color);
  }
  void SetTempData(float i_DelayTo0, float i_Time, float i_Alpha, const engine::Color& i_Color) {
    m_TempDelayTo0 = i_DelayTo0;
    m_TempTime = i_Time;
    m_TempAlpha = i_Alpha;
    m_TempColor = i_Color;
    m_IsTemp = true;
  }
  void ClearTemp() { m_IsTemp = false; }

  void Reflect(engine::Reflector& r) {
    r.Field("m_DelayTo0", m_DelayTo0);
    r.Field("m_Time", m_Time);
    r.Field("m_Alpha", m_Alpha);
    r.Field("m_Color", m_Color);
    r.Field("m_IsTemp", m_IsTemp);
    r.Field("m_TempDelayTo0", m_TempDelayTo0);
    r.Field("m_TempTime", m_TempTime);
    r.Field("m_TempAlpha", m_TempAlpha);
    r.Field("m_TempColor", m_TempColor);
  }

 private:
  float m_DelayTo0 = 0.2f;  // seconds before a fade towards transparent starts
  float m_Time = 0.1f;      // seconds of the fade
  float m_Alpha = 1;        // the overlay's alpha when covering
  engine::Color m_Color = engine::Color::black();
  bool m_IsTemp = false;
  float m_TempDelayTo0 = 0.2f;
  float m_TempTime = 0.1f;
  float m_TempAlpha = 1;
  engine::Color m_TempColor = engine::Color::clear();
};

}  // namespace TovrinSDKSlim
