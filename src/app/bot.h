#pragma once
// Bots that play for the player through the joystick, with synthetic pointer events on the same path a finger uses.
//   smart:    crowd phase: drags towards the richest reachable crowd, away from the arena's edge and out of the
//             giant's reach;
//             battle: rams the nearest enemy ball on a line that pushes it outward, keeping clear of the edge
//   idle:     never touches the screen
//   reckless: runs for the edge
#include <optional>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace QB::Game::Characters {
class CharacterGame;
class CharacterGiant;
}  // namespace QB::Game::Characters
namespace QB::Game::Objects {
class BallBase;
}

namespace app {

class Bot {
 public:
  enum class Kind { Smart, Idle, Reckless };
  static std::optional<Kind> Parse(const std::string& name);

  explicit Bot(Kind kind) : m_Kind(kind) {}
  // Called once per frame before the runtime runs it; injects the pointer events of this frame.
  void Act();
  // Lifts the finger and forgets the level (between levels).
  void Release();

 private:
  // The world direction on the ground the player should go in, or none to lift the finger.
  std::optional<engine::Vector3> wantedDirection();
  std::optional<engine::Vector3> crowdDirection(const engine::Vector3& at, float groundRadius);
  std::optional<engine::Vector3> battleDirection(QB::Game::Objects::BallBase& ball, float groundRadius) const;
  void lift();
  // The screen offset from the press point that makes the joystick steer in world direction dir.
  engine::Vector2 dragFor(const engine::Vector3& dir) const;

  Kind m_Kind;
  bool m_Down = false;
  engine::Vector2 m_Press;
  int m_Frame = 0;
  engine::Ref<QB::Game::Characters::CharacterGame> m_Player;
  engine::Ref<QB::Game::Characters::CharacterGiant> m_Giant;
  std::optional<engine::Vector3> m_CrowdGoal;  // rescored every few frames; the scoring is quadratic in the crowd
  int m_GoalFrame = -1000;
};

}  // namespace app
