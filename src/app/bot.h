#pragma once
// Bots that play for the player through the joystick, with synthetic pointer events on the same path a finger uses.
//   smart:    drags towards the richest reachable crowd and away from the arena's edge
//   idle:     never touches the screen
//   reckless: runs for the edge
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/math.h"

namespace app {

class Bot {
 public:
  enum class Kind { Smart, Idle, Reckless };
  static std::optional<Kind> Parse(const std::string& name);

  explicit Bot(Kind kind) : m_Kind(kind) {}
  // Called once per frame before the runtime runs it; injects the pointer events of this frame.
  void Act();
  // Lifts the finger (between levels).
  void Release();

 private:
  // The world direction on the ground the player should run in, or none to lift the finger.
  std::optional<engine::Vector3> wantedDirection() const;
  // The screen offset from the press point that makes the joystick steer in world direction dir.
  engine::Vector2 dragFor(const engine::Vector3& dir) const;

  Kind m_Kind;
  bool m_Down = false;
  engine::Vector2 m_Press;
  int m_Frame = 0;
};

}  // namespace app
