#pragma once
// Bullet shapes sized from a ShapeDesc and resized in place as the collider's scale or size changes: no new shape,
// no new broadphase pair, no new collision algorithm; only the bounds are refreshed.
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "platform/physics/collider.h"

namespace engine::physics::detail {

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d);
// False when d needs another kind of shape (a capsule turned into a box, or turned to another axis).
bool ResizeShape(btCollisionShape& shape, const ShapeDesc& current, const ShapeDesc& d);
// A capsule of the given radius and straight half length, for sweeps.
std::unique_ptr<btConvexShape> MakeCapsule(int axis, float radius, float halfHeight);
void ResizeCapsule(btConvexShape& capsule, float radius, float halfHeight);

}  // namespace engine::physics::detail
