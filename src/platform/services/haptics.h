#pragma once
// The platform's haptics facility: Haptics::Current().Play(type, ...). A phone would tap its vibration motor; here
// the window layer may install a backend (controller rumble, strength and length by type), and every play is also
// kept in a short list, so headless runs and tests can see what the player would have felt.
//
// One per runtime (Runtime::Current().Service<Haptics>()): the list and the backend go with the runtime.
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace engine::services {

// The types a phone's haptics facility offers, in the order of the SDK's HapticTypes, which casts to it.
enum class HapticType {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
  None
};

struct HapticPlay {
  HapticType type = HapticType::None;
  bool defaultToRegularVibrate = false;  // a plain vibration where the device lacks the type
  bool alsoRumble = false;               // a connected controller rumbles too
  double time = 0;                       // game time of the play, seconds
};

class Haptics {
 public:
  using Backend = std::function<void(const HapticPlay&)>;

  // Enough for minutes of play at one haptic per frame; the oldest go first.
  static constexpr std::size_t k_MaxRecorded = 4096;

  static Haptics& Current();

  void Play(HapticType i_Type, bool i_DefaultToRegularVibrate, bool i_AlsoRumble);

  // Replaces the backend; an empty one leaves the plays recorded only.
  void SetBackend(Backend i_Backend) { m_Backend = std::move(i_Backend); }

  const std::deque<HapticPlay>& Played() const { return m_Played; }
  void ClearPlayed() { m_Played.clear(); }

 private:
  Backend m_Backend;
  std::deque<HapticPlay> m_Played;
};

}  // namespace engine::services
