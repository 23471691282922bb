#pragma once
// A runtime per test, driven in frames of 0.1 s so that times and values read as round numbers.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"

namespace tween_test {

constexpr float k_Frame = 0.1f;

// How often each callback of one tween ran.
struct Calls {
  int start = 0, update = 0, step = 0, complete = 0, kill = 0;
  engine::tween::Tween& Watch(engine::tween::Tween& t) {
    return t.OnStart([this] { ++start; })
        .OnUpdate([this] { ++update; })
        .OnStepComplete([this] { ++step; })
        .OnComplete([this] { ++complete; })
        .OnKill([this] { ++kill; });
  }
};

class TweenTest : public ::testing::Test {
 protected:
  // On the current runtime, so that a test may open its own inside the fixture's.
  void Frames(int n, float dt = k_Frame) {
    for (int i = 0; i < n; ++i) engine::Runtime::Current().RunFrame(dt);
  }
  // Linear, so that the value after k frames of a 1 s tween from 0 to 10 is k.
  engine::tween::Tween FloatTo(float& v, float end, float duration) {
    return engine::tween::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
        .SetEase(engine::tween::Ease::Linear);
  }

  engine::Runtime rt;
};

}  // namespace tween_test
