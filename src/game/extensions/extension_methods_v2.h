#pragma once
// Scene-tree and plane-geometry helpers. 2-D points are (x, y); the arena code passes ground points as (x, z).
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace engine {
class Transform;
}

namespace QB::Game::Extensions {

class ExtensionMethodsV2 {
 public:
  // Destroys every child of i_Parent at the end of the frame: they still exist for the rest of this one.
  static void RemoveAllChild(engine::Transform* i_Parent);
  // Depth-first, pre-order: i_Parent itself when its name matches and it is active in the hierarchy (or i_Inactive),
  // else the first match below it in child order. Children are searched whatever i_Parent's own state. Null when none.
  static engine::Transform* FindByName(engine::Transform* i_Parent, std::string_view i_Name, bool i_Inactive = false);

  static float DistanceSqr(const engine::Vector3& i_Pos01, const engine::Vector3& i_Pos02);
  // i_Angles: Euler degrees.
  static engine::Vector3 RotatePointAroundPivot(const engine::Vector3& i_Point, const engine::Vector3& i_Pivot,
                                                const engine::Vector3& i_Angles);
  // Counter-clockwise; i_Angle in degrees unless i_UseRadians.
  static engine::Vector2 RotateBy(const engine::Vector2& i_Value, float i_Angle, bool i_UseRadians = false);

  // |a - b| < 0.001 (each component for vectors).
  static bool Approximately(float i_A, float i_B);
  static bool Approximately(const engine::Vector2& i_A, const engine::Vector2& i_B);

  // True when the circles meet and one lies wholly inside the other.
  static bool CirclesInside(const engine::Vector2& i_Center01, float i_Radius01, const engine::Vector2& i_Center02,
                            float i_Radius02);
  // The two crossing points, or false with both (0, 0) when the circles do not cross. Two equal concentric circles
  // have no single answer: the points come out NaN.
  static bool InterrectCircles(const engine::Vector2& i_Center01, float i_Radius01, const engine::Vector2& i_Center02,
                               float i_Radius02, engine::Vector2& i_Point01, engine::Vector2& i_Point02);
  // The line A·x + B·y + C = 0 through two points.
  static void CalcLine(const engine::Vector2& i_Point01, const engine::Vector2& i_Point02, float& i_A, float& i_B,
                       float& i_C);
  // The circle against the infinite line through two points: false with both (-99999, -99999) when it misses; a
  // tangent gives the same point twice.
  static bool InterrectCircleLine(const engine::Vector2& i_Center, float i_Radius, const engine::Vector2& i_Point01,
                                  const engine::Vector2& i_Point02, engine::Vector2& i_Point01Out,
                                  engine::Vector2& i_Point02Out);
  // The crossing points of the circle that lie on the segment.
  static std::vector<engine::Vector2> InterrectCircleSection(const engine::Vector2& i_Center, float i_Radius,
                                                             const engine::Vector2& i_Point01,
                                                             const engine::Vector2& i_Point02);
  // Is i_Point on the segment (tolerance 0.001)? The end points of a vertical or horizontal segment are not.
  static bool IsHavePointInSection(const engine::Vector2& i_Point, const engine::Vector2& i_Point01,
                                   const engine::Vector2& i_Point02);
  // Even-odd rule; false for an empty polygon.
  static bool IsPointInPolygon(const engine::Vector2& i_Point, const std::vector<engine::Vector2>& i_Vertices);
};

}  // namespace QB::Game::Extensions
