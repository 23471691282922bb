#pragma once
// A framework-style pair split the way the framework and a game are: ProbeBase is the singleton of a class it only
// declares, and its virtuals are defined in singleton_probe_base.cpp, which sees Probe only declared (so the
// singleton's own virtuals are compiled there without it); Probe lives in singleton_probe_game.cpp.
#include "core/singleton.h"

namespace boundary_test {

class Probe;

class ProbeBase : public TovrinSDKSlim::Singleton<Probe> {
 public:
  int Awakened = 0;

 protected:
  void OnAwakeEvent() override;
};

// Implemented where Probe is complete: a Probe on a new object, as a scene would carry one.
ProbeBase* AddProbeToNewObject(const char* i_Name);

}  // namespace boundary_test
