/*
 * Fills patterns with values and puts the result on a text. FormatComposite does the parsing as a
 * plain function; FormattedText remembers the pattern and applies it at each update.
 * CoinAmountText and LevelText are small feeders that push a stored number into a FormattedText,
 * once when enabled and again on their event.
 */
#include "ui/hud/formatted_text.h"

#include <cstdlib>

#include "core/game_manager_base.h"
#include "core/storage_manager_base.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim::UI {

namespace {

StorageManagerBase* storage() {
  return StorageManagerBase::InstanceAs<StorageManagerBase>();
}

// Strings are inserted as they are, whatever the spec. For integers the padding counts digits only
// and the sign goes in front afterwards, so -5 with D3 gives -005.
std::string formatItem(const FormatArg& i_Arg, const std::string& i_Spec) {
  if (const auto* s = std::get_if<std::string>(&i_Arg)) return *s;
  int64_t v = std::get<int64_t>(i_Arg);
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (i_Spec.size() > 1 && (i_Spec[0] == 'D' || i_Spec[0] == 'd')) {
    size_t width = size_t(std::atoi(i_Spec.c_str() + 1));
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  }
  return v < 0 ? "-" + digits : digits;
}

}  // namespace

// Scans once from left to right. "Lv {0:D2} {{x}}" with the value 7 gives "Lv 07 {x}": the item
// splits at the colon into index 0 and spec D2, and each doubled brace yields a single one.
std::string FormatComposite(const std::string& i_Pattern, const std::vector<FormatArg>& i_Args) {
  std::string out;
  for (size_t i = 0; i < i_Pattern.size(); ++i) {
    char c = i_Pattern[i];
    if ((c == '{' || c == '}') && i + 1 < i_Pattern.size() && i_Pattern[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    // Only an opening brace looks for a partner; a lone closing brace, or an opening one that is
    // never closed, is copied as plain text.
    size_t close = c == '{' ? i_Pattern.find('}', i) : std::string::npos;
    if (close == std::string::npos) {
      out += c;
      continue;
    }
    std::string item = i_Pattern.substr(i + 1, close - i - 1);
    size_t colon = item.find(':');
    std::string index = item.substr(0, colon);
    bool numeric = !index.empty() && index.find_first_not_of("0123456789") == std::string::npos;
    // An index that is not a number is given the argument count, which is out of range, so it
    // takes the same path as a missing value. Only the brace is copied there and the scan goes on
    // behind it, so "{5}" with one value comes out unchanged.
    size_t n = numeric ? size_t(std::atoi(index.c_str())) : i_Args.size();
    if (n >= i_Args.size()) {
      out += c;
      continue;
    }
    out += formatItem(i_Args[n], colon == std::string::npos ? "" : item.substr(colon + 1));
    i = close;
  }
  return out;
}

engine::canvas::Text* FormattedText::Text() {
  if (!m_Text) m_Text = GetComponent<engine::canvas::Text>();
  return m_Text.Get();
}

void FormattedText::SetFormatText(FormatArg i_Value) {
  apply({std::move(i_Value)});
}

void FormattedText::SetFormatText(FormatArg i_Value0, FormatArg i_Value1) {
  apply({std::move(i_Value0), std::move(i_Value1)});
}

void FormattedText::apply(const std::vector<FormatArg>& i_Args) {
  engine::canvas::Text* text = Text();
  if (!text) return;
  // The pattern has to be saved before SetText overwrites it: after "Level {0}" has become "Level
  // 3", no placeholder is left for the next update.
  if (m_Format.empty()) m_Format = text->text();
  text->SetText(FormatComposite(m_Format, i_Args));
}

void FormattedText::Reflect(engine::Reflector& r) {
  r.Field("m_Text", m_Text);
  r.Field("m_Format", m_Format);
}

void CoinAmountText::OnEnable() {
  show(storage()->CoinsAmount());
  m_Subscriptions.Add(StorageManagerBase::OnCoinsAmountChanged, this, &CoinAmountText::show);
}

void CoinAmountText::OnDisable() {
  m_Subscriptions.Clear();
}

void CoinAmountText::show(int i_Value) {
  if (FormattedText* text = m_Text.Get()) text->SetFormatText(int64_t(i_Value));
}

void CoinAmountText::Reflect(engine::Reflector& r) {
  r.Field("m_Text", m_Text);
}

void LevelText::OnEnable() {
  // Shows the level straight away, since the subscription only reports later resets.
  show();
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &LevelText::show);
}

void LevelText::OnDisable() {
  m_Subscriptions.Clear();
}

void LevelText::show() {
  if (FormattedText* text = m_Text.Get()) text->SetFormatText(int64_t(storage()->CurrentLevel()));
}

void LevelText::Reflect(engine::Reflector& r) {
  r.Field("m_Text", m_Text);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::FormattedText);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CoinAmountText);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::LevelText);
