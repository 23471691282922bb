/*
 * Turns game events into sound effects. While enabled it listens to pickups, ball damage, ball
 * deaths and level completion; each handler filters its event, picks a clip and a volume, and
 * hands them to play, which passes them to the sound manager. The only state kept between events
 * is the time of the last pickup sound.
 */
#include "ui/game_sounds.h"

#include <algorithm>

#include "core/game_manager_base.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_game.h"
#include "platform/engine/runtime.h"
#include "ui/sound_manager.h"

namespace QB::Game::Feel {

using Characters::CharacterBase;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

void GameSounds::OnEnable() {
  m_Subscriptions.Add(Characters::CharacterGame::OnPickupCountUpdated, this, &GameSounds::pickupCallback);
  m_Subscriptions.Add(Objects::BallBase::OnGetDamaged, this, &GameSounds::damagedCallback);
  m_Subscriptions.Add(Objects::BallBase::OnDie, this, &GameSounds::ballDieCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelCompleted, this, &GameSounds::levelCompletedCallback);
}

void GameSounds::OnDisable() {
  m_Subscriptions.Clear();
}

void GameSounds::play(engine::audio::AudioClip* i_Clip, float i_Volume) {
  // A clip left unset or an absent sound manager means silence, so the handlers need no checks of
  // their own.
  if (!i_Clip || Managers::SoundManager::IsInstanceNull()) return;
  Managers::SoundManager::Instance()->PlaySFX(i_Clip, i_Volume);
}

void GameSounds::pickupCallback(Characters::CharacterGame* i_Character, int i_Count) {
  if (!i_Character || i_Character->TypeCharacter() != CharacterBase::eType::Player || i_Count <= 0) return;
  double now = engine::Time::time();
  // A negative time means nothing has played yet. Skipped pickups leave the time alone, so a
  // steady stream still sounds: with 0.06 s, pickups at 1.00, 1.03 and 1.07 play the first and the
  // third.
  if (m_LastPickup >= 0 && now - m_LastPickup < m_PickupInterval) return;
  m_LastPickup = now;
  play(m_PickupClip.Get(), 0.7f);
}

// Both balls of a collision report it: only the player's own report plays, once per collision.
void GameSounds::damagedCallback(Objects::BallBase* i_Ball, float i_Power, Objects::BallBase* i_Other,
                                 float i_OtherPower) {
  if (!i_Ball || i_Ball->TypeCharacter() != CharacterBase::eType::Player) return;
  float power = std::max(i_Power, i_OtherPower);
  // At the default of 20, a power of 10 plays at 0.5, a power of 2 is raised to the 0.25 floor,
  // and 30 is capped at 1.
  play(m_HitClip.Get(), std::clamp(power / m_HitPowerForFullVolume, 0.25f, 1.f));
}

// Not limited to the player, unlike pickups and hits: whichever ball reports its death is heard.
void GameSounds::ballDieCallback(Objects::BallBase* i_Ball) { play(m_FallClip.Get(), 0.8f); }

void GameSounds::levelCompletedCallback() { play(m_WinClip.Get(), 1.f); }

void GameSounds::Reflect(engine::Reflector& r) {
  engine::audio::ReflectClip(r, "m_PickupClip", m_PickupClip);
  engine::audio::ReflectClip(r, "m_HitClip", m_HitClip);
  engine::audio::ReflectClip(r, "m_FallClip", m_FallClip);
  engine::audio::ReflectClip(r, "m_WinClip", m_WinClip);
  r.Field("m_PickupInterval", m_PickupInterval);
  r.Field("m_HitPowerForFullVolume", m_HitPowerForFullVolume);
}

}  // namespace QB::Game::Feel

ENGINE_REGISTER_COMPONENT(QB::Game::Feel::GameSounds);
