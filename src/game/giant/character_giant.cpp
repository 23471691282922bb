/*
 * Links the giant's AI states to its animator, weapon and triggers. A state decides and calls back
 * here, for example StartAttack, while reach changes and animation events go to the state
 * CurrentAIState finds. The states' active objects are the only record of which one is current.
 * Taking crowd members out of play depends on no state, and the start of the battle forces
 * IdleToBall from whatever state is on.
 */
#include "game/giant/character_giant.h"

#include "game/arena/arena.h"
#include "game/characters/character_pickup.h"
#include "game/giant/trigger_check_player.h"
#include "game/giant/weapon_hammer.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace QB::Game::Characters {

using eAIState = GiantAIBase::eAIState;

void CharacterGiant::initRefs() {
  CharacterWalk::initRefs();
  // A list that already has entries, such as one set through Reflect, is kept as it is; the
  // children are searched only when it is empty.
  if (m_AIStates.empty())
    for (GiantAIBase* state : GetComponentsInChildren<GiantAIBase>(true)) m_AIStates.emplace_back(state);
  if (!m_CheckPlayer) m_CheckPlayer = GetComponentInChildren<Objects::TriggerCheckPlayer>(true);
  if (!m_Weapon) m_Weapon = GetComponentInChildren<Objects::WeaponBase>(true);
}

void CharacterGiant::Start() {
  CharacterWalk::Start();
  StartAIState(eAIState::WaitStart);
}

void CharacterGiant::OnEnable() {
  CharacterWalk::OnEnable();
  if (Objects::TriggerCheckPlayer* reach = m_CheckPlayer.Get())
    m_Subscriptions.Add(reach->OnTriggerUpdated, this, &CharacterGiant::checkPlayerCallback);
  m_Subscriptions.Add(Objects::Arena::OnStartToBall, this, &CharacterGiant::startToBallCallback);
}

void CharacterGiant::OnDisable() {
  m_Subscriptions.Clear();
}

// States are visited in list order, so the new one can start before the old one stops: with Idle
// listed ahead of Attack, going from Attack to Idle has both objects on for a moment. Naming the
// current state again runs its StartState without a StopState. If no state matches, every one is
// stopped and CurrentAIState returns null.
void CharacterGiant::StartAIState(eAIState i_State) {
  // A copy: a state's start may run code that gathers again.
  std::vector<engine::Ref<GiantAIBase>> states = m_AIStates;
  for (auto& ref : states) {
    GiantAIBase* state = ref.Get();
    if (!state) continue;
    if (state->State() == i_State) {
      state->StartState();
    } else {
      state->StopState();
    }
  }
}

GiantAIBase* CharacterGiant::CurrentAIState() const {
  for (auto& ref : m_AIStates)
    if (GiantAIBase* state = ref.Get(); state && state->gameObject().activeSelf()) return state;
  return nullptr;
}

void CharacterGiant::StartAttack() {
  StartIdle();
  if (engine::anim::Animator* a = animator()) a->SetTrigger(k_Attack);
  if (Objects::WeaponBase* weapon = m_Weapon.Get()) weapon->StartAttack();
}

void CharacterGiant::StopAttack() {
  if (Objects::WeaponBase* weapon = m_Weapon.Get()) weapon->StopAttack();
}

bool CharacterGiant::IsHaveTriggerAttack() const {
  const Objects::TriggerCheckPlayer* reach = m_CheckPlayer.Get();
  return reach && reach->IsHaveTrigger();
}

void CharacterGiant::AnimationEvent(const std::string& i_EventName) {
  CharacterWalk::AnimationEvent(i_EventName);
  GiantAIBase* current = CurrentAIState();
  if (i_EventName == k_AttackFinished) {
    // Sent to whichever state is current; only GiantAIAttack overrides it, so a late event from a
    // clip that outlived its state does nothing.
    if (current) current->AttackFinished();
  } else if (i_EventName == k_AttackHammer) {
    // Only a swing of the crowd phase lands: a clip still running when the battle began strikes no one.
    if (current && current->State() == eAIState::Attack)
      if (Objects::WeaponBase* weapon = m_Weapon.Get()) weapon->Shoot();
  }
}

void CharacterGiant::checkPlayerCallback(Objects::TriggerCheckPlayer* i_Trigger, bool i_IsHave,
                                         CharacterGamePlayer* i_Player) {
  // Only changes arrive here. A player already inside when a state starts causes no call, which is
  // why GiantAIIdle also asks IsHaveTriggerAttack.
  if (GiantAIBase* current = CurrentAIState()) current->AttackTriggerUpdated(i_IsHave);
}

void CharacterGiant::startToBallCallback(Objects::Arena* i_Arena) {
  // The state goes first because its StartState calls StartIdle; in the other order that idle
  // would follow the start of the ball animation.
  StartAIState(eAIState::IdleToBall);
  StartAnimationToBalls();
}

void CharacterGiant::OnTriggerEnter(engine::physics::Collider& i_Other) {
  engine::GameObject& other = i_Other.gameObject();
  if (!other.CompareTag(Data::TagName(Data::eTags::CharacterCrowd))) return;
  CharacterPickup* member = other.GetComponent<CharacterPickup>();
  if (!member || !member->IsCanPickup()) return;
  // Through the arena when there is one, so the level counts the member as taken by no one.
  if (Objects::Arena* arena = Objects::Arena::Instance()) {
    arena->PickupWithoutCollector(member);
  } else {
    member->StartPickupAnimation();
  }
}

void CharacterGiant::Reflect(engine::Reflector& r) {
  CharacterWalk::Reflect(r);
  // The states, the reach and the weapon may be left unset: initRefs fills the empty ones from the
  // children.
  r.Field("m_AIStates", m_AIStates);
  r.Field("m_WalkVelocity", m_WalkVelocity);
  r.Field("m_CheckPlayer", m_CheckPlayer);
  r.Field("m_Weapon", m_Weapon);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterGiant);
