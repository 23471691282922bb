/*
 * Puts a thin public face on NavWorld, which does the building, querying and moving; AfterUpdate
 * drives it once per call with the frame's deltaTime.
 */
#include "platform/nav/nav_system.h"

#include "platform/nav/internal/nav_world.h"

namespace engine::nav {

void NavBuildSettings::Reflect(Reflector& r) {
  const Limit length{0, k_MaxLength};
  r.Field("agentRadius", agentRadius, length);
  r.Field("agentHeight", agentHeight, length);
  r.Field("maxSlope", maxSlope, Limit{0, 90});
  r.Field("stepHeight", stepHeight, length);
  r.Field("voxelSize", voxelSize, length);
}

float NavMeshPath::Length() const {
  float d = 0;
  // Starting at 1 lets an empty or single-corner path give 0. Corners (0,0,0), (3,0,0), (3,0,4)
  // give 3 + 4 = 7.
  for (size_t i = 1; i < corners.size(); ++i) d += Vector3::Distance(corners[i - 1], corners[i]);
  return d;
}

// m_Stats is declared before m_World, so it exists before NavWorld receives it and outlives it on
// destruction.
NavSystem::NavSystem() : m_World(std::make_unique<detail::NavWorld>(m_Stats)) {}
// Defined here because unique_ptr needs the complete NavWorld type to delete it.
NavSystem::~NavSystem() = default;

void NavSystem::AfterUpdate() { m_World->Update(Runtime::Current().time().deltaTime); }

bool NavSystem::Build(const NavBuildSettings& settings, const NavMeshSurface* also) {
  return m_World->Build(settings, also);
}
void NavSystem::Clear() { m_World->Clear(); }
bool NavSystem::HasMesh() const { return m_World->HasMesh(); }
int NavSystem::PolygonCount() const { return m_World->PolygonCount(); }
std::optional<Vector3> NavSystem::SamplePosition(const Vector3& point, float maxDistance) {
  return m_World->SamplePosition(point, maxDistance);
}
NavMeshPath NavSystem::CalculatePath(const Vector3& from, const Vector3& to) {
  return m_World->CalculatePath(from, to);
}
int NavSystem::AgentCount() const { return m_World->AgentCount(); }

}  // namespace engine::nav
