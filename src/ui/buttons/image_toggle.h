#pragma once
// Shows one of two images by a state: the on image exactly while on, the off image exactly while off.
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Image;
}

namespace TovrinSDKSlim::UI {

class ImageToggle : public engine::Component {
 public:
  engine::Ref<engine::canvas::Image> OnImage;
  engine::Ref<engine::canvas::Image> OffImage;

  void Set(bool i_State);
  void Toggle() { Set(!m_State); }
  bool State() const { return m_State; }

  void Reflect(engine::Reflector& r) override;

 private:
  bool m_State = false;
};

}  // namespace TovrinSDKSlim::UI
