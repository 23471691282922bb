#pragma once
// The countdown overlay shown before a real interstitial: "3", "2", "1" half a second each on real time (a paused
// game still counts), the ad is asked for when the "1" has been shown its time, then "0" and the overlay closes.
#include <functional>

#include "platform/canvas/text.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace TovrinSDKSlim {

class AdsInterstitialPreview : public engine::Component {
 public:
  using Action = std::function<void()>;

  bool IsEnabled = true;
  int StepCount = 3;
  float DelayPerStep = 0.5f;
  engine::Ref<engine::GameObject> Root;         // the descendant "Root"
  engine::Ref<engine::canvas::Text> CountText;  // the text on the descendant "Count"

  void SetRefs();
  void Show(Action i_ShowAdCallback, Action i_CloseCallback);
  void Show() { Show({}, {}); }
  void Close();
  bool IsCounting() const { return m_Countdown.IsRunning(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;

 private:
  engine::Routine countdown();
  void writeCount(int i_Step);

  Action m_ShowAdCallback;
  Action m_CloseCallback;
  float m_DelayNow = 0;
  engine::RoutineHandle m_Countdown;
};

}  // namespace TovrinSDKSlim
