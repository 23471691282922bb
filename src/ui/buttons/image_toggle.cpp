/*
 * Switches the two images by activating or deactivating their game objects; a missing image is
 * skipped and the state still changes.
 */
#include "ui/buttons/image_toggle.h"

#include "platform/canvas/image.h"
#include "platform/engine/game_object.h"

namespace TovrinSDKSlim::UI {

void ImageToggle::Set(bool i_State) {
  m_State = i_State;
  if (engine::canvas::Image* on = OnImage.Get()) on->gameObject().SetActive(i_State);
  if (engine::canvas::Image* off = OffImage.Get()) off->gameObject().SetActive(!i_State);
}

// Reading m_State from data switches nothing by itself; Set does.
void ImageToggle::Reflect(engine::Reflector& r) {
  r.Field("m_State", m_State);
  r.Field("OnImage", OnImage);
  r.Field("OffImage", OffImage);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ImageToggle);
