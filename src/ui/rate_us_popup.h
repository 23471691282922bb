#pragma once
// The rate-us popup: five stars and later / no / yes. Offered at most once on each listed level (the levels already
// offered are stored as "_6_15_"-style markers, so 5 never matches 15), never again after a yes or a no, and only
// when the remote switch allows it. Five stars and yes open the game's store page.
#include <string>
#include <vector>

#include "core/game_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Button;
class Canvas;
class Image;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim {

// One look of the popup; only the star sprites are read while the game runs.
struct RateUsPopupSchema {
  std::string PanelBg, TitleBg;
  engine::Color TitleTextColor = engine::Color::white();
  std::string StarOn = "star", StarOff = "star.off";
  std::string YesButtonBg;
  engine::Color YesButtonTextColor = engine::Color::white();
  void Reflect(engine::Reflector& r);
};

class RateUsPopUp : public engine::Component {
 public:
  static constexpr const char* k_BlackListKey = "RateUsLevelsBlackList";
  static constexpr const char* k_IsAllowedToShowKey = "IsAllowedToShow";
  static constexpr const char* k_StoreUrlPattern = "market://details?id={0}";

  engine::Ref<engine::canvas::Button> ButtonLater, ButtonNo, ButtonYes;
  engine::Ref<engine::canvas::Canvas> CanvasRoot;
  std::vector<RateUsPopupSchema> Schemas;
  RateUsPopupSchema SelectedSchema;
  bool StarsOnByDefault = true;
  engine::Ref<engine::canvas::Image> PanelBg, TitleBg;
  engine::Ref<engine::canvas::Text> TitleText;
  std::vector<engine::Ref<engine::canvas::Image>> Stars;
  std::vector<engine::Ref<engine::canvas::Button>> StarsButtons;
  engine::Ref<engine::canvas::Image> YesButtonBg;
  engine::Ref<engine::canvas::Text> YesButtonTextColor;
  std::string Message = "This field is missing a reference.";

  bool TryShowRateUsOnSpecificLevel(int i_LevelId, ePopupMode i_PopupMode);
  void ShowRateUs();
  void CloseRateUs();
  bool IsFiveStars() const;
  int NumberOfStars() const;
  bool IsShownRateUs() const { return m_IsShownRateUs; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void laterCallback();
  void noCallback();
  void yesCallback();
  void starCallback(engine::canvas::Button* i_Star);
  void openStorePage();

  bool m_IsShownRateUs = false;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim
