#pragma once
// Turns a nested canvas's own draw order on or off as this object is shown or hidden (a popup that must draw above
// its neighbours only while it is up).
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Canvas;
}

namespace TovrinSDKSlim::UI {

class SetCanvasOverrideSorting : public engine::Component {
 public:
  struct EventData {
    bool IsWork = false;
    bool IsOverride = false;
    void Reflect(engine::Reflector& r) {
      r.Field("IsWork", IsWork);
      r.Field("IsOverride", IsOverride);
    }
  };

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override { apply(m_OnEnable); }
  void OnDisable() override { apply(m_OnDisable); }

 private:
  void apply(const EventData& i_Data);

  EventData m_OnEnable;
  EventData m_OnDisable;
  engine::Ref<engine::canvas::Canvas> m_Canvas;
};

// Only an editor preview setting: which phone's cut-outs to simulate. It adjusts nothing while the game runs.
class SafeArea : public engine::Component {
 public:
  enum class SimDevice { None, iPhoneX, iPhoneXsMax };
  inline static SimDevice Sim = SimDevice::None;
};

}  // namespace TovrinSDKSlim::UI
