#include "app/ui_dump.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/type_registry.h"
#include "ui/canvas_fade.h"
#include "ui/menu_manager_base.h"
#include "ui/menu_screen_base.h"

namespace app {

namespace {

using nlohmann::ordered_json;

// The screen rectangle of a canvas element: x, y of its top-left corner, width, height.
ordered_json screenRect(const engine::canvas::RectTransform& rt, engine::render::Camera* camera) {
  engine::canvas::Rect s = engine::canvas::ScreenRectOf(rt, camera);
  float top = float(engine::canvas::Screen::height()) - (s.y + s.height);
  auto r = [](float v) { return std::round(v * 10.f) / 10.f; };
  return ordered_json::array({r(s.x), r(top), r(s.width), r(s.height)});
}

// The class name of the screen an element belongs to, or "" outside every screen.
std::string screenOf(const engine::GameObject& go) {
  for (const engine::Transform* t = &go.transform(); t; t = t->parent())
    if (auto* screen = t->gameObject().GetComponent<TovrinSDKSlim::MenuManagerV1::MenuScreenBase>()) {
      const engine::TypeEntry* e = engine::TypeRegistry::Find(std::type_index(typeid(*screen)));
      return e ? e->shortName : std::string();
    }
  return "";
}

// The object's path below its screen (or its canvas), e.g. "SettingsButton/Button".
std::string pathOf(const engine::GameObject& go) {
  std::string path = go.name();
  for (const engine::Transform* t = go.transform().parent(); t; t = t->parent()) {
    const engine::GameObject& o = t->gameObject();
    if (o.GetComponent<TovrinSDKSlim::MenuManagerV1::MenuScreenBase>() || o.GetComponent<engine::canvas::Canvas>())
      break;
    path = o.name() + "/" + path;
  }
  return path;
}

// The text shown on a button: the one on its "Label" child, else its first visible text below it.
std::string labelOf(const engine::GameObject& go) {
  std::string first;
  for (auto* text : go.GetComponentsInChildren<engine::canvas::Text>(false)) {
    if (!text->enabled()) continue;
    if (text->gameObject().name() == "Label") return text->text();
    if (first.empty()) first = text->text();
  }
  return first;
}

}  // namespace

ordered_json DumpInterface() {
  ordered_json j;
  j["time"] = engine::Time::time();
  j["screen"] = {engine::canvas::Screen::width(), engine::canvas::Screen::height()};
  ordered_json screens = ordered_json::array();
  if (!TovrinSDKSlim::MenuManagerV1::MenuManagerBase::IsInstanceNull())
    for (const std::string& s : TovrinSDKSlim::MenuManagerV1::MenuManagerBase::Instance()->OpenedScreens)
      screens.push_back(s);
  j["screens"] = screens;
  ordered_json texts = ordered_json::array(), buttons = ordered_json::array();
  if (engine::Runtime::Current().FindService<engine::canvas::EventSystem>()) {
    for (const engine::canvas::RaycastResult& item : engine::canvas::EventSystem::current().GraphicsInDrawOrder()) {
      engine::render::Camera* camera = item.canvas ? item.canvas->eventCamera() : nullptr;
      engine::canvas::RectTransform* rt = item.graphic->rectTransform();
      if (!rt) continue;
      // A button may be an invisible touch area ("Tap To Start" covers the screen); a text must be seen.
      bool seen = item.graphic->color().a * item.alpha > 0.001f && rt->rect().width > 0.5f && rt->rect().height > 0.5f;
      if (auto* text = dynamic_cast<engine::canvas::Text*>(item.graphic); seen && text && !text->text().empty())
        texts.push_back(
            {{"text", text->text()}, {"rect", screenRect(*rt, camera)}, {"screen", screenOf(*item.gameObject)}});
      if (auto* button = item.gameObject->GetComponent<engine::canvas::Button>();
          button && button->enabled() && button->targetGraphic() == item.graphic)
        buttons.push_back({{"name", item.gameObject->name()},
                           {"path", pathOf(*item.gameObject)},
                           {"label", labelOf(*item.gameObject)},
                           {"interactable", button->IsInteractable()},
                           {"alpha", std::round(item.alpha * 100) / 100},
                           {"rect", screenRect(*rt, camera)},
                           {"screen", screenOf(*item.gameObject)}});
    }
  }
  // The reset fade's cover, 0 (clear) to 1: a frame under the cover shows nothing of the screens listed.
  float fade = 0;
  if (auto* overlay = engine::FindObjectOfType<TovrinSDKSlim::UI::CanvasFade>())
    if (engine::canvas::Image* image = overlay->FadeImage(); image && image->enabled()) fade = image->color().a;
  j["fade"] = std::round(fade * 100) / 100;
  j["texts"] = texts;
  j["buttons"] = buttons;
  return j;
}

}  // namespace app
