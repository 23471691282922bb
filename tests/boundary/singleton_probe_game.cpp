/*
 * Completes Probe, which AddComponent needs here, and registers it as a singleton.
 */
#include "platform/engine/game_object.h"
#include "singleton_probe.h"

namespace boundary_test {

class Probe : public ProbeBase {};

ProbeBase* AddProbeToNewObject(const char* i_Name) {
  return engine::GameObject::Create(i_Name)->AddComponent<Probe>();
}

}  // namespace boundary_test

TOVRIN_REGISTER_SINGLETON(boundary_test::Probe);
