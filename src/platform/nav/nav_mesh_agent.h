#pragma once
// An object that walks the navigation mesh: it is given a destination and the crowd moves it there along the mesh,
// at its speed and acceleration, steering around other agents, and turns it towards where it is going at its
// turning speed. Enabling the component puts the agent in the crowd at the nearest mesh point; disabling it takes
// it out and forgets its path.
//
// The agent's size follows the object's world scale (radius by the larger horizontal scale, height by the vertical
// one), so a collector that grows keeps others further away. Moving the object by hand while updatePosition is on
// carries the agent with it, as Warp does.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine::nav {

class NavSystem;
namespace detail {
class NavWorld;
}

class NavMeshAgent : public Component {
 public:
  // Aims at the mesh point nearest to target (however far). A target that cannot be reached ends the path at the
  // reachable point nearest to it. False when the agent is not on a mesh.
  bool SetDestination(const Vector3& target);
  // The point the agent is walking to, on the mesh.
  const Vector3& destination() const { return m_Target; }
  // Forgets the destination; the agent brakes to a halt.
  void ResetPath();
  // A destination is set and not yet reached (also while stopped).
  bool hasPath() const { return m_HasDestination && !m_Arrived; }
  // The path to the destination is being worked out (until the next crowd update).
  bool pathPending() const;
  // Along the path to the destination; 0 without one.
  float remainingDistance() const;
  Vector3 velocity() const;
  // Where the crowd has the agent; differs from the object's position while updatePosition is off.
  Vector3 nextPosition() const;
  // Moves the agent to the mesh point nearest to position, at rest; it then walks on to its destination.
  bool Warp(const Vector3& position);
  bool isOnNavMesh() const { return m_CrowdIndex >= 0; }

  float speed() const { return m_Speed; }
  void SetSpeed(float v);
  float angularSpeed() const { return m_AngularSpeed; }
  void SetAngularSpeed(float v) { m_AngularSpeed = v; }
  float acceleration() const { return m_Acceleration; }
  void SetAcceleration(float v);
  float stoppingDistance() const { return m_StoppingDistance; }
  void SetStoppingDistance(float v) { m_StoppingDistance = v; }
  float radius() const { return m_Radius; }
  void SetRadius(float v);
  float height() const { return m_Height; }
  void SetHeight(float v);
  int avoidancePriority() const { return m_AvoidancePriority; }
  void SetAvoidancePriority(int v);
  // Halts on the spot (braking at acceleration) and walks on when cleared; the destination is kept.
  bool isStopped() const { return m_IsStopped; }
  void SetIsStopped(bool v);
  bool updatePosition() const { return m_UpdatePosition; }
  void SetUpdatePosition(bool v) { m_UpdatePosition = v; }
  bool updateRotation() const { return m_UpdateRotation; }
  void SetUpdateRotation(bool v) { m_UpdateRotation = v; }

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::NavWorld;
  void paramsChanged();

  float m_Speed = 3.5f;             // world units per second
  float m_AngularSpeed = 120.f;     // degrees per second
  float m_Acceleration = 8.f;       // world units per second squared, speeding up and braking
  float m_StoppingDistance = 0.f;   // the agent stops this far before its destination
  float m_Radius = 0.5f;            // local units
  float m_Height = 2.f;             // local units
  int m_AvoidancePriority = 50;     // 0..99; lower is more important: others give way to it
  bool m_IsStopped = false;
  bool m_UpdatePosition = true;
  bool m_UpdateRotation = true;

  // Kept by the crowd.
  NavSystem* m_System = nullptr;    // set while enabled; the service outlives every component
  int m_CrowdIndex = -1;            // slot in the crowd, -1 while off the mesh
  bool m_HasDestination = false;
  bool m_Arrived = false;
  bool m_ParamsDirty = true;
  Vector3 m_Destination;            // as asked for, kept to aim again on a rebuilt mesh
  Vector3 m_Target;                 // on the mesh
  uint32_t m_TargetRef = 0;         // mesh polygon of m_Target
  Vector3 m_WrittenPosition;        // where the crowd last put the object, to notice moves by hand
  float m_AppliedRadius = 0.f;      // world size last given to the crowd
  float m_AppliedHeight = 0.f;
};

}  // namespace engine::nav
