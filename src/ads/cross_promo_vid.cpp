/*
 * Drives a promotion window from level events and picks a random advertised game whenever the
 * window is enabled. Level ends just raise counters; the choice to show is made when a level
 * loads, and a level start hides the window. Closing sets m_StartCounters, which makes later loads
 * wait for a counter to reach its threshold, while show() clears that flag and both counters. A
 * play click leads from the picked configuration to the store address and an analytics event.
 */
#include "ads/cross_promo_vid.h"

#include "analytics/analytics_manager_base.h"
#include "core/game_manager_base.h"
#include "core/storage_manager_base.h"
#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tween.h"
#include "platform/video/video_player.h"

namespace TovrinSDKSlim {

namespace {
// Gives 0 when no storage manager exists, which callers must tell apart from 1, the first launch.
int launchCount() {
  StorageManagerBase* storage = StorageManagerBase::ExistingAs<StorageManagerBase>();
  return storage ? storage->GameLaunchCount() : 0;
}
}  // namespace

void Utils::OpenCrossPromoUrlStore(const std::string& i_GooglePlayId, const std::string&) {
  if (i_GooglePlayId.empty()) return;
  std::string url = k_CrossPromoStorePattern;
  url.replace(url.find("{0}"), 3, i_GooglePlayId);
  engine::Application::OpenURL(url);
  if (auto* analytics = AnalyticsManagerBase::ExistingAs<AnalyticsManagerBase>())
    analytics->LogEvent("OpenCrossPromoUrlStore", i_GooglePlayId, "None", 0, {});
}

int CrossPromoVid::SlideId() const {
  const engine::canvas::RectTransform* panel = m_Parent.Get();
  return panel ? int(panel->GetInstanceID()) : 0;
}

void CrossPromoVid::Awake() {
  m_HasGameManager = GameManagerV1::GameManagerBase::ExistingAs<GameManagerV1::GameManagerBase>() != nullptr;
  // Level events are subscribed to nowhere else, so without a game manager at this moment only
  // Start still decides whether the window shows.
  if (!m_HasGameManager) return;
  using GM = GameManagerV1::GameManagerBase;
  m_LevelListeners.Add(GM::OnLevelStarted, this, &CrossPromoVid::onLevelStarted);
  m_LevelListeners.Add(GM::OnLevelLoaded, this, &CrossPromoVid::onLevelLoaded);
  m_LevelListeners.Add(GM::OnLevelFailedNoContinue, this, &CrossPromoVid::onLevelFailed);
  m_LevelListeners.Add(GM::OnLevelCompleted, this, &CrossPromoVid::onLevelCompleted);
}

void CrossPromoVid::OnDestroy() {
  m_LevelListeners.Clear();
}

// The buttons are the window's own, hidden with it, so their handlers need only live while it shows.
void CrossPromoVid::OnDisable() {
  m_ButtonListeners.Clear();
}

void CrossPromoVid::Start() {
  if (ShowOnFirstLaunch) {
    gameObject().SetActive(true);
    return;
  }
  // A count of 0 matches neither branch and leaves the object's active state as it was.
  const int launches = launchCount();
  if (launches == 1)
    gameObject().SetActive(false);
  else if (launches >= 2)
    gameObject().SetActive(true);
}

// The emptiness checks guard the draws: the distribution's upper bound is inclusive, and size() -
// 1 on an empty list would wrap to a huge index. With no configurations m_CurrentAd keeps its
// value.
void CrossPromoVid::OnEnable() {
  if (!m_AdConfigs.empty())
    m_CurrentAd = m_AdConfigs[std::uniform_int_distribution<size_t>(0, m_AdConfigs.size() - 1)(m_Pick)];
  if (engine::canvas::Text* text = m_Promotext.Get(); text && !m_PromoTexts.empty())
    text->SetText(m_PromoTexts[std::uniform_int_distribution<size_t>(0, m_PromoTexts.size() - 1)(m_Pick)]);
  engine::video::VideoPlayer* player = m_VideoPlayer.Get();
  if (AdConfiguration* ad = m_CurrentAd.Get(); ad && player && !ad->VideoClip.empty()) {
    player->SetUrl(engine::Assets::Resolve(ad->VideoClip).string());
    player->SetLooping(true);
    player->Play();  // starts once the clip is prepared; a new address stops the one before
  }
  // Every showing takes the play buttons over again, whatever else was listening to them.
  m_ButtonListeners.Clear();
  if (engine::canvas::Button* close = m_CloseBtn.Get())
    m_ButtonListeners.Add(close->onClick(), this, &CrossPromoVid::closeWindow);
  auto takeOver = [this](engine::canvas::Button* button) {
    if (!button) return;
    // Drops all listeners on the button, not just this window's, so a click leads to onPlay alone.
    button->onClick().Clear();
    m_ButtonListeners.Add(button->onClick(), this, &CrossPromoVid::onPlay);
  };
  takeOver(m_PlayBtn.Get());
  if (player) takeOver(player->GetComponent<engine::canvas::Button>());
}

void CrossPromoVid::onPlay() {
  if (AdConfiguration* ad = m_CurrentAd.Get()) Utils::OpenCrossPromoUrlStore(ad->AndroidAppID, ad->IOSAppID);
}

// Hides without touching the counters or m_StartCounters, so unlike closeWindow it does not
// postpone the next showing.
void CrossPromoVid::onLevelStarted() {
  gameObject().SetActive(false);
}

void CrossPromoVid::onLevelLoaded() {
  // With a threshold of 3, two failures after a close leave 2 >= 3 false and the window hidden; a
  // third makes it show at the next load. Wins and failures are compared separately, so two of
  // each are not enough.
  if ((!m_StartCounters && launchCount() != 1) || m_GameOverCounter >= ShowGameOverCountdown ||
      m_GameWonCounter >= ShowGameWonCountdown)
    show();
}

void CrossPromoVid::show() {
  m_GameOverCounter = 0;
  m_GameWonCounter = 0;
  m_StartCounters = false;
  gameObject().SetActive(true);
  engine::canvas::RectTransform* panel = m_Parent.Get();
  // A running slide has the panel part of the way, and reading that position as the end would
  // leave it resting in the wrong place.
  if (!panel || engine::tween::IsTweening(SlideId())) return;
  const engine::Vector2 end = panel->anchoredPosition();
  // The slide starts at the mirrored x: a panel laid out at x = 300 jumps to -300 and moves back
  // to 300, with y unchanged.
  panel->SetAnchoredPosition({-end.x, end.y});
  engine::Ref<engine::canvas::RectTransform> ref(panel);
  engine::tween::To([ref] { return ref ? ref->anchoredPosition().x : 0.f; },
                    [ref](float x) {
                      // The tween may outlast the panel, hence the check on the reference. Reading
                      // y afresh leaves vertical moves made during the slide intact.
                      if (ref) ref->SetAnchoredPosition({x, ref->anchoredPosition().y});
                    },
                    end.x, k_SlideSeconds)
      .SetUpdate(true)
      .SetId(SlideId())
      .SetTarget(panel);
}

void CrossPromoVid::closeWindow() {
  m_GameOverCounter = 0;
  m_GameWonCounter = 0;
  m_StartCounters = true;
  gameObject().SetActive(false);
}

// The counters and m_StartCounters can be given starting values through the data. m_CurrentAd is
// left out because OnEnable draws it.
void CrossPromoVid::Reflect(engine::Reflector& r) {
  r.Field("m_PlayBtn", m_PlayBtn);
  r.Field("m_CloseBtn", m_CloseBtn);
  r.Field("m_Parent", m_Parent);
  r.Field("m_Promotext", m_Promotext);
  r.Field("m_VideoPlayer", m_VideoPlayer);
  r.Field("m_PromoTexts", m_PromoTexts);
  ReflectAdConfigs(r, "m_AdConfigs", m_AdConfigs);
  r.Field("m_GameOverCounter", m_GameOverCounter);
  r.Field("m_GameWonCounter", m_GameWonCounter);
  r.Field("m_StartCounters", m_StartCounters);
  r.Field("ShowGameOverCountdown", ShowGameOverCountdown);
  r.Field("ShowGameWonCountdown", ShowGameWonCountdown);
  r.Field("ShowOnFirstLaunch", ShowOnFirstLaunch);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::CrossPromoVid);
