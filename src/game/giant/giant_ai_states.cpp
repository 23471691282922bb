/*
 * Makes the giant's decisions over time. The walk and idle states set a timer in StartState, run
 * it in Update and leave when it ends or when the player enters the reach; the attack state leaves
 * when its animation reports the end. Each change goes through CharacterGiant::StartAIState, which
 * switches the calling state's own object off, so code after such a call runs in a state that has
 * already been left.
 */
#include "game/giant/giant_ai_states.h"

#include "core/game_manager_base.h"
#include "game/characters/character_game_controller.h"
#include "game/giant/character_giant.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Characters {

using engine::Quaternion;
using engine::Vector3;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;
using eAIState = GiantAIBase::eAIState;

namespace {
// The giant's facing towards a point, about the vertical axis only; nothing when the point is straight above.
bool flatLookAt(const Vector3& i_From, const Vector3& i_To, Quaternion& o_Rotation) {
  Vector3 dir = i_To - i_From;
  dir.y = 0;
  // The limit is on the squared length, so it means 0.0001 units. Closer than that there is no
  // direction to build a rotation from, and o_Rotation is left untouched. From (0,0,0) to (3,5,4)
  // the direction used is (3,0,4).
  if (dir.sqrMagnitude() < 1e-8f) return false;
  o_Rotation = Quaternion::LookRotation(dir);
  return true;
}
}  // namespace

// Wait start -----------------------------------------------------------------------------------------------------

void GiantAIWaitStart::OnEnable() {
  m_Subscriptions.Add(GameManagerBase::OnLevelStarted, this, &GiantAIWaitStart::levelStartedCallback);
}

void GiantAIWaitStart::OnDisable() {
  m_Subscriptions.Clear();
}

void GiantAIWaitStart::levelStartedCallback() {
  if (!m_Giant) return;
  StartCoroutine(walkAfterDelay(m_DelayToWalk.Value()));
}

engine::Routine GiantAIWaitStart::walkAfterDelay(float i_Delay) {
  if (i_Delay > 0) co_await engine::WaitForSeconds(i_Delay);
  // The giant is fetched again after the wait, since it may be gone by then.
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartAIState(eAIState::WalkToPlayer);
}

void GiantAIWaitStart::Reflect(engine::Reflector& r) {
  GiantAIBase::Reflect(r);
  r.Field("m_DelayToWalk", m_DelayToWalk);
}

// Walk to the player ---------------------------------------------------------------------------------------------

void GiantAIWalkToPlayer::StartState() {
  GiantAIBase::StartState();
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartWalk();
  m_WalkData.TimeNow = m_WalkData.TimeRange.Value();
}

void GiantAIWalkToPlayer::Update() {
  CharacterGiant* giant = m_Giant.Get();
  if (!giant) return;
  m_WalkData.TimeNow -= engine::Time::deltaTime();
  // Returning here matters: the giant is idle now, and going on would still give it a new target
  // rotation.
  if (m_WalkData.TimeNow < 0) {
    giant->StartAIState(eAIState::Idle);
    return;
  }
  // Without a player it walks on as it faces.
  Quaternion facing;
  if (CharacterGamePlayer* player = CharacterPlayer())
    if (flatLookAt(transform().position(), player->transform().position(), facing)) giant->SetTargetRotation(facing);
}

void GiantAIWalkToPlayer::AttackTriggerUpdated(bool i_IsHave) {
  if (!i_IsHave) return;
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartAIState(eAIState::Attack);
}

void GiantAIWalkToPlayer::Reflect(engine::Reflector& r) {
  GiantAIBase::Reflect(r);
  r.Field("m_WalkData", m_WalkData);
}

// Idle -----------------------------------------------------------------------------------------------------------

void GiantAIIdle::StartState() {
  GiantAIBase::StartState();
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartIdle();
  m_IdleTimeData.Time = m_IdleTimeData.TimeRange.Value();
  m_IdleTimeData.TimeNow = 0;
  // Drawn once per idle, not once per entry: a player who steps in and out several times during
  // one idle meets the same answer each time.
  m_AttackData.IsAttack = m_AttackData.Chance.Value();
  m_AttackData.IsWasCheckAttack = false;
}

void GiantAIIdle::Update() {
  CharacterGiant* giant = m_Giant.Get();
  if (!giant) return;
  m_IdleTimeData.TimeNow += engine::Time::deltaTime();
  // The end of the idle is tested first. With a length of 1.2 and a minimum of 0.4, the reach is
  // looked at in the first frame past 0.4 and not again; with a length of 0.3 the giant is walking
  // before that look is due.
  if (m_IdleTimeData.TimeNow > m_IdleTimeData.Time) {
    giant->StartAIState(eAIState::WalkToPlayer);
  } else if (m_IdleTimeData.TimeNow > m_AttackData.MinIdleTimeToAttack && !m_AttackData.IsWasCheckAttack) {
    m_AttackData.IsWasCheckAttack = true;
    if (giant->IsHaveTriggerAttack()) giant->StartAIState(eAIState::Attack);
  }
}

void GiantAIIdle::AttackTriggerUpdated(bool i_IsHave) {
  if (!i_IsHave || !m_AttackData.IsAttack) return;
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartAIState(eAIState::Attack);
}

void GiantAIIdle::Reflect(engine::Reflector& r) {
  GiantAIBase::Reflect(r);
  r.Field("m_IdleTimeData", m_IdleTimeData);
  r.Field("m_AttackData", m_AttackData);
}

// Attack ---------------------------------------------------------------------------------------------------------

void GiantAIAttack::StartState() {
  GiantAIBase::StartState();
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartAttack();
  m_LookToPlayerData.TimeNow = m_LookToPlayerData.Time;
}

// StartAIState calls this on every change to another state, even when the attack was not the
// current one. The object's own flag tells the two cases apart, and it has to be read before the
// base call clears it.
void GiantAIAttack::StopState() {
  // Left mid-swing (the battle began) the blow never lands, so its marker goes; after a blow it is gone already.
  bool cutShort = gameObject().activeSelf();
  GiantAIBase::StopState();
  if (cutShort)
    if (CharacterGiant* giant = m_Giant.Get()) giant->StopAttack();
}

void GiantAIAttack::Update() {
  CharacterGiant* giant = m_Giant.Get();
  CharacterGamePlayer* player = CharacterPlayer();
  // Once the aiming time is used up the facing stays fixed, so a player can still step aside
  // before the blow lands.
  if (!giant || !player || !m_LookToPlayerData.IsWork || m_LookToPlayerData.TimeNow <= 0) return;
  float dt = engine::Time::deltaTime();
  m_LookToPlayerData.TimeNow -= dt;
  engine::Transform& t = giant->transform();
  Quaternion facing;
  // The step is a share of the turn that remains, so the giant slows as it lines up. At 60 frames
  // per second 6 / 60 = 0.1, and a 90 degree turn shrinks to 81, then 72.9.
  if (flatLookAt(t.position(), player->transform().position(), facing))
    t.SetRotation(Quaternion::Slerp(t.rotation(), facing, m_LookToPlayerData.LerpPower * dt));
}

// Arrives through CharacterGiant::AnimationEvent. Update never leaves this state, so without the
// clip's event the giant would stay in it until the battle begins.
void GiantAIAttack::AttackFinished() {
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartAIState(eAIState::Idle);
}

void GiantAIAttack::Reflect(engine::Reflector& r) {
  GiantAIBase::Reflect(r);
  r.Field("m_LookToPlayerData", m_LookToPlayerData);
}

// Idle to ball ---------------------------------------------------------------------------------------------------

void GiantAIIdleToBall::StartState() {
  GiantAIBase::StartState();
  // This state has no Update or event handlers of its own, so reach and animation reports end in
  // the base's empty ones.
  if (CharacterGiant* giant = m_Giant.Get()) giant->StartIdle();
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIWaitStart);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIWalkToPlayer);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIIdle);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIJumpToPlayer);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIAttack);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::GiantAIIdleToBall);
