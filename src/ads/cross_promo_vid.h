#pragma once
// The cross-promotion window: a clip of another of our games and a button to its store page, shown between levels.
// From the second launch on it appears at every level load until the player closes it; after a close it returns
// after ShowGameWonCountdown completed levels or ShowGameOverCountdown final failures, whichever come first. During
// the first launch only those counters bring it up, unless ShowOnFirstLaunch. The counters live for the run only.
//
// It sits on the window's own object and listens to the level events for its whole life, hidden or not, so it must
// start active in the scene: the first frame decides whether the first launch hides it.
#include <random>
#include <string>
#include <vector>

#include "ads/ad_configuration.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::video {
class VideoPlayer;
}

namespace engine::canvas {
class Button;
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim {

namespace Utils {
inline constexpr const char* k_CrossPromoStorePattern = "market://details?id={0}";
// Opens the store page of i_GooglePlayId and reports it; nothing for an empty identifier. The App Store
// identifier is taken for the day the game ships there.
void OpenCrossPromoUrlStore(const std::string& i_GooglePlayId, const std::string& i_AppStoreId);
}  // namespace Utils

class CrossPromoVid : public engine::Component {
 public:
  static constexpr float k_SlideSeconds = 0.25f;

  engine::Ref<engine::canvas::Button> m_PlayBtn, m_CloseBtn;
  engine::Ref<engine::canvas::RectTransform> m_Parent;
  engine::Ref<engine::canvas::Text> m_Promotext;
  // Its object also carries a button, which opens the store page too.
  engine::Ref<engine::video::VideoPlayer> m_VideoPlayer;
  std::vector<std::string> m_PromoTexts;
  std::vector<engine::Ref<AdConfiguration>> m_AdConfigs;
  int m_GameOverCounter = 0;
  int m_GameWonCounter = 0;
  engine::Ref<AdConfiguration> m_CurrentAd;
  bool m_StartCounters = false;
  int ShowGameOverCountdown = 3;
  int ShowGameWonCountdown = 3;
  bool ShowOnFirstLaunch = false;

  // The slide's tween identifier: the panel's own, so two windows never stop each other's slide.
  int SlideId() const;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void onPlay();
  void onLevelCompleted() { ++m_GameWonCounter; }
  void onLevelFailed() { ++m_GameOverCounter; }
  void onLevelStarted();
  void onLevelLoaded();
  void show();
  void closeWindow();

  bool m_HasGameManager = false;
  engine::Subscriptions m_LevelListeners;   // attached from wake to destruction
  engine::Subscriptions m_ButtonListeners;  // while the window shows
  // The choice of promoted game has its own generator, so it never shifts the seeded gameplay draws.
  std::minstd_rand m_Pick{std::random_device{}()};
};

}  // namespace TovrinSDKSlim
