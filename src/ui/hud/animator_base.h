#pragma once
// A reusable tween animator set up in the scene; Scaler animates the local scale (the coin icon's pop). A game reset
// puts it back to its resting values unless its id is one that outlives resets.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/tween/tween.h"

namespace TovrinSDKSlim::UI {

enum class eTweenUpdateType { Normal, Late, Fixed, Manual };

class AnimatorBase : public engine::Component {
 public:
  static constexpr int k_NoId = -9999;

  bool PlayOnEnable = false;
  bool RandomStartTime = false;
  float StartTime = 0;  // a fraction of Duration
  bool UsePresetID = false;
  int Id = k_NoId;
  int PresetID = -80;
  float Duration = 1;
  engine::tween::Ease Ease = engine::tween::Ease::Linear;
  bool IsRelative = false;
  // Every clock here runs in the frame's tween update; only the time scale choice differs.
  eTweenUpdateType UpdateType = eTweenUpdateType::Normal;
  bool UpdateFrameIndependant = false;  // ignore the time scale
  int LoopCount = 0;                    // -1 loops forever
  engine::tween::LoopType LoopType = engine::tween::LoopType::Restart;

  bool IsPlaying() const { return m_IsPlaying; }
  virtual void SetRestartAction() {}
  virtual void StartAnimation() = 0;
  // The running tween jumps to its end.
  virtual void StopAnimation();
  virtual void ResetValues();
  virtual void SetId(engine::tween::Tween& i_Tween);

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void Start() override {}
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnGameReset();

  int finalId() const { return UsePresetID ? PresetID : Id; }
  // Applies the shared settings and the start time to a freshly made tween and keeps it.
  void play(engine::tween::Tween i_Tween);

  bool m_IsPlaying = false;
  engine::tween::Tween m_Tween;

 private:
  engine::Subscriptions m_Subscriptions;
};

class Scaler : public AnimatorBase {
 public:
  engine::Vector3 FinalScale{1, 1, 1};
  bool SetInitialScaleStart = false;
  engine::Vector3 InitialScale{1, 1, 1};

  void StartAnimation() override;
  void ResetValues() override;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;

 private:
  engine::Vector3 m_InitialScale{1, 1, 1};  // the scale the object rests at, captured on wake
};

}  // namespace TovrinSDKSlim::UI

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::UI::eTweenUpdateType> {
  static constexpr const char* const k_Names[] = {"Normal", "Late", "Fixed", "Manual"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 4;
};
}  // namespace engine
