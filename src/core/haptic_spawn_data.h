#pragma once
// Which gameplay event plays which haptic, and how often haptics may play (GameConfig.Settings.Haptic).
#include <utility>
#include <vector>

#include "feel/haptic_manager.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class HapticSpawnData {
 public:
  enum class eEvent { PickupCrowd = 0, Damaged = 1 };

  struct HapticData {
    bool IsWork = false;  // this event plays a haptic
    eEvent Event = eEvent::PickupCrowd;
    TovrinSDKSlim::HapticTypes HapticType = TovrinSDKSlim::HapticTypes::LightImpact;
    int Priority = 0;  // the highest request of a frame wins
    void Reflect(engine::Reflector& r) {
      r.Field("IsWork", IsWork);
      r.Field("Event", Event);
      r.Field("HapticType", HapticType);
      r.Field("Priority", Priority);
    }
  };

  float MinDelay = 0.1f;  // seconds since the previous attempt before another haptic plays

  HapticSpawnData() = default;
  explicit HapticSpawnData(std::vector<HapticData> i_HapticDatas) : m_HapticDatas(std::move(i_HapticDatas)) {}

  const std::vector<HapticData>& HapticDatas() const { return m_HapticDatas; }
  // The player's stored vibration setting (storage's IsVibrationOn); off while no storage is registered.
  bool IsWork() const;
  void SetIsWork(bool i_Value);

  void Reflect(engine::Reflector& r) {
    r.Field("MinDelay", MinDelay);
    r.Field("m_HapticDatas", m_HapticDatas);
  }

 private:
  std::vector<HapticData> m_HapticDatas;  // one entry per event
};

}  // namespace QB::Game::Data

namespace engine {
template <>
struct EnumNames<QB::Game::Data::HapticSpawnData::eEvent> {
  static constexpr const char* const k_Names[] = {"PickupCrowd", "Damaged"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
