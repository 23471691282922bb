#pragma once
// The button every screen uses: a standard button with press, release and drag handlers that a screen installs each
// time it shows the button (Setup) and that hiding the button drops again (ResetState), so the handlers of an
// earlier showing never fire. A non-interactable button also tints its images and texts with the disabled colour.
#include <functional>
#include <vector>

#include "platform/canvas/button.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim::UI {

enum class eButtonState { Normal = 0, Disabled = 1 };

class ExtendedButton : public engine::canvas::Button,
                       public engine::canvas::IBeginDragHandler,
                       public engine::canvas::IDragHandler,
                       public engine::canvas::IEndDragHandler {
 public:
  using PointerAction = std::function<void(engine::canvas::PointerEventData&)>;
  using Action = std::function<void()>;

  // Raised on every press and release, whether set up or not.
  engine::Event<> onDown;
  engine::Event<> onUp;
  PointerAction OnDownEvent;
  PointerAction OnUpEvent;
  PointerAction OnBeginDragEvent;
  PointerAction OnDragEvent;
  PointerAction OnEndDragEvent;

  // Ignored while already set up, so a second call keeps the first handlers.
  void Setup(Action i_OnClick = {}, PointerAction i_OnDownEvent = {}, PointerAction i_OnUpEvent = {},
             PointerAction i_OnBeginDragEvent = {}, PointerAction i_OnDragEvent = {},
             PointerAction i_OnEndDragEvent = {});
  bool IsSetup() const { return m_IsSetup; }

  void OnBeginDrag(engine::canvas::PointerEventData& eventData) override;
  void OnDrag(engine::canvas::PointerEventData& eventData) override;
  void OnEndDrag(engine::canvas::PointerEventData& eventData) override;
  virtual void ResetState();
  // Hides the standard flag's setter: the look follows the flag.
  virtual void SetInteractable(bool i_Value);
  virtual void SetGraphicsVisibility(bool i_Value);
  virtual void SetAssetsState(eButtonState i_State);

  void OnPointerDown(engine::canvas::PointerEventData& eventData) override;
  // A click that does something sounds the interface click.
  void OnPointerClick(engine::canvas::PointerEventData& eventData) override;
  void OnPointerUp(engine::canvas::PointerEventData& eventData) override;

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void storeHandlers(PointerAction i_OnDownEvent, PointerAction i_OnUpEvent, PointerAction i_OnBeginDragEvent,
                     PointerAction i_OnDragEvent, PointerAction i_OnEndDragEvent);
  // A screen wakes before its buttons and sets them up from its enable hook: every operation finds the group and
  // the authored colours first, or a first showing would skip the hide and the disabled tint.
  void ensureCaptured();

  bool m_IsSetup = false;
  engine::Ref<engine::canvas::CanvasGroup> m_CanvasGroup;
  engine::Ref<engine::canvas::Image> m_OriginalImage;
  std::vector<engine::Ref<engine::canvas::Image>> m_Images;
  std::vector<engine::Color> m_ImagesOriginalColors;
  std::vector<engine::Ref<engine::canvas::Text>> m_Texts;
  std::vector<engine::Color> m_TextsOriginalColors;
  // Outlined texts: their outline is tinted too.
  std::vector<engine::Ref<engine::canvas::Text>> m_RichTexts;
  std::vector<engine::Color> m_RichTextsOriginalColors;
  std::vector<engine::Color> m_RichTextsOutlineOriginalColors;

 private:
  void captureGraphics();
  bool m_Captured = false;
};

}  // namespace TovrinSDKSlim::UI
