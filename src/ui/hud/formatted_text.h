#pragma once
// Texts whose content is a pattern in composite-format syntax ("Level {0}", "{0:D2}m"): the pattern can be typed
// into the text itself in the scene, and is kept for every later update. On it: the coin total and the level label.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Text;
}

namespace TovrinSDKSlim::UI {

using FormatArg = std::variant<int64_t, std::string>;

// "{i}" and "{i:Dn}" (integers padded to n digits); "{{" and "}}" are literal braces. An index without a value, or a
// malformed item, is kept as written.
std::string FormatComposite(const std::string& i_Pattern, const std::vector<FormatArg>& i_Args);

class FormattedText : public engine::Component {
 public:
  void SetFormatText(FormatArg i_Value);
  void SetFormatText(FormatArg i_Value0, FormatArg i_Value1);
  engine::canvas::Text* Text();

  void Reflect(engine::Reflector& r) override;

 private:
  void apply(const std::vector<FormatArg>& i_Args);

  engine::Ref<engine::canvas::Text> m_Text;  // empty in the data: the text on this object
  std::string m_Format;                      // empty in the data: the text's own content
};

// The stored coin total, following every change.
class CoinAmountText : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void show(int i_Value);

  engine::Ref<FormattedText> m_Text;
  engine::Subscriptions m_Subscriptions;
};

// The stored level, again after every game reset.
class LevelText : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void show();

  engine::Ref<FormattedText> m_Text;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
