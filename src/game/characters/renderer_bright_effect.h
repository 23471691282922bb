#pragma once
// Flashes a collector's body on each pickup and fades it back to its resting colours.
#include <vector>

#include "game/values/color_hsv_setter.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine::render {
class Renderer;
}

namespace QB::Game::Characters {

class RendererBrightEffect : public engine::Component {
 public:
  struct RendererData {
    engine::Ref<engine::render::Renderer> Renderer;
    std::vector<engine::Color> OriginalColors;  // resting colour per material
    std::vector<engine::tween::Tween> Tweens;
  };

  void StartEffect();
  const std::vector<RendererData>& RendererDatas() const { return m_RendererDatas; }
  void Reflect(engine::Reflector& r) override;

 private:
  float m_TimeToBright = 0.06f;
  float m_TimeToNormal = 0.25f;
  Data::ColorHSVSetter m_Color;
  std::vector<RendererData> m_RendererDatas;
  bool m_Recorded = false;
};

}  // namespace QB::Game::Characters
