/*
 * Listens to a static pickup-count event while enabled, keeps the player's changes and runs one
 * tween at a time on the shot's framing distance. Both the callback and the tween reach the shot
 * through framingTransposer, which also records the starting distance that serves as the table's
 * fallback.
 */
#include "camera/camera_distance_player.h"

#include "game/characters/character_game.h"

namespace QB::Game::Cameras {

using Characters::CharacterBase;
using Characters::CharacterGame;

// Called for its side effect: the distance is noted before a count change can start moving it.
void CameraDistancePlayer::Start() { framingTransposer(); }

void CameraDistancePlayer::OnEnable() {
  m_Subscriptions.Add(CharacterGame::OnPickupCountUpdated, this, &CameraDistancePlayer::pickupCountUpdatedCallback);
}

void CameraDistancePlayer::OnDisable() {
  m_Subscriptions.Clear();
}

CameraDistancePlayer::FramingTransposer* CameraDistancePlayer::framingTransposer() {
  engine::render::VirtualCamera* camera = m_VirtualCamera.Get();
  FramingTransposer* body = camera ? camera->GetFramingTransposer() : nullptr;
  // Negative means not noted yet. Later calls skip this, so a distance halfway through a tween
  // never replaces the default.
  if (body && m_DistanceDefault < 0) m_DistanceDefault = body->m_CameraDistance;
  return body;
}

void CameraDistancePlayer::pickupCountUpdatedCallback(CharacterGame* i_Character, int i_Count) {
  // The event is static and not tied to one character, so other characters' counts are dropped
  // here.
  if (!framingTransposer() || !i_Character || i_Character->TypeCharacter() != CharacterBase::eType::Player) return;
  // The old tween must stop first, or two would write the same distance.
  m_Tween.Kill();
  float distance = m_Distances.GetValue(float(i_Count), m_DistanceDefault);
  // Read and written through the shot each time: the tween may outlive it by a frame.
  m_Tween = engine::tween::To(
                [this] {
                  FramingTransposer* body = framingTransposer();
                  return body ? body->m_CameraDistance : m_DistanceDefault;
                },
                [this](float v) {
                  if (FramingTransposer* body = framingTransposer()) body->m_CameraDistance = v;
                },
                distance, m_TimeAnimation)
                .SetTarget(this);
}

void CameraDistancePlayer::Reflect(engine::Reflector& r) {
  r.Field("m_VirtualCamera", m_VirtualCamera);
  r.Require("m_VirtualCamera");
  r.Field("m_Distances", m_Distances);
  r.Field("m_TimeAnimation", m_TimeAnimation);
}

}  // namespace QB::Game::Cameras

ENGINE_REGISTER_COMPONENT(QB::Game::Cameras::CameraDistancePlayer);
