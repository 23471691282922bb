/*
 * Keeps a switch image in step with the stored vibration flag. Enabling looks up whichever parts
 * the data left out, subscribes to the button and draws the stored value; a tap then flips the
 * flag and draws it again. The component holds no copy of the flag, so the storage manager stays
 * the only source for what is shown.
 */
#include "ui/buttons/vibration_button.h"

#include "core/storage_manager_base.h"
#include "platform/engine/game_object.h"
#include "ui/buttons/extended_button.h"
#include "ui/buttons/image_toggle.h"

namespace TovrinSDKSlim::UI {

namespace {
StorageManagerBase* storage() {
  return StorageManagerBase::InstanceAs<StorageManagerBase>();
}
}  // namespace

void VibrationButton::OnEnable() {
  if (!m_VibrationButton) m_VibrationButton = GetComponentInChildren<ExtendedButton>(true);
  if (!m_VibrationImageToggle) m_VibrationImageToggle = GetComponentInChildren<ImageToggle>(true);
  if (ExtendedButton* button = m_VibrationButton.Get())
    m_Subscriptions.Add(button->onClick(), this, &VibrationButton::onClick);
  if (ImageToggle* toggle = m_VibrationImageToggle.Get()) toggle->Set(storage()->IsVibrationOn());
}

void VibrationButton::OnDisable() {
  m_Subscriptions.Clear();
}

void VibrationButton::onClick() {
  StorageManagerBase* s = storage();
  s->SetIsVibrationOn(!s->IsVibrationOn());
  // Reads the flag back after writing it, so the image shows what the storage now holds.
  if (ImageToggle* toggle = m_VibrationImageToggle.Get()) toggle->Set(s->IsVibrationOn());
}

void VibrationButton::Reflect(engine::Reflector& r) {
  r.Field("m_VibrationButton", m_VibrationButton);
  r.Field("m_VibrationImageToggle", m_VibrationImageToggle);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::VibrationButton);
