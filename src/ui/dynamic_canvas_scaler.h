#pragma once
// Shifts the interface's scaling reference from the screen's width (tall phones) through halfway (9:16) to its
// height (tablets, 3:4 and wider), so the layout neither overflows a tall phone nor shrinks on a tablet.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class CanvasScaler;
}

namespace TovrinSDKSlim::UI {

class DynamicCanvasScaler : public engine::Component {
 public:
  // The match for an aspect (width / height): 0 matches the width, 1 the height.
  float MatchFor(float i_Aspect) const;
  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::canvas::CanvasScaler> m_CanvasScaler;  // empty in the data: the one on this object
  float m_MinAspect = 0.4618227f;
  float m_MaxAspect = 0.5622189f;
  float m_MaxAspectIpad = 0.75f;
  int m_OldWidth = 0, m_Oldheight = 0;
};

}  // namespace TovrinSDKSlim::UI
