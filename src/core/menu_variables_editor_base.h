#pragma once
// Screen tuning of the configuration (GameConfig.Menus) that the SDK's screens read.
#include <string>

#include "platform/engine/reflect.h"
#include "platform/tween/tween.h"

namespace TovrinSDKSlim {

class MenuVariablesEditorBase {
 public:
  // The privacy-consent screen.
  struct GDPRData {
    struct TextData {
      std::string TitleText = "We've updated our Terms";
      std::string TermsOfServiceLinkText = "Terms of Service";
      std::string PrivacyPolicyLinkText = "Privacy Policy";
      std::string AgreeConditionText = "By tapping \"Accept\" you aggree to them";
      std::string AcceptButtonText = "Accept";
      void Reflect(engine::Reflector& r) {
        r.Field("TitleText", TitleText);
        r.Field("TermsOfServiceLinkText", TermsOfServiceLinkText);
        r.Field("PrivacyPolicyLinkText", PrivacyPolicyLinkText);
        r.Field("AgreeConditionText", AgreeConditionText);
        r.Field("AcceptButtonText", AcceptButtonText);
      }
    };
    bool IsGDPRRequired = false;
    std::string PrivacyPolicyURL;
    std::string TermsOfServiceURL;
    TextData Text;
    void Reflect(engine::Reflector& r) {
      r.Field("IsGDPRRequired", IsGDPRRequired);
      r.Field("PrivacyPolicyURL", PrivacyPolicyURL);
      r.Field("TermsOfServiceURL", TermsOfServiceURL);
      r.Field("Text", Text);
    }
  };

  virtual ~MenuVariablesEditorBase() = default;

  bool UseScreenSettings = false;  // the welcome screen shows the settings button, else the vibration button
  // After a declined revive: show the failed screen (true) or reset at once (false).
  bool OpenLevelFailedScreenAfterReviveScreen = false;
  float TimeToShowNoThanks = 2;    // seconds before the revive screen's decline button shows
  float ShowNoThanksDuration = 1;  // seconds of its appearance
  engine::tween::Ease ShowNoThanksEase = engine::tween::Ease::InOutQuad;
  float TimeToAllowRevive = 10;  // seconds the revive offer stays open
  GDPRData GDPR;

  virtual void Reflect(engine::Reflector& r) {
    r.Field("UseScreenSettings", UseScreenSettings);
    r.Field("OpenLevelFailedScreenAfterReviveScreen", OpenLevelFailedScreenAfterReviveScreen);
    r.Field("TimeToShowNoThanks", TimeToShowNoThanks);
    r.Field("ShowNoThanksDuration", ShowNoThanksDuration);
    r.Field("ShowNoThanksEase", ShowNoThanksEase);
    r.Field("TimeToAllowRevive", TimeToAllowRevive);
    r.Field("GDPR", GDPR);
  }
};

}  // namespace TovrinSDKSlim
