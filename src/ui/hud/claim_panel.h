#pragma once
// A panel that pays an award from its own spawn point to its own counter.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "ui/hud/formatted_text.h"

namespace engine::canvas {
class RectTransform;
}

namespace TovrinSDKSlim::UI {

class ClaimPanel : public engine::Component {
 public:
  void SetFormatText(FormatArg i_Value);
  void StartClaimAnimation(int i_CoinAmount, std::function<void()> i_Action);

  void Reflect(engine::Reflector& r) override;

 private:
  engine::Ref<engine::canvas::RectTransform> m_SpawnPosition;
  engine::Ref<engine::canvas::RectTransform> m_Target;
  engine::Ref<FormattedText> m_Text;
};

}  // namespace TovrinSDKSlim::UI
