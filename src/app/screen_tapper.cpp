#include "app/screen_tapper.h"

#include <algorithm>
#include <thread>

#include "ads/ad_layer.h"
#include "core/game_manager.h"
#include "core/managers.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "ui/interaction_manager.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_screen_base.h"
#include "ui/menu_screens_refs.h"
#include "ui/rate_us_popup.h"
#include "ui/screens/screen_refs.h"

namespace app {

namespace {

using engine::canvas::Selectable;
using TovrinSDKSlim::GameManagerV1::eGameState;
using TovrinSDKSlim::MenuManagerV1::MenuManagerBase;

// A button of an open screen, found by its object name.
Selectable* onScreen(const char* i_Screen, const char* i_Button) {
  MenuManagerBase* menus = MenuManagerBase::Existing();
  if (!menus) return nullptr;
  auto* refs = menus->m_MenuScreensRefs.Get();
  auto* screen = refs ? refs->Find(i_Screen) : nullptr;
  if (!screen || !menus->IsScreenOpened(i_Screen)) return nullptr;
  return TovrinSDKSlim::UI::Screens::FindComponentByName<Selectable>(screen->transform(), i_Button);
}

// An ad on screen is closed as soon as it lets itself be, as a player waits for the cross.
Selectable* adClose(const TovrinSDKSlim::AdLayer* i_Layer) {
  if (!i_Layer || !i_Layer->IsShowing() || !i_Layer->IsCloseAvailable()) return nullptr;
  return i_Layer->m_CloseButton.Get();
}

Selectable* rateUsLater() {
  auto* managers = QB::Game::Managers::Managers::Existing();
  auto* interaction = managers ? managers->InteractionManager.Get() : nullptr;
  auto* popup = interaction ? interaction->RateUsPopup.Get() : nullptr;
  if (!popup || !popup->CanvasRoot || !popup->CanvasRoot->gameObject().activeInHierarchy()) return nullptr;
  return popup->ButtonLater.Get();
}

// The screen point at the middle of a canvas element.
engine::Vector2 centreOf(const engine::canvas::RectTransform& i_Rect) {
  engine::canvas::Canvas* canvas = i_Rect.gameObject().GetComponentInParent<engine::canvas::Canvas>();
  engine::render::Camera* camera = canvas ? canvas->eventCamera() : nullptr;
  return engine::canvas::ScreenRectOf(i_Rect, camera).center();
}

// Whether a finger at the element's centre would press it now.
bool tappable(Selectable& i_Button, engine::Vector2& o_At) {
  engine::GameObject& go = i_Button.gameObject();
  if (!go.activeInHierarchy() || !i_Button.enabled() || !i_Button.IsInteractable()) return false;
  if (engine::canvas::CanvasGroup::AlphaFor(go) < 0.99f) return false;  // still fading in
  auto* rect = go.GetComponent<engine::canvas::RectTransform>();
  if (!rect) return false;
  o_At = centreOf(*rect);
  auto hits = engine::canvas::EventSystem::current().RaycastAll(o_At);
  if (hits.empty()) return false;
  for (const engine::Transform* t = &hits.front().gameObject->transform(); t; t = t->parent())
    if (t == &go.transform()) return true;
  return false;  // covered, by the fade or a popup
}

}  // namespace

Selectable* ScreenTapper::target() const {
  // The layer lives as long as the scene; looked for again only once a second of game time while there is none,
  // since a search walks every object.
  if (!m_AdLayer && engine::Time::unscaledTime() >= m_AdLayerSearchAt) {
    m_AdLayer = engine::FindObjectOfType<TovrinSDKSlim::AdLayer>();
    m_AdLayerSearchAt = engine::Time::unscaledTime() + 1;
  }
  if (Selectable* close = adClose(m_AdLayer.Get())) return close;
  // A level in play is the bot's; a closing screen's buttons are left alone.
  if (auto* gm = QB::Game::Managers::GameManager::Instance(); gm && gm->GameState == eGameState::Playing)
    return nullptr;
  if (Selectable* later = rateUsLater()) return later;
  if (m_Claim) {
    if (Selectable* claim = onScreen("Screen_LevelCompleted", "Claim RV Button")) {
      if (claim->IsInteractable()) return claim;
      const auto now = std::chrono::steady_clock::now();
      if (m_ClaimSeen.Get() != claim) {
        m_ClaimSeen = claim;
        m_ClaimSeenAt = now;
      }
      if (std::chrono::duration<double>(now - m_ClaimSeenAt).count() < k_ClaimWaitSeconds) {
        // Headless frames would spin by the thousand while the kit loads: give the worker the processor.
        if (engine::Application::isBatchMode()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
      }
    }
  }
  for (auto [screen, button] :
       {std::pair{"Screen_LevelCompleted", "No Thanks Button"},
        std::pair{"Screen_LevelFailedwithRevive", "No Thanks Button"},
        std::pair{"Screen_LevelFailed", "Tap To Restart"}, std::pair{"Screen_Welcome", "Tap To Start"}})
    if (Selectable* found = onScreen(screen, button)) return found;
  return nullptr;
}

std::string ScreenTapper::Target() const {
  Selectable* s = target();
  return s ? s->gameObject().name() : std::string();
}

bool ScreenTapper::Act() {
  namespace Input = engine::canvas::Input;
  if (m_Down) {
    Input::InjectPointerUp(m_At);
    m_Down = false;
    m_Seen.Reset();
    return true;
  }
  Selectable* button = target();
  engine::Vector2 at;
  if (!button || !tappable(*button, at)) {
    m_Seen.Reset();
    return false;
  }
  double now = engine::Time::unscaledTime();
  if (m_Seen.Get() != button) {
    m_Seen = button;
    m_SeenAt = now;
  }
  if (now - m_SeenAt < m_Wait) return false;
  m_At = at;
  Input::InjectPointerDown(m_At);
  m_Down = true;
  return true;
}

}  // namespace app
