#pragma once
// A runtime per test and a humanoid built from data the way the game's characters are: an Animator on a
// controller asset, a HumanoidPose, and limb objects at their joints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "platform/anim/humanoid_pose.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

namespace anim_test {

using namespace engine;
using namespace engine::anim;

inline std::string TestData(const std::string& file) {
  return std::string(TEST_DATA_DIR) + "/" + file;
}

// Notes every animation event with the animation time at which it arrived.
class EventLog : public Component, public IAnimationEventReceiver {
 public:
  struct Entry {
    std::string name;
    double at;
  };
  std::vector<Entry> entries;
  std::string switchOffOn;  // an event at which to switch the object off, as a character does at its hand-over

  void OnAnimationEvent(std::string_view name) override {
    entries.push_back({std::string(name), Time::time()});
    if (name == switchOffOn) gameObject().SetActive(false);
  }
  std::string Names() const {
    std::string s;
    for (const Entry& e : entries) s += (s.empty() ? "" : " ") + e.name;
    return s;
  }
};

class AnimTest : public ::testing::Test {
 protected:
  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) rt.RunFrame(dt);
  }

  // A body with limbs named as the pose expects them; the head and arms are the body's children, or with flat set
  // the body's siblings, as some rigs have them.
  GameObject* MakeHumanoid(const std::string& controller, const std::string& name = "Character", bool flat = false) {
    nlohmann::json t = nlohmann::json::parse(R"({
      "components": [ { "type": "Animator" }, { "type": "HumanoidPose" } ],
      "children": [
        { "name": "Body", "position": [0, 1.0, 0], "children": [
            { "name": "Head", "position": [0, 0.6, 0] },
            { "name": "ArmLeft", "position": [-0.3, 0.45, 0] },
            { "name": "ArmRight", "position": [0.3, 0.45, 0] } ] },
        { "name": "LegLeft", "position": [-0.12, 0.9, 0] },
        { "name": "LegRight", "position": [0.12, 0.9, 0] } ] })");
    if (flat) {
      auto& kids = t["children"];
      for (auto& upper : kids[0]["children"]) {
        upper["position"][1] = upper["position"][1].get<float>() + 1.0f;
        kids.push_back(upper);
      }
      kids[0].erase("children");
    }
    t["name"] = name;
    t["components"][0]["m_Controller"] = controller;
    return Instantiate(ParseTemplate(t, name + ".json"));
  }
  static Animator& AnimatorOf(GameObject* go) { return *go->GetComponent<Animator>(); }
  static Transform& Limb(GameObject* go, const char* path) { return *go->transform().Find(path); }

  Runtime rt;
};

}  // namespace anim_test
