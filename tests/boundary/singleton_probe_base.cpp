/*
 * Runs the singleton's own wake handling first, then counts the call.
 */
#include "singleton_probe.h"

namespace boundary_test {

void ProbeBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  ++Awakened;
}

}  // namespace boundary_test
