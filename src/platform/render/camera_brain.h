#pragma once
// The rig on the main camera: each update it picks the live virtual camera (enabled; highest Priority, then the one
// enabled last), takes its pose and writes it to its own transform and Camera. A switch of shot blends from what was
// on screen at that moment (mid-blend included) to the new shot. With no live shot the camera stays where it is.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/type_registry.h"
#include "platform/render/camera.h"

namespace engine::render {

class CameraBrain : public Component {
  // After every other LateUpdate, the follow proxies (1000) included, so the shot sees the frame's final positions.
  ENGINE_EXECUTION_ORDER(10000)
 public:
  enum class eUpdateMethod {
    SmartUpdate,  // the automatic choice: after the frame's LateUpdates
    LateUpdate,
    FixedUpdate,  // in every physics step, so a target moved by its body stays still on screen
  };

  eUpdateMethod UpdateMethod() const { return m_UpdateMethod; }
  void SetUpdateMethod(eUpdateMethod i_Method) { m_UpdateMethod = i_Method; }
  // Seconds of a blend between shots, ease in and out; 0 cuts.
  float DefaultBlend() const { return m_DefaultBlend; }
  void SetDefaultBlend(float i_Seconds) { m_DefaultBlend = i_Seconds; }

  VirtualCamera* ActiveVirtualCamera() const { return m_Active.Get(); }
  bool IsBlending() const { return m_Blending; }

  // The live shot by the brain's rule, or null.
  static VirtualCamera* PickLive();

  void Reflect(Reflector& r) override;

 protected:
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void updateRig(float dt);

  eUpdateMethod m_UpdateMethod = eUpdateMethod::SmartUpdate;
  float m_DefaultBlend = 1.f;
  Ref<VirtualCamera> m_Active;
  bool m_Blending = false;
  float m_BlendElapsed = 0;
  float m_BlendDuration = 0;
  CameraPose m_BlendFrom;
};

}  // namespace engine::render

namespace engine {
template <>
struct EnumNames<render::CameraBrain::eUpdateMethod> {
  static constexpr const char* const k_Names[] = {"SmartUpdate", "LateUpdate", "FixedUpdate"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 3;
};
}  // namespace engine
