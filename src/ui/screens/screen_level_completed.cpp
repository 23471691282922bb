/*
 * Pays out the level reward and moves the game on. The claim button and the decline button both
 * end in animateCoins, with a different amount; when the coins land, a short delay starts, after
 * which the level number is raised and the game reset. The claim route first passes through the
 * video handlers, which lock the buttons while the video is up and free them if it fails.
 */
#include "ui/screens/screen_level_completed.h"

#include "core/game_manager.h"
#include "core/storage_manager.h"
#include "platform/canvas/rect_transform.h"
#include "ui/buttons/extended_button_fade_anim.h"
#include "ui/buttons/extended_button_rv.h"
#include "ui/hud/coin_group.h"
#include "ui/hud/hud_manager.h"
#include "ui/screens/no_thanks_tween.h"
#include "ui/screens/screen_refs.h"

namespace QB::Game::UI {

using TovrinSDKSlim::eRewardVideoCallResult;
using TovrinSDKSlim::UI::CoinGroup;
using TovrinSDKSlim::UI::ExtendedButton_FadeAnim;
using TovrinSDKSlim::UI::ExtendedButton_RV;
using TovrinSDKSlim::UI::HUDManager;
using TovrinSDKSlim::UI::Screens::FindComponentByName;

// The coin target is not looked up here; it comes in through Reflect.
void Screen_LevelCompleted::SetRefs() {
  MenuScreenBase::SetRefs();
  m_CoinGroup = FindComponentByName<CoinGroup>(transform(), "Coin Group");
  m_ClaimRV = FindComponentByName<ExtendedButton_RV>(transform(), "Claim RV Button");
  m_NoThanks = FindComponentByName<ExtendedButton_FadeAnim>(transform(), "No Thanks Button");
}

void Screen_LevelCompleted::OnEnable() {
  if (ExtendedButton_RV* claim = m_ClaimRV.Get())
    claim->Setup([this](eRewardVideoCallResult r) { OnRewardVideoCallResult(r); }, [this] { OnRewardVideoSuccess(); },
                 [this] { OnRewardVideoFail(); }, "LevelCompleted_ClaimRV");
  if (ExtendedButton_FadeAnim* noThanks = m_NoThanks.Get())
    noThanks->Setup(NoThanksTweenData(), [this] { OnNoThanks(); });
  // Each showing starts again from the base amount, and the counter shows that amount before any
  // choice is made.
  m_MoneyToReceive = k_MoneyToReceive;
  if (CoinGroup* coins = m_CoinGroup.Get()) coins->SetCoins(m_MoneyToReceive, false);
}

// A reset while the last pause runs must not advance the level a second time later.
void Screen_LevelCompleted::OnDisable() {
  m_AdvanceTween.Kill();
}

void Screen_LevelCompleted::OnRewardVideoCallResult(eRewardVideoCallResult i_Result) {
  // Success here only means that the video could be shown, so no coins are given yet. The lock
  // keeps the decline button from paying out as well; on other results the buttons stay as they
  // are.
  if (i_Result == eRewardVideoCallResult::Success) SetButtonsInteractivity(false);
}

void Screen_LevelCompleted::OnRewardVideoSuccess() {
  // With the constants as they stand this is 90 * 3 = 270. The field itself keeps 90.
  animateCoins(m_MoneyToReceive * k_RewardVideoMultiplier);
}

void Screen_LevelCompleted::OnRewardVideoFail() {
  // The player can then try the video again or decline.
  SetButtonsInteractivity(true);
}

void Screen_LevelCompleted::OnNoThanks() {
  animateCoins(m_MoneyToReceive);
}

void Screen_LevelCompleted::animateCoins(int i_Amount) {
  ResetButtonsState();
  // The coins start from the coin group's target; without a group the HUD gets a null start.
  engine::canvas::RectTransform* spawn = m_CoinGroup ? m_CoinGroup->CoinTarget() : nullptr;
  if (engine::canvas::RectTransform* target = m_TargetCoins.Get())
    HUDManager::Instance()->AnimateCoins(
        i_Amount, spawn, target, [this] { onCoinsLanded(); }, nullptr);
  else
    HUDManager::Instance()->AnimateCoins(i_Amount, spawn, [this] { onCoinsLanded(); });
}

// The tween is kept in a field so that OnDisable can cancel it.
void Screen_LevelCompleted::onCoinsLanded() {
  m_AdvanceTween = engine::tween::DelayedCall(
                       k_DelayAfterCoins,
                       [] {
                         auto* storage = Managers::StorageManager::Instance();
                         // The number is raised before the reset, so the reset already finds the
                         // new level: 4 becomes 5, then the game resets.
                         storage->SetCurrentLevel(storage->CurrentLevel() + 1);
                         Managers::GameManager::Instance()->ResetGame();
                       },
                       true)
                       .SetTarget(this);
}

void Screen_LevelCompleted::Reflect(engine::Reflector& r) {
  MenuScreenBase::Reflect(r);
  r.Field("m_TargetCoins", m_TargetCoins);
}

}  // namespace QB::Game::UI

ENGINE_REGISTER_COMPONENT(QB::Game::UI::Screen_LevelCompleted);
