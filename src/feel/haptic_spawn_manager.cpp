#include "feel/haptic_spawn_manager.h"

#include "core/game_config.h"
#include "core/managers.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_game.h"
#include "platform/engine/runtime.h"

namespace QB::Game::Feel {

using Characters::CharacterBase;
using Characters::CharacterGame;
using Objects::BallBase;

namespace {
const HapticSpawnManager::HapticSpawnData& spawnData() {
  return Data::GameConfig::Current().Settings.Haptic;
}
}  // namespace

void HapticSpawnManager::HapticDataV2::Haptic() const {
  HapticSpawnManager::Instance()->Haptic(*this);
}

void HapticSpawnManager::Haptic(eEvent i_Event) {
  const HapticSpawnData& data = spawnData();
  for (const HapticData& entry : data.HapticDatas()) {
    if (entry.Event != i_Event) continue;
    if (entry.IsWork && entry.Priority > m_LastPriority && data.IsWork()) take(entry.Priority, entry.HapticType);
    return;  // only the first entry of an event counts
  }
}

void HapticSpawnManager::Haptic(const HapticDataV2& i_HapticDataV2) {
  if (i_HapticDataV2.IsWork && i_HapticDataV2.Priority > m_LastPriority)
    take(i_HapticDataV2.Priority, i_HapticDataV2.HapticType);
}

void HapticSpawnManager::take(int i_Priority, TovrinSDKSlim::HapticTypes i_Type) {
  m_LastPriority = i_Priority;
  m_HapticType = i_Type;
}

void HapticSpawnManager::OnEnable() {
  Singleton::OnEnable();
  m_Subscriptions.Add(BallBase::OnGetDamaged, this, &HapticSpawnManager::ballGetDamagedCallback);
  m_Subscriptions.Add(CharacterGame::OnPickupCountUpdated, this, &HapticSpawnManager::pickupCountUpdatedCallback);
}

void HapticSpawnManager::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void HapticSpawnManager::ballGetDamagedCallback(BallBase* i_Ball, float, BallBase* i_Other, float) {
  auto isPlayer = [](const BallBase* b) { return b && b->TypeCharacter() == CharacterBase::eType::Player; };
  if (isPlayer(i_Ball) || isPlayer(i_Other)) Haptic(eEvent::Damaged);
}

void HapticSpawnManager::pickupCountUpdatedCallback(CharacterGame* i_Character, int) {
  if (i_Character && i_Character->TypeCharacter() == CharacterBase::eType::Player) Haptic(eEvent::PickupCrowd);
}

// LateUpdate, not Update: besides the pickups and hits of this frame's physics callbacks, any component may ask from
// its Update, and some of those run after ours would. A request from a later LateUpdate waits for the next frame.
void HapticSpawnManager::LateUpdate() {
  if (m_LastPriority < 0) return;
  m_LastPriority = -1;
  float now = static_cast<float>(engine::Time::time());
  // Every attempt restarts the delay, so a steady stream of requests plays only its first haptic.
  if (now - m_LastTime > spawnData().MinDelay) {
    using QB::Game::Managers::Managers;
    if (!Managers::IsInstanceNull())
      if (TovrinSDKSlim::HapticManager* haptics = Managers::Instance()->HapticManager.Get())
        haptics->Haptic(m_HapticType, false, true);
  }
  m_LastTime = now;
}

}  // namespace QB::Game::Feel

ENGINE_REGISTER_COMPONENT(QB::Game::Feel::HapticSpawnManager);
