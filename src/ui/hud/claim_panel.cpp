/*
 * Gives a panel's text its value and hands coin payouts to the HUD manager, supplying the panel's
 * own start and end points for the flight.
 */
#include "ui/hud/claim_panel.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/hud/hud_manager.h"

namespace TovrinSDKSlim::UI {

void ClaimPanel::SetFormatText(FormatArg i_Value) {
  if (FormattedText* text = m_Text.Get()) text->SetFormatText(std::move(i_Value));
}

void ClaimPanel::StartClaimAnimation(int i_CoinAmount, std::function<void()> i_Action) {
  // Needs a HUD manager instance to exist by now. A position not set in the data is passed on as
  // null.
  HUDManager::Instance()->AnimateCoins(i_CoinAmount, m_SpawnPosition.Get(), m_Target.Get(), std::move(i_Action),
                                       nullptr);
}

void ClaimPanel::Reflect(engine::Reflector& r) {
  r.Field("m_SpawnPosition", m_SpawnPosition);
  r.Field("m_Target", m_Target);
  r.Field("m_Text", m_Text);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::ClaimPanel);
