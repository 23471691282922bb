#pragma once
// The game's effect sounds, on the sound manager's gameplay player (so the stored effects choice mutes them): a blip
// for each member the player's collector picks up (at most one every m_PickupInterval seconds, so a pile does not
// stutter), a thud when the player's ball hits or is hit (louder the harder), a whoosh when a ball falls, and a
// jingle when the level is won.
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace QB::Game::Characters {
class CharacterGame;
}
namespace QB::Game::Objects {
class BallBase;
}

namespace QB::Game::Feel {

class GameSounds : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void pickupCallback(Characters::CharacterGame* i_Character, int i_Count);
  void damagedCallback(Objects::BallBase* i_Ball, float i_Power, Objects::BallBase* i_Other, float i_OtherPower);
  void ballDieCallback(Objects::BallBase* i_Ball);
  void levelCompletedCallback();
  void play(engine::audio::AudioClip* i_Clip, float i_Volume);

  engine::Ref<engine::audio::AudioClip> m_PickupClip, m_HitClip, m_FallClip, m_WinClip;
  float m_PickupInterval = 0.06f;  // seconds
  float m_HitPowerForFullVolume = 20;  // the hit power that plays the thud at full volume
  double m_LastPickup = -1;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Feel
