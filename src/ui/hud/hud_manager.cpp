/*
 * Shows the current level, passes presses on to the input manager and pays out awards as flying
 * coins. AnimateCoins splits an award into shares and starts one coroutine per coin; each takes a
 * sprite from the pool, sends it to the target and has ReceiveCoins credit a share on landing. The
 * remaining amount, the share and the callback are single fields used by all coins in flight, so a
 * second award started early would overwrite the first one's count.
 */
#include "ui/hud/hud_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_config_base.h"
#include "core/game_manager_base.h"
#include "core/storage_manager_base.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "ui/buttons/extended_button.h"
#include "ui/hud/coin_group.h"
#include "ui/hud/sprite_lerp_anim.h"
#include "ui/input_manager.h"
#include "ui/pool_manager_base.h"

namespace TovrinSDKSlim::UI {

namespace {

using engine::Ref;
using engine::canvas::RectTransform;

StorageManagerBase* storage() {
  return StorageManagerBase::InstanceAs<StorageManagerBase>();
}
PoolManagerBase* pool() {
  return PoolManagerBase::InstanceAs<PoolManagerBase>();
}

const CoinUIAnimData& animData() {
  return GameConfigBase::CurrentBase().HUDBase().CoinUIAnimData;
}

template <class T>
T* childComponent(engine::Transform& i_Root, const char* i_Name) {
  engine::Transform* child = i_Root.Find(i_Name);
  return child ? child->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

void HUDManager::SetRefs() {
  m_InputButton = childComponent<ExtendedButton>(transform(), "Input");
  m_CoinUpdater = childComponent<CoinUpdater>(transform(), "Top Coins");
  m_LevelText = childComponent<engine::canvas::Text>(transform(), "Level ID");
}

void HUDManager::OnAwakeEvent() {
  if (!m_InputButton || !m_CoinUpdater || !m_LevelText) {
    // SetRefs overwrites all three references, so the ones already set are kept aside and put
    // back; only the empty ones take what the search found.
    Ref<ExtendedButton> input = m_InputButton;
    Ref<CoinUpdater> coins = m_CoinUpdater;
    Ref<engine::canvas::Text> level = m_LevelText;
    SetRefs();
    if (input) m_InputButton = input;
    if (coins) m_CoinUpdater = coins;
    if (level) m_LevelText = level;
  }
}

void HUDManager::OnEnable() {
  if (ExtendedButton* input = m_InputButton.Get()) {
    m_Subscriptions.Add(input->onDown, this, &HUDManager::InputDown);
    m_Subscriptions.Add(input->onUp, this, &HUDManager::InputUp);
  }
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &HUDManager::updateLevelText);
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnLevelReset, this, &HUDManager::updateLevelText);
  updateLevelText();
}

void HUDManager::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void HUDManager::updateLevelText() {
  if (engine::canvas::Text* text = m_LevelText.Get())
    text->SetText("Level " + std::to_string(storage()->CurrentLevel()));
}

void HUDManager::InputDown() {
  InputManager::Instance()->InputDown();
}

void HUDManager::InputUp() {
  InputManager::Instance()->InputUp();
}

void HUDManager::AnimateCoins(int i_Amount, RectTransform* i_Spawn, std::function<void()> i_Callback) {
  CoinUpdater* top = m_CoinUpdater.Get();
  AnimateCoins(i_Amount, i_Spawn, top ? top->CoinTarget() : nullptr, std::move(i_Callback), nullptr);
}

void HUDManager::AnimateCoins(int i_Amount, RectTransform* i_Spawn, RectTransform* i_Target,
                              std::function<void()> i_Callback, RectTransform* i_Parent) {
  m_CoinAnimCallback = std::move(i_Callback);
  m_FullAmountCoinsToReceive = i_Amount;
  const CoinUIAnimData& data = animData();
  int sprites = std::min(data.AmountCoins, i_Amount);
  if (sprites <= 0) return;  // nothing flies, so nothing ever completes
  m_AmountCoinsReceivedPerAnim = int(std::ceil(double(i_Amount) / sprites));
  // An award of 25 with at most 10 sprites gives a share of ceil(2.5) = 3, and ceil(25 / 3) = 9
  // coins then suffice: eight carry 3 and the last carries 1.
  int count = int(std::ceil(double(i_Amount) / m_AmountCoinsReceivedPerAnim));
  for (int i = 0; i < count; ++i)
    StartCoroutine(coinRoutine(data.DelayBetweenCoins * float(i), i_Spawn, i_Target, i_Parent));
}

// Takes Refs rather than raw pointers because the rectangles may be destroyed while the coroutine
// waits.
engine::Routine HUDManager::coinRoutine(float i_Delay, Ref<RectTransform> i_Spawn, Ref<RectTransform> i_Target,
                                        Ref<RectTransform> i_Parent) {
  // Even the first coin, whose delay is 0, waits a frame, so no coin takes off inside the
  // AnimateCoins call itself.
  if (i_Delay > 0)
    co_await engine::WaitForSeconds(i_Delay);
  else
    co_await engine::NextFrame();
  engine::GameObject* go = pool()->Dequeue(ePoolType::CoinUI);
  if (!go) co_return;
  CoinLerpAnim* coin = go->GetComponent<CoinLerpAnim>();
  m_DummyCoinLerpAnim = coin;
  RectTransform* parent = i_Parent ? i_Parent.Get() : i_Target.Get();
  if (parent) go->transform().SetParent(&parent->transform(), true);
  if (coin) {
    // The landing callback can outlive this manager, so it holds a Ref and credits nothing once
    // the manager is gone.
    Ref<HUDManager> self(this);
    coin->Animate(i_Spawn.Get(), i_Target.Get(), animData().AnimData, [self](SpriteLerpAnim* sprite) {
      if (HUDManager* hud = self.Get()) hud->ReceiveCoins(sprite);
    });
  }
}

void HUDManager::ReceiveCoins(SpriteLerpAnim* i_Sprite) {
  // The local variable hides the helper of the same name, hence the fully qualified call.
  StorageManagerBase* storage = ::TovrinSDKSlim::UI::storage();
  // The minimum trims the last share: with 25 coins in shares of 3, the ninth landing finds 1 left
  // and credits 1. It has to be taken before the subtraction below.
  storage->CreditCoins(std::min(m_FullAmountCoinsToReceive, m_AmountCoinsReceivedPerAnim));
  if (i_Sprite) pool()->Queue(ePoolType::CoinUI, &i_Sprite->gameObject());
  m_FullAmountCoinsToReceive -= m_AmountCoinsReceivedPerAnim;
  // Zero or below means the last share is in; in the example of 25, the count ends at 1 - 3 = -2.
  if (m_FullAmountCoinsToReceive <= 0 && m_CoinAnimCallback) m_CoinAnimCallback();
}

void HUDManager::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  r.Field("m_InputButton", m_InputButton);
  r.Field("m_CoinUpdater", m_CoinUpdater);
  r.Field("m_LevelText", m_LevelText);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::HUDManager);
