#pragma once
// Keeps a screen clear of the bottom banner: while one is shown, the bottom edge of this object's rectangle sits the
// banner's height higher (in its canvas's units), so what the screen lays out inside stays above the banner; the
// edge goes back when the banner is hidden or the screen is closed. The rectangle's other edges are left alone.
#include "platform/engine/component.h"

namespace TovrinSDKSlim {

class BannerRoom : public engine::Component {
 public:
  // Canvas units the bottom edge is raised by now.
  float Raised() const { return m_Raised; }

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  float wanted() const;
  // Moves the bottom edge to i_Raised above where it was laid out; the top edge stays.
  void raiseTo(float i_Raised);

  float m_Raised = 0;
};

}  // namespace TovrinSDKSlim
