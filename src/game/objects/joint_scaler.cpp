/*
 * Records the anchor once in Awake and writes it back in Update whenever it differs, so a later
 * deliberate change to the anchor is undone too.
 */
#include "game/objects/joint_scaler.h"

#include "platform/engine/game_object.h"
#include "platform/physics/character_joint.h"

namespace QB::Game::Objects {

void JointScaler::Awake() {
  if (!Joint) Joint = GetComponent<engine::physics::CharacterJoint>();
  if (auto* j = Joint.Get()) m_Anchor = j->anchor();
}

void JointScaler::Update() {
  if (auto* j = Joint.Get())
    if (!(j->anchor() == m_Anchor)) j->SetAnchor(m_Anchor);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::JointScaler);
