/*
 * Shows a coin amount and pops the coin icon. CoinGroup finds its text, icon and scaler on waking
 * and offers SetCoins and Pop to its callers; CoinUpdater adds a subscription that feeds SetCoins
 * from the stored total while it is enabled.
 */
#include "ui/hud/coin_group.h"

#include <string>
#include <string_view>

#include "core/storage_manager_base.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/hud/animator_base.h"

namespace TovrinSDKSlim::UI {

namespace {

StorageManagerBase* storage() {
  return StorageManagerBase::InstanceAs<StorageManagerBase>();
}

// Depth-first search: a child's whole subtree is searched before its next sibling. The root itself
// is not tested, and null means no match.
engine::Transform* findDescendant(const engine::Transform& i_Root, std::string_view i_Name) {
  for (engine::Transform* child : i_Root.children()) {
    if (child->gameObject().name() == i_Name) return child;
    if (engine::Transform* found = findDescendant(*child, i_Name)) return found;
  }
  return nullptr;
}

}  // namespace

void CoinGroup::Awake() {
  if (!m_CoinText) m_CoinText = gameObject().GetComponentInChildren<engine::canvas::Text>(true);
  if (!m_CoinTarget) {
    if (engine::Transform* icon = findDescendant(transform(), "Coin"))
      m_CoinTarget = icon->gameObject().GetComponent<engine::canvas::RectTransform>();
  }
  // Comes after the icon lookup because it searches from the icon, whether that was set in the
  // data or just found.
  if (!m_IconScaler && m_CoinTarget) m_IconScaler = m_CoinTarget->gameObject().GetComponentInChildren<Scaler>(true);
}

void CoinGroup::SetCoins(int i_Value, bool i_PopAnim) {
  if (engine::canvas::Text* text = m_CoinText.Get()) text->SetText(std::to_string(i_Value));
  if (i_PopAnim) Pop();
}

void CoinGroup::Pop() {
  Scaler* scaler = m_IconScaler.Get();
  if (!scaler) return;
  // Ends a pop that is still running, so amounts changing in quick succession restart the
  // animation.
  scaler->StopAnimation();
  scaler->StartAnimation();
}

void CoinGroup::Reflect(engine::Reflector& r) {
  r.Field("m_CoinText", m_CoinText);
  r.Field("m_CoinTarget", m_CoinTarget);
  r.Field("m_IconScaler", m_IconScaler);
}

void CoinUpdater::OnEnable() {
  m_Subscriptions.Add(StorageManagerBase::OnCoinsAmountChanged, this, &CoinUpdater::CoinsChanged);
  // Catches up with changes made while disabled, and without a pop, since the amount is not
  // changing at this moment.
  SetCoins(storage()->CoinsAmount(), false);
}

void CoinUpdater::OnDisable() {
  m_Subscriptions.Clear();
}

void CoinUpdater::CoinsChanged(int i_Value) {
  SetCoins(i_Value, AutoPopAnimation);
}

void CoinUpdater::Reflect(engine::Reflector& r) {
  CoinGroup::Reflect(r);
  r.Field("AutoPopAnimation", AutoPopAnimation);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CoinGroup);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CoinUpdater);
