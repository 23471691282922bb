/*
 * Passes an agent's movement calls on to the crowd held by the runtime's NavSystem. m_System
 * decides which way each call goes: OnEnable sets it, OnDisable clears it, and while it is null
 * the queries return a resting answer instead of reaching the crowd. The setters for speed,
 * acceleration, size and priority do not call the crowd; they store a bounded value and raise
 * m_ParamsDirty.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/nav/internal/nav_world.h"
#include "platform/nav/nav_system.h"

namespace engine::nav {

void NavMeshAgent::OnEnable() {
  m_System = &Runtime::Current().Service<NavSystem>();
  m_System->Internal_World().AddAgent(this);
}

void NavMeshAgent::OnDisable() {
  // Clearing the pointer below makes a repeated call, or one with no enable before it, do nothing.
  if (!m_System) return;
  m_System->Internal_World().RemoveAgent(this);
  m_System = nullptr;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  return m_System && m_System->Internal_World().SetDestination(this, target);
}

void NavMeshAgent::ResetPath() {
  if (m_System) {
    m_System->Internal_World().ResetPath(this);
  } else {
    // hasPath() reads these flags directly, so they are cleared here even when no crowd holds the
    // agent.
    m_HasDestination = false;
    m_Arrived = false;
  }
}

bool NavMeshAgent::pathPending() const { return m_System && m_System->Internal_World().PathPending(this); }

float NavMeshAgent::remainingDistance() const {
  return m_System ? m_System->Internal_World().RemainingDistance(this) : 0.f;
}

Vector3 NavMeshAgent::velocity() const { return m_System ? m_System->Internal_World().Velocity(this) : Vector3{}; }

Vector3 NavMeshAgent::nextPosition() const {
  return m_System ? m_System->Internal_World().NextPosition(this) : transform().position();
}

bool NavMeshAgent::Warp(const Vector3& position) {
  return m_System && m_System->Internal_World().Warp(this, position);
}

void NavMeshAgent::SetIsStopped(bool v) {
  // An unchanged value is not sent on; a change made while disabled is still stored.
  if (m_IsStopped == v) return;
  m_IsStopped = v;
  if (m_System) m_System->Internal_World().SetStopped(this, v);
}

void NavMeshAgent::paramsChanged() { m_ParamsDirty = true; }
void NavMeshAgent::SetSpeed(float v) {
  // With 0.f as the first argument a NaN also ends up as 0, because std::max returns its first
  // argument when the comparison is false.
  m_Speed = std::max(0.f, v);
  paramsChanged();
}
void NavMeshAgent::SetAcceleration(float v) {
  m_Acceleration = std::max(0.f, v);
  paramsChanged();
}
void NavMeshAgent::SetRadius(float v) {
  m_Radius = std::max(0.01f, v);
  paramsChanged();
}
void NavMeshAgent::SetHeight(float v) {
  m_Height = std::max(0.01f, v);
  paramsChanged();
}
void NavMeshAgent::SetAvoidancePriority(int v) {
  m_AvoidancePriority = std::clamp(v, 0, 99);
  paramsChanged();
}

void NavMeshAgent::Reflect(Reflector& r) {
  r.Field("m_Speed", m_Speed, Limit::NonNegative);
  r.Field("m_AngularSpeed", m_AngularSpeed, Limit::NonNegative);
  r.Field("m_Acceleration", m_Acceleration, Limit::NonNegative);
  r.Field("m_StoppingDistance", m_StoppingDistance, Limit::Extent);
  r.Field("m_Radius", m_Radius, Limit::Extent);
  r.Field("m_Height", m_Height, Limit::Extent);
  r.Field("m_AvoidancePriority", m_AvoidancePriority, Limit{0, 99});
  r.Field("m_IsStopped", m_IsStopped);
  r.Field("m_UpdatePosition", m_UpdatePosition);
  r.Field("m_UpdateRotation", m_UpdateRotation);
  // Reading writes the fields without going through the setters, so the flag has to be raised
  // here.
  if (r.IsReading()) m_ParamsDirty = true;
}

}  // namespace engine::nav

ENGINE_REGISTER_COMPONENT(engine::nav::NavMeshAgent);
