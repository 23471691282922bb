#pragma once
// Plays the screens as a player does: taps the button the open screen waits for, at its centre, once a finger would
// reach it (interactable, fully shown, topmost under the point) and has been on screen for a moment. The rate-us
// popup gets "Later"; the completed screen "No Thanks", or the claim button when asked to claim (waiting up to
// k_ClaimWaitSeconds of real time for its video to load, as the ad kit loads on real time); an ad on screen its
// close button once it shows; the revive offer "No Thanks"; the failed screen "Tap To Restart"; the welcome screen
// "Tap To Start".
#include <chrono>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class Selectable;
}
namespace TovrinSDKSlim {
class AdLayer;
}

namespace app {

class ScreenTapper {
 public:
  static constexpr double k_ClaimWaitSeconds = 15;

  // i_Wait: real seconds a button is shown before it is tapped, so a watcher sees each screen.
  ScreenTapper(bool i_Claim, double i_Wait) : m_Claim(i_Claim), m_Wait(i_Wait) {}
  // Called once per frame before the runtime runs it; injects this frame's pointer events. True while a tap is
  // under way (the finger is down), so nothing else uses the pointer this frame.
  bool Act();
  // The name of the button it would tap now, or "" (for tests and logs).
  std::string Target() const;

 private:
  engine::canvas::Selectable* target() const;

  bool m_Claim;
  double m_Wait;
  bool m_Down = false;
  engine::Vector2 m_At;
  engine::Ref<engine::canvas::Selectable> m_Seen;  // the target, and since when it could be tapped
  double m_SeenAt = 0;
  // The claim button waited for, and since when (real time).
  mutable engine::Ref<engine::canvas::Selectable> m_ClaimSeen;
  mutable std::chrono::steady_clock::time_point m_ClaimSeenAt;
  mutable engine::Ref<TovrinSDKSlim::AdLayer> m_AdLayer;
  mutable double m_AdLayerSearchAt = 0;
};

}  // namespace app
