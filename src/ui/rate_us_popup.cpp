/*
 * Asks the player for a rating at configured levels and acts on the answer.
 * TryShowRateUsOnSpecificLevel decides from the game settings and two stored preferences, a list
 * of levels already used and a flag that permits asking, then switches the canvas on. While
 * enabled, the popup listens to its buttons: a star tap repaints the row, and the answers log and
 * close, with Yes and No also ending further asking. The star sprites themselves hold the rating,
 * which is read back when Yes is tapped.
 */
#include "ui/rate_us_popup.h"

#include "analytics/analytics_manager_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

namespace {
// Underscores on both sides keep levels apart: 15 is stored as _15_, which doesn't contain _5_.
// Levels 5 and 7 together give _5__7_.
std::string marker(int i_Level) { return "_" + std::to_string(i_Level) + "_"; }

// Callers test the result for null, so the popup also works without an analytics manager.
AnalyticsManagerBase* analytics() {
  return AnalyticsManagerBase::ExistingAs<AnalyticsManagerBase>();
}
}  // namespace

void RateUsPopupSchema::Reflect(engine::Reflector& r) {
  r.Field("PanelBg", PanelBg);
  r.Field("TitleBg", TitleBg);
  r.Field("TitleTextColor", TitleTextColor);
  r.Field("StarOn", StarOn);
  r.Field("StarOff", StarOff);
  r.Field("YesButtonBg", YesButtonBg);
  r.Field("YesButtonTextColor", YesButtonTextColor);
}

// The result is also kept in m_IsShownRateUs, cleared first so that an early return leaves it
// false.
bool RateUsPopUp::TryShowRateUsOnSpecificLevel(int i_LevelId, ePopupMode i_PopupMode) {
  m_IsShownRateUs = false;
  const GameSettings::RateUsEditor& settings = GameSettings::Current().RateUs;
  if (!settings.IsRateUsEnabled()) return false;
  if (i_PopupMode != settings.RateUsPopupMode) return false;
  if (std::find(settings.RateUsLevels.begin(), settings.RateUsLevels.end(), i_LevelId) == settings.RateUsLevels.end())
    return false;
  std::string blackList = PlayerPrefs::GetString(k_BlackListKey, "");
  if (blackList.find(marker(i_LevelId)) != std::string::npos) return false;
  // A missing value counts as 1, so asking is allowed until Yes or No stores 0.
  if (PlayerPrefs::GetInt(k_IsAllowedToShowKey, 1) != 1) return false;
  // The level is marked when the popup is shown, not when it is answered, so Later uses it up too.
  PlayerPrefs::SetString(k_BlackListKey, blackList + marker(i_LevelId));
  ShowRateUs();
  m_IsShownRateUs = true;
  return true;
}

void RateUsPopUp::ShowRateUs() {
  if (engine::canvas::Canvas* c = CanvasRoot.Get()) c->gameObject().SetActive(true);
}

void RateUsPopUp::CloseRateUs() {
  if (engine::canvas::Canvas* c = CanvasRoot.Get()) c->gameObject().SetActive(false);
}

// Judges by the absence of StarOff, so StarOn and StarOff must be different sprites.
bool RateUsPopUp::IsFiveStars() const {
  for (const auto& star : Stars)
    if (star && star->sprite() == SelectedSchema.StarOff) return false;
  return true;
}

int RateUsPopUp::NumberOfStars() const {
  int n = 0;
  for (const auto& star : Stars)
    if (star && star->sprite() == SelectedSchema.StarOn) ++n;
  return n;
}

void RateUsPopUp::OnEnable() {
  auto add = [this](engine::Ref<engine::canvas::Button>& button, void (RateUsPopUp::*handler)()) {
    if (engine::canvas::Button* b = button.Get()) m_Subscriptions.Add(b->onClick(), this, handler);
  };
  add(ButtonLater, &RateUsPopUp::laterCallback);
  add(ButtonNo, &RateUsPopUp::noCallback);
  add(ButtonYes, &RateUsPopUp::yesCallback);
  // Without preset stars, Yes stays locked until starCallback unlocks it, so a rating is chosen
  // first.
  if (!StarsOnByDefault)
    if (engine::canvas::Button* yes = ButtonYes.Get()) yes->SetInteractable(false);
  for (auto& star : StarsButtons)
    if (engine::canvas::Button* b = star.Get()) {
      engine::Ref<RateUsPopUp> self(this);
      engine::Ref<engine::canvas::Button> which(b);
      // The lambda carries the tapped button to starCallback, which the handlers added above have
      // no need for.
      m_Subscriptions.Add(b->onClick(), [self, which] {
        if (RateUsPopUp* p = self.Get()) p->starCallback(which.Get());
      });
    }
}

void RateUsPopUp::OnDisable() {
  // Without this, each reopening would subscribe again and one tap would be handled more than
  // once.
  m_Subscriptions.Clear();
}

void RateUsPopUp::starCallback(engine::canvas::Button* i_Star) {
  if (!i_Star) return;
  if (engine::canvas::Button* yes = ButtonYes.Get()) yes->SetInteractable(true);
  // The tapped button's place among its siblings sets the rating, so the star buttons must come
  // first under their parent, in the order of Stars. Tapping the third gives k = 2 and lights
  // stars 0 to 2.
  int k = i_Star->transform().GetSiblingIndex();
  for (int i = 0; i < int(Stars.size()); ++i)
    if (engine::canvas::Image* star = Stars[i].Get()) star->SetSprite(i <= k ? SelectedSchema.StarOn : SelectedSchema.StarOff);
}

// Leaves the permission flag alone, so another configured level can ask again.
void RateUsPopUp::laterCallback() {
  if (AnalyticsManagerBase* a = analytics()) a->LogRateUsEvent("Later");
  CloseRateUs();
}

void RateUsPopUp::noCallback() {
  PlayerPrefs::SetInt(k_IsAllowedToShowKey, 0);
  if (AnalyticsManagerBase* a = analytics()) a->LogRateUsEvent("No");
  CloseRateUs();
}

void RateUsPopUp::yesCallback() {
  PlayerPrefs::SetInt(k_IsAllowedToShowKey, 0);
  if (AnalyticsManagerBase* a = analytics()) a->LogRateUsEvent("Yes", NumberOfStars());
  // With a lower rating the stars are logged and the popup just closes.
  if (IsFiveStars()) openStorePage();
  CloseRateUs();
}

void RateUsPopUp::openStorePage() {
  const std::string& id = GameSettings::Current().General.GooglePlayId;
  // Without a configured id no page opens and no event is logged.
  if (id.empty()) return;
  std::string url = k_StoreUrlPattern;
  // Swaps the three characters {0} for the id. The pattern must contain them: find would otherwise
  // return npos and replace would throw.
  url.replace(url.find("{0}"), 3, id);
  engine::Application::OpenURL(url);
  if (AnalyticsManagerBase* a = analytics()) a->LogEvent("OpenStoreURL", id, "None", 0, {});
}

void RateUsPopUp::Reflect(engine::Reflector& r) {
  r.Field("ButtonLater", ButtonLater);
  r.Field("ButtonNo", ButtonNo);
  r.Field("ButtonYes", ButtonYes);
  r.Field("CanvasRoot", CanvasRoot);
  r.Field("Schemas", Schemas);
  r.Field("SelectedSchema", SelectedSchema);
  r.Field("StarsOnByDefault", StarsOnByDefault);
  r.Field("PanelBg", PanelBg);
  r.Field("TitleBg", TitleBg);
  r.Field("TitleText", TitleText);
  r.Field("Stars", Stars);
  r.Field("StarsButtons", StarsButtons);
  r.Field("YesButtonBg", YesButtonBg);
  r.Field("YesButtonTextColor", YesButtonTextColor);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::RateUsPopUp);
