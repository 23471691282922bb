/*
 * Keeps an on/off state and shows it by a knob's position and its images. A tap and an owner's Set
 * both go through SetState, which moves the knob, switches the images, stores the state and raises
 * OnToggle, in that order. Taps slide the knob; Set and each enabling snap it.
 */
#include "ui/buttons/toggle_button.h"

#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "ui/buttons/image_toggle.h"

namespace TovrinSDKSlim::UI {

namespace {
constexpr float k_KnobTime = 0.25f;

// Depth first: a match under the first child wins over a second child of that name, and the root
// itself is not tested. Null when nothing matches.
engine::Transform* findDescendant(engine::Transform& root, std::string_view name) {
  for (int i = 0; i < root.childCount(); ++i) {
    engine::Transform* child = root.GetChild(i);
    if (child->gameObject().name() == name) return child;
    if (engine::Transform* found = findDescendant(*child, name)) return found;
  }
  return nullptr;
}
}  // namespace

// References filled by data are kept; the title and the two positions are otherwise found by exact
// object name, so renaming those objects leaves them unset.
void ToggleButton::Awake() {
  if (!m_Button) m_Button = GetComponentInChildren<engine::canvas::Button>(true);
  if (!m_ToggleImage) m_ToggleImage = GetComponentInChildren<ImageToggle>(true);
  if (!m_Title)
    if (engine::Transform* t = findDescendant(transform(), "Title"))
      m_Title = t->gameObject().GetComponent<engine::canvas::Text>();
  if (!m_OffPosition) m_OffPosition = findDescendant(transform(), "offPosition");
  if (!m_OnPosition) m_OnPosition = findDescendant(transform(), "onPosition");
}

void ToggleButton::OnEnable() {
  if (engine::canvas::Button* button = m_Button.Get())
    m_Subscriptions.Add(button->onClick(), this, &ToggleButton::OnButtonDown);
  // Snaps the knob to the stored state, and raises OnToggle even though the state has not changed.
  SetState(m_isOn, false);
}

void ToggleButton::OnDisable() {
  m_Subscriptions.Clear();
}

void ToggleButton::SetState(bool i_On, bool i_Animate) {
  // A slide still running would go on pulling the knob away from its new end.
  m_KnobTween.Kill();
  engine::Transform* node = (i_On ? m_OnPosition : m_OffPosition).Get();
  ImageToggle* knob = m_ToggleImage.Get();
  if (knob && node) {
    engine::Transform& t = knob->transform();
    // Taken as the knob's own local position, so node and knob need the same parent space. With
    // the knob at local x -40 and anchored x 10, a node at 40 gives an end of 10 + (40 + 40) = 90.
    const engine::Vector3 target = node->localPosition();
    if (engine::canvas::RectTransform* rect = knob->GetComponent<engine::canvas::RectTransform>()) {
      // The layout owns a laid-out knob's x and y: move it by its anchored position, which shifts it one for one.
      const engine::Vector2 end =
          rect->anchoredPosition() + engine::Vector2{target.x - t.localPosition().x, target.y - t.localPosition().y};
      if (i_Animate) {
        engine::Ref<engine::canvas::RectTransform> ref = rect;
        m_KnobTween = engine::tween::To([ref] { return ref ? ref->anchoredPosition() : engine::Vector2{}; },
                                        [ref](engine::Vector2 v) {
                                          if (ref) ref->SetAnchoredPosition(v);
                                        },
                                        end, k_KnobTime);
      } else {
        rect->SetAnchoredPosition(end);
      }
    } else if (i_Animate) {
      m_KnobTween = engine::tween::DOLocalMove(t, target, k_KnobTime);
    } else {
      t.SetLocalPosition(target);
    }
    if (m_KnobTween) m_KnobTween.SetEase(engine::tween::Ease::OutCirc).SetTarget(this);
  }
  if (knob) knob->Set(i_On);
  m_isOn = i_On;
  OnToggle.Raise(i_On);
}

void ToggleButton::OnButtonDown() {
  m_KnobTween.Kill();
  SetState(!m_isOn, true);
}

void ToggleButton::Set(const std::string& i_Title, bool i_State, ToggleCallback i_Callback) {
  if (engine::canvas::Text* title = m_Title.Get()) title->SetText(i_Title);
  SetState(i_State, false);
  // Drops every earlier subscriber. SetState has already raised OnToggle, so the new callback
  // first hears the next raise, not the state given here.
  OnToggle.Clear();
  if (i_Callback) OnToggle.AddCallback(std::move(i_Callback));
}

void ToggleButton::Reflect(engine::Reflector& r) {
  r.Field("m_Button", m_Button);
  r.Field("m_Title", m_Title);
  r.Field("m_ToggleImage", m_ToggleImage);
  r.Field("m_OffPosition", m_OffPosition);
  r.Field("m_OnPosition", m_OnPosition);
  r.Field("m_isOn", m_isOn);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ToggleButton);
