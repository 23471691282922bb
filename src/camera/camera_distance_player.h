#pragma once
// Pulls the crowd-phase shot back as the player's crowd grows: each change of the player's count tweens the framing
// distance to the table's value for that count, starting from wherever the distance is at that moment.
#include "game/values/progression_value.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"

namespace QB::Game::Characters {
class CharacterGame;
}

namespace QB::Game::Cameras {

class CameraDistancePlayer : public engine::Component {
 public:
  using FramingTransposer = engine::render::VirtualCamera::FramingTransposer;

  // The framing distance the shot had when first seen; -1 before.
  float DistanceDefault() const { return m_DistanceDefault; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The shot's framing body, noting its distance the first time it is found; null without one.
  FramingTransposer* framingTransposer();
  void pickupCountUpdatedCallback(Characters::CharacterGame* i_Character, int i_Count);

  engine::Ref<engine::render::VirtualCamera> m_VirtualCamera;
  Data::ProgressionValue m_Distances;  // framing distance by the player's crowd count
  float m_TimeAnimation = 0.5f;        // seconds of each change
  float m_DistanceDefault = -1.f;
  engine::tween::Tween m_Tween;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Cameras
