#include "ui/buttons/vibration_button.h"

#include "core/storage_manager.h"
#include "platform/engine/game_object.h"
#include "ui/buttons/extended_button.h"
#include "ui/buttons/image_toggle.h"

namespace TovrinSDKSlim::UI {

using QB::Game::Managers::StorageManager;

void VibrationButton::OnEnable() {
  if (!m_VibrationButton) m_VibrationButton = GetComponentInChildren<ExtendedButton>(true);
  if (!m_VibrationImageToggle) m_VibrationImageToggle = GetComponentInChildren<ImageToggle>(true);
  if (ExtendedButton* button = m_VibrationButton.Get()) button->onClick().Add(this, &VibrationButton::onClick);
  if (ImageToggle* toggle = m_VibrationImageToggle.Get()) toggle->Set(StorageManager::Instance()->IsVibrationOn());
}

void VibrationButton::OnDisable() {
  if (ExtendedButton* button = m_VibrationButton.Get()) button->onClick().Clear();
}

void VibrationButton::onClick() {
  StorageManager* storage = StorageManager::Instance();
  storage->SetIsVibrationOn(!storage->IsVibrationOn());
  if (ImageToggle* toggle = m_VibrationImageToggle.Get()) toggle->Set(storage->IsVibrationOn());
}

void VibrationButton::Reflect(engine::Reflector& r) {
  r.Field("m_VibrationButton", m_VibrationButton);
  r.Field("m_VibrationImageToggle", m_VibrationImageToggle);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::VibrationButton);
