// Deriving from btBoxShape emits its inline getPlane in this file, where GCC wrongly thinks it reads an
// uninitialised vector of Bullet's header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "platform/physics/internal/shapes.h"

#include <algorithm>

namespace engine::physics::detail {

namespace {

constexpr float k_MinSize = 1e-4f;

// Boxes and cylinders keep Bullet's 0.04 margin inside their extents, shrunk for small shapes so that a thin
// ground stays as thin as it is drawn.
template <class Base>
class ResizableHull : public Base {
 public:
  explicit ResizableHull(const btVector3& halfExtents) : Base(halfExtents) { Resize(halfExtents); }
  void Resize(const btVector3& halfExtents) {
    btVector3 h = halfExtents;
    h.setMax(btVector3(k_MinSize, k_MinSize, k_MinSize));
    btScalar m = std::min<btScalar>(0.04f, 0.1f * h[h.minAxis()]);
    this->m_collisionMargin = m;
    this->m_implicitShapeDimensions = h - btVector3(m, m, m);
  }
};
using Box = ResizableHull<btBoxShape>;
using CylinderX = ResizableHull<btCylinderShapeX>;
using CylinderY = ResizableHull<btCylinderShape>;
using CylinderZ = ResizableHull<btCylinderShapeZ>;

// btCapsuleShape only rescales through setLocalScaling, which cannot keep a capsule's caps round under a
// non-uniform scale; its protected default constructor lets us set the radius and length directly.
class Capsule : public btCapsuleShape {
 public:
  Capsule(int axis, float radius, float halfHeight) {
    m_upAxis = axis;
    Resize(radius, halfHeight);
  }
  void Resize(float radius, float halfHeight) {
    radius = std::max(radius, k_MinSize);
    m_implicitShapeDimensions.setValue(radius, radius, radius);
    m_implicitShapeDimensions[m_upAxis] = std::max(halfHeight, 0.f);
    m_collisionMargin = radius;  // a capsule is all margin
  }
};

btVector3 cylinderExtents(const ShapeDesc& d) {
  btVector3 h(d.radius, d.radius, d.radius);
  h[d.axis] = d.halfHeight;
  return h;
}

}  // namespace

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeDesc::Sphere:
      return std::make_unique<btSphereShape>(std::max(d.radius, k_MinSize));
    case ShapeDesc::Capsule:
      return std::make_unique<Capsule>(d.axis, d.radius, d.halfHeight);
    case ShapeDesc::Box:
      return std::make_unique<Box>(btVector3(d.halfExtents.x, d.halfExtents.y, d.halfExtents.z));
    case ShapeDesc::Cylinder:
      if (d.axis == 0) return std::make_unique<CylinderX>(cylinderExtents(d));
      if (d.axis == 2) return std::make_unique<CylinderZ>(cylinderExtents(d));
      return std::make_unique<CylinderY>(cylinderExtents(d));
  }
  return nullptr;
}

bool ResizeShape(btCollisionShape& shape, const ShapeDesc& current, const ShapeDesc& d) {
  if (current.type != d.type || current.axis != d.axis) return false;
  switch (d.type) {
    case ShapeDesc::Sphere:
      static_cast<btSphereShape&>(shape).setUnscaledRadius(std::max(d.radius, k_MinSize));
      return true;
    case ShapeDesc::Capsule:
      static_cast<Capsule&>(shape).Resize(d.radius, d.halfHeight);
      return true;
    case ShapeDesc::Box:
      static_cast<Box&>(shape).Resize(btVector3(d.halfExtents.x, d.halfExtents.y, d.halfExtents.z));
      return true;
    case ShapeDesc::Cylinder:
      if (d.axis == 0) static_cast<CylinderX&>(shape).Resize(cylinderExtents(d));
      else if (d.axis == 2) static_cast<CylinderZ&>(shape).Resize(cylinderExtents(d));
      else static_cast<CylinderY&>(shape).Resize(cylinderExtents(d));
      return true;
  }
  return false;
}

std::unique_ptr<btConvexShape> MakeCapsule(int axis, float radius, float halfHeight) {
  return std::make_unique<Capsule>(axis, radius, halfHeight);
}

void ResizeCapsule(btConvexShape& capsule, float radius, float halfHeight) {
  static_cast<Capsule&>(capsule).Resize(radius, halfHeight);
}

}  // namespace engine::physics::detail
