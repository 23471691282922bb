#pragma once
// A duration in hours, minutes and seconds, coarser the longer it is ("01h:02m", "11m", "9m:05s", "59s").
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Text;
}

namespace TovrinSDKSlim::UI {

class HoursMinutesTime : public engine::Component {
 public:
  void SetText(const std::string& i_Text);
  // With i_IsFormat the duration then fills m_FormatText's {0}.
  void SetSeconds(int i_Seconds, bool i_IsFormat);

  void Reflect(engine::Reflector& r) override;

 private:
  engine::canvas::Text* text();

  engine::Ref<engine::canvas::Text> m_Text;  // empty in the data: the text on this object
  bool m_UseText = true;                     // unit letters shown
  std::string m_FormatText;                  // empty in the data: the text's own content
};

}  // namespace TovrinSDKSlim::UI
