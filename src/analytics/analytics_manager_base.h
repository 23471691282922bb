#pragma once
// Analytics: the level hooks the game manager calls and the services' ready notification. The level's load and
// completion also offer the rate-us popup (it keeps its own rules on which level and moment); the rest waits for
// the event catalogue and the measurement clients.
#include <string>

#include "core/singleton.h"
#include "platform/engine/event.h"

namespace QB::Game::Managers {
class AnalyticsManager;
}

namespace TovrinSDKSlim {

class AnalyticsManagerBase : public Singleton<QB::Game::Managers::AnalyticsManager> {
 public:
  // Raised when the Firebase suite reports ready; remote settings start their fetch on it.
  inline static engine::Event<> OnFirebaseInitializedEvent;

  virtual void LevelLoaded();
  virtual void LevelStarted() {}
  virtual void LevelCompleted();
  virtual void LevelFailed() {}
  virtual void LevelContinued() {}

  // The player's answer to the rate-us popup ("Later", "No", "Yes"; with the stars for "Yes"), and a plain event with
  // a label and a value text. Sent nowhere until the measurement clients exist.
  virtual void LogRateUsEvent(const std::string& i_RateUsResult) {}
  virtual void LogRateUsEvent(const std::string& i_RateUsResult, int i_NumberOfStars) {}
  virtual void LogEvent(const std::string& i_Name, const std::string& i_Label, const std::string& i_Value) {}
};

}  // namespace TovrinSDKSlim
