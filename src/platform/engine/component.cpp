/*
 * Forwards a component's identity queries to its GameObject, turns changes of its enabled switch
 * into OnEnable and OnDisable calls, and hands its routines to the current runtime's scheduler
 * with the component as their owner.
 */
#include "platform/engine/component.h"

#include "platform/engine/internal/routine_scheduler.h"
#include "platform/engine/runtime.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return *m_GameObject->m_Transform; }
const std::string& Component::name() const { return m_GameObject->name(); }
const std::string& Component::tag() const { return m_GameObject->tag(); }
bool Component::CompareTag(std::string_view t) const { return m_GameObject->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
  return m_Enabled && m_GameObject && m_GameObject->m_ActiveInHierarchy && !m_Destroying;
}

void Component::SetEnabled(bool value) {
  if (m_Enabled == value) return;
  m_Enabled = value;
  // The switch is already stored by now, so on an inactive or half-built object only the hooks and
  // the Start queue are skipped.
  if (!m_GameObject || m_GameObject->m_UnderConstruction || !m_GameObject->m_ActiveInHierarchy || m_Destroying)
    return;
  Runtime& rt = Runtime::Current();
  if (value) {
    if (!m_EnableDelivered && m_Awoken) {
      // Set before the hook runs, so an OnEnable that disables its own component still gets the
      // matching OnDisable.
      m_EnableDelivered = true;
      OnEnable();
    }
    rt.queueStart(this);
  } else if (m_EnableDelivered) {
    m_EnableDelivered = false;
    OnDisable();
  }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  if (!m_GameObject || !m_GameObject->m_ActiveInHierarchy || m_Destroying) {
    Debug::LogWarning("a routine cannot start on an inactive object: " + m_GameObject->name());
    return {};
  }
  return Runtime::Current().m_Routines->start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
  auto& sched = *Runtime::Current().m_Routines;
  auto it = sched.byId.find(handle.id);
  // A handle whose id the scheduler does not hold, or whose routine another component owns, is
  // ignored.
  if (it != sched.byId.end() && it->second->owner == this) sched.stop(it->second);
}

void Component::StopAllCoroutines() { Runtime::Current().m_Routines->stopAllOf(this); }

}  // namespace engine
