#pragma once
// Turns gameplay moments into haptics: the player's pickups and the player's ball hits. Requests of a frame are
// collected and only the highest-priority one plays, at most one per frame and never sooner than the configured
// MinDelay after the previous attempt (GameConfig.Settings.Haptic).
#include "core/haptic_spawn_data.h"
#include "core/singleton.h"
#include "feel/haptic_manager.h"
#include "platform/engine/event.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Characters {
class CharacterGame;
}
namespace QB::Game::Objects {
class BallBase;
}

namespace QB::Game::Feel {

class HapticSpawnManager : public TovrinSDKSlim::Singleton<HapticSpawnManager> {
 public:
  using eEvent = Data::HapticSpawnData::eEvent;
  using HapticSpawnData = Data::HapticSpawnData;
  using HapticData = Data::HapticSpawnData::HapticData;

  // A haptic that a component asks for by itself, not through a gameplay event.
  struct HapticDataV2 {
    bool IsWork = true;
    TovrinSDKSlim::HapticTypes HapticType = TovrinSDKSlim::HapticTypes::LightImpact;
    int Priority = 5;  // -1 or lower never plays

    void Haptic() const;
    void Reflect(engine::Reflector& r) {
      r.Field("IsWork", IsWork);
      r.Field("HapticType", HapticType);
      r.Field("Priority", Priority);
    }
  };

  // The configured haptic of the event's first entry, while that entry works and vibration is on.
  void Haptic(eEvent i_Event);
  void Haptic(const HapticDataV2& i_HapticDataV2);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void ballGetDamagedCallback(Objects::BallBase* i_Ball, float i_Power, Objects::BallBase* i_Other, float i_OtherPower);
  void pickupCountUpdatedCallback(Characters::CharacterGame* i_Character, int i_Count);
  void take(int i_Priority, TovrinSDKSlim::HapticTypes i_Type);

  float m_LastTime = 0;  // game time of the last attempt, played or not
  int m_LastPriority = -1;
  TovrinSDKSlim::HapticTypes m_HapticType = TovrinSDKSlim::HapticTypes::LightImpact;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Feel
