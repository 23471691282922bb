/*
 * Writes a duration into a text component, choosing the pattern by the largest unit that is not
 * zero. Each write goes through text(), which finds the component on first use and saves its
 * content as the pattern if none is set.
 */
#include "ui/hud/hours_minutes_time.h"

#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/hud/formatted_text.h"

namespace TovrinSDKSlim::UI {

engine::canvas::Text* HoursMinutesTime::text() {
  if (!m_Text) m_Text = GetComponent<engine::canvas::Text>();
  engine::canvas::Text* t = m_Text.Get();
  // Must run before the first write: afterwards the component holds a finished duration, not the
  // pattern with its placeholder.
  if (t && m_FormatText.empty()) m_FormatText = t->text();
  return t;
}

void HoursMinutesTime::SetText(const std::string& i_Text) {
  if (engine::canvas::Text* t = text()) t->SetText(i_Text);
}

void HoursMinutesTime::SetSeconds(int i_Seconds, bool i_IsFormat) {
  engine::canvas::Text* t = text();
  if (!t) return;
  // Whole days drop out of the hour part, as in a time span's components.
  int64_t hours = (i_Seconds / 3600) % 24, minutes = (i_Seconds / 60) % 60, seconds = i_Seconds % 60;
  // 3720 seconds give 1 hour and 2 minutes, so "01h:02m"; 600 give "10m:00s", since the seconds
  // disappear only from 11 minutes on.
  std::string result;
  if (hours > 0)
    result = FormatComposite(m_UseText ? "{0:D2}h:{1:D2}m" : "{0:D2}:{1:D2}", {hours, minutes});
  else if (minutes > 10)
    result = FormatComposite(m_UseText ? "{0:D2}m" : "{0:D2}", {minutes});
  else if (minutes > 0)
    result = FormatComposite(m_UseText ? "{0:D1}m:{1:D2}s" : "{0:D1}:{1:D2}", {minutes, seconds});
  else
    result = FormatComposite(m_UseText ? "{0}s" : "{0}", {seconds});
  t->SetText(result);
  if (i_IsFormat) t->SetText(FormatComposite(m_FormatText, {result}));
}

void HoursMinutesTime::Reflect(engine::Reflector& r) {
  r.Field("m_Text", m_Text);
  r.Field("m_UseText", m_UseText);
  r.Field("m_FormatText", m_FormatText);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::HoursMinutesTime);
