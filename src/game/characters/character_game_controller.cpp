/*
 * Drives the collectors through the crowd phase and into the ball jump. Level and arena events set
 * the state, and movement belongs to CollectCrowd alone. The player's input callbacks only record
 * the wish to walk and a heading, which Update turns into motion each frame; the enemy instead
 * gives a navigation agent a crowd member to run to and chooses again when that target is no
 * longer available. Both take their speed from the config, scaled by a factor for the number of
 * members collected.
 */
#include "game/characters/character_game_controller.h"

#include <cmath>

#include "core/game_config.h"
#include "core/game_manager.h"
#include "game/arena/arena.h"
#include "game/characters/character_game.h"
#include "game/characters/character_pickup.h"
#include "game/characters/skin_base.h"
#include "input/button_joystick_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/render/camera.h"

namespace QB::Game::Characters {

using engine::Quaternion;
using engine::Vector3;
using Objects::Arena;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

// Base -----------------------------------------------------------------------------------------------------------

void CharacterGameControllerBase::Awake() {
  if (!m_CharacterGame) m_CharacterGame = GetComponent<CharacterGame>();
  if (!m_CharacterController) m_CharacterController = GetComponent<engine::physics::CharacterController>();
}

void CharacterGameControllerBase::OnEnable() {
  m_Subscriptions.Add(GameManagerBase::OnLevelStarted, this, &CharacterGameControllerBase::levelstartedCallback);
  m_Subscriptions.Add(Arena::OnStartToBall, this, &CharacterGameControllerBase::startToBallCallback);
}

void CharacterGameControllerBase::OnDisable() {
  m_Subscriptions.Clear();
}

void CharacterGameControllerBase::levelstartedCallback() { SetState(eState::CollectCrowd); }

void CharacterGameControllerBase::startToBallCallback(Arena* i_Arena) {
  // The state changes first, so the walk flag is already cleared when the jump is triggered.
  SetState(eState::AnimationToBalls);
  if (CharacterGame* c = m_CharacterGame.Get()) c->StartAnimationToBalls();
}

void CharacterGameControllerBase::SetState(eState i_State) {
  m_State = i_State;
  if (i_State == eState::AnimationToBalls) startIdle();
}

void CharacterGameControllerBase::startWalk() {
  if (CharacterGame* c = m_CharacterGame.Get())
    if (auto* a = c->animator()) a->SetBool(k_Walk, true);
}

void CharacterGameControllerBase::startIdle() {
  if (CharacterGame* c = m_CharacterGame.Get())
    if (auto* a = c->animator()) a->SetBool(k_Walk, false);
}

void CharacterGameControllerBase::Reflect(engine::Reflector& r) {
  r.Field("m_CharacterGame", m_CharacterGame);
  r.Field("m_CharacterController", m_CharacterController);
}

// Player ---------------------------------------------------------------------------------------------------------

namespace {
const Data::CharacterData& playerData() { return Data::GameConfig::Current().Settings.PlayerCharacter; }
const Data::CharacterData& enemyData() { return Data::GameConfig::Current().Settings.EnemyCharacter; }
// A missing character counts as an empty collection, so the speed methods still have a count to
// look up.
int countOf(const engine::Ref<CharacterGame>& c) { return c ? c->PickupCount() : 0; }
}  // namespace

float CharacterGamePlayer::Velocity() const {
  // Worked out afresh on each call, so a pickup changes the pace on the next Update. A base speed
  // of 10 with a factor of 0.8 gives 8.
  return playerData().Movement.Velocity * playerData().PickupVelocityKof.GetVelocityKof(countOf(m_CharacterGame));
}

float CharacterGamePlayer::RotationVelocity() const { return playerData().Movement.RotationVelocity; }

void CharacterGamePlayer::OnEnable() {
  CharacterGameControllerBase::OnEnable();
  // These join the base's subscriptions in the same list, so the base OnDisable drops them too.
  m_Subscriptions.Add(Input::ButtonJoystickBase::OnTapDown, this, &CharacterGamePlayer::tapDownCallback);
  m_Subscriptions.Add(Input::ButtonJoystickBase::OnTapUp, this, &CharacterGamePlayer::tapUpCallback);
  m_Subscriptions.Add(Input::ButtonJoystickBase::OnDrag, this, &CharacterGamePlayer::dragCallback);
}

void CharacterGamePlayer::tapDownCallback() {
  // A press before the crowd phase is ignored and not remembered: walking needs a new press after
  // the phase has begun.
  if (m_State != eState::CollectCrowd) return;
  startWalk();
  m_WalkData.IsWork = true;
}

void CharacterGamePlayer::tapUpCallback() {
  // A release after the phase has ended leaves IsWork as it was; the state check in Update is what
  // keeps the character from walking then.
  if (m_State != eState::CollectCrowd) return;
  startIdle();
  m_WalkData.IsWork = false;
}

void CharacterGamePlayer::dragCallback(engine::Vector2 i_Drag, float i_Power, engine::Vector2 i_MouseScreenPosition) {
  // The drag is in the screen's plane: turn it by the camera's orientation and lay it on the ground.
  Quaternion view = Quaternion::identity();
  if (engine::render::Camera* cam = engine::render::Camera::main()) view = cam->transform().rotation();
  // With the camera tilted 45 degrees down, a drag straight up turns into (0, 0.71, 0.71).
  // Dropping y and normalizing gives (0, 0, 1), so the tilt does not shorten the direction.
  Vector3 dir = view * Vector3{i_Drag.x, i_Drag.y, 0};
  dir.y = 0;
  dir = dir.normalized();
  // A drag with no direction left on the ground keeps the previous heading.
  if (dir.sqrMagnitude() == 0) return;
  // The angle is measured from +z toward +x, hence x before z: (0, 0, 1) gives 0 degrees and (1,
  // 0, 0) gives 90.
  m_WalkData.RotationTarget = Quaternion::AngleAxis(std::atan2(dir.x, dir.z) * engine::Mathf::Rad2Deg, Vector3::up());
  m_WalkData.HasRotationTarget = true;
}

void CharacterGamePlayer::Update() {
  float dt = engine::Time::deltaTime();
  CharacterGame* character = m_CharacterGame.Get();
  engine::physics::CharacterController* mover = m_CharacterController.Get();
  if (character && character->Health().Now() > 0 && mover && m_State == eState::CollectCrowd) {
    engine::Transform& t = transform();
    // Before the first drag there is no heading to turn to, and the character walks the way it
    // already faces. The turn is limited per frame: 360 degrees per second over 0.02 s allows 7.2
    // degrees.
    if (m_WalkData.IsWork && m_WalkData.HasRotationTarget)
      t.SetRotation(Quaternion::RotateTowards(t.rotation(), m_WalkData.RotationTarget, RotationVelocity() * dt));
    // Forward is read after the turn, so the step already follows the new heading.
    Vector3 move = m_WalkData.IsWork ? t.forward() * (Velocity() * dt) : Vector3{};
    // Knock-back is added whether or not the player is walking, so a standing character is pushed
    // too.
    move += m_DamageData.DirNow() * dt;
    // Acts as a constant vertical speed: nothing builds up from one frame to the next.
    move.y += WalkData::Gravity * dt;
    mover->Move(move);
  }
  // Outside the condition, so the time since the last hit keeps counting while the character may
  // not move.
  m_DamageData.m_TimeNow += dt;
}

void CharacterGamePlayer::OnDamaged(int i_Damage, const Vector3& i_Position, const Vector3& i_Dir) {
  CharacterGame* character = m_CharacterGame.Get();
  if (!character || character->Health().Now() <= 0) return;
  // A new hit restarts the clock and replaces the earlier push; the two are not added up.
  m_DamageData.m_TimeNow = 0;
  m_DamageData.m_Dir = i_Dir * m_DamageData.m_Power;
}

void CharacterGamePlayer::Reflect(engine::Reflector& r) {
  CharacterGameControllerBase::Reflect(r);
  r.Field("m_DamageData", m_DamageData);
}

// Enemy ----------------------------------------------------------------------------------------------------------

bool CharacterGameEnemy::AIData::IsGoodTarget() const { return CurrentTarget && CurrentTarget->IsCanPickup(); }

float CharacterGameEnemy::Velocity() const {
  // The agent does not ask for this value; it moves at what SetSpeed last gave it, so a changed
  // count needs another SetSpeed.
  return enemyData().Movement.Velocity * enemyData().PickupVelocityKof.GetVelocityKof(countOf(m_CharacterGame));
}

float CharacterGameEnemy::RotationVelocity() const { return enemyData().Movement.RotationVelocity; }

void CharacterGameEnemy::Start() {
  if (CharacterGame* c = m_CharacterGame.Get())
    if (SkinBase* skin = c->Skin()) skin->SetMainColor(Data::GameConfig::Current().Settings.EnemyCharacter.Colors.GetNewRandomColor());
  if (!m_Agent) m_Agent = GetComponent<engine::nav::NavMeshAgent>();
  if (engine::nav::NavMeshAgent* agent = m_Agent.Get()) {
    // Random priorities make it unlikely that two agents meeting each other rank the same when one
    // has to give way.
    agent->SetAvoidancePriority(engine::Random::Range(1, 100));
    agent->SetAngularSpeed(RotationVelocity());
    agent->SetSpeed(Velocity());
  }
}

void CharacterGameEnemy::OnEnable() {
  CharacterGameControllerBase::OnEnable();
  // Both events are shared by all characters, so an enemy hears of every pickup and death, not
  // just those it took part in.
  m_Subscriptions.Add(CharacterPickup::OnPickuped, this, &CharacterGameEnemy::pickupedCallback);
  m_Subscriptions.Add(CharacterBase::OnDie, this, &CharacterGameEnemy::characterDieCallback);
}

// Does not call the base version, so it has to stop the walk itself.
void CharacterGameEnemy::SetState(eState i_State) {
  m_State = i_State;
  if (i_State == eState::AnimationToBalls) {
    startIdle();
    // Comes after startIdle, which still gives the agent an order. Once off, the agent no longer
    // steers the transform that the jump lifts.
    if (engine::nav::NavMeshAgent* agent = m_Agent.Get()) agent->SetEnabled(false);
  } else if (i_State == eState::CollectCrowd) {
    chooseTarget();
  }
}

void CharacterGameEnemy::chooseTarget() {
  // The arena is looked up when first needed and then kept; without one the enemy stands idle.
  if (!m_Arena) m_Arena = Arena::Instance();
  Arena* arena = m_Arena.Get();
  if (!arena) {
    startIdle();
    return;
  }
  m_AIData.CurrentTarget = arena->GetRandomCloseCharacter(transform().position());
  if (m_AIData.CurrentTarget) {
    startWalk();
  } else {
    startIdle();
  }
}

void CharacterGameEnemy::recheckTarget() {
  // A target that can still be picked up is kept, so enemies do not change course at every event.
  // One left idle without a target tries again on each.
  if (m_State == eState::CollectCrowd && !m_AIData.IsGoodTarget()) chooseTarget();
}

void CharacterGameEnemy::pickupedCallback(CharacterPickup* i_Pickup) {
  recheckTarget();
  if (engine::nav::NavMeshAgent* agent = m_Agent.Get()) agent->SetSpeed(Velocity());
}

// The character passed in is not looked at; the check is on this enemy's own target.
void CharacterGameEnemy::characterDieCallback(CharacterBase* i_Character) { recheckTarget(); }

void CharacterGameEnemy::startWalk() {
  CharacterGameControllerBase::startWalk();
  engine::nav::NavMeshAgent* agent = m_Agent.Get();
  if (agent && m_AIData.CurrentTarget) {
    // The target's position is taken once, at the moment of choosing; the agent is not told of
    // later movement.
    agent->SetDestination(m_AIData.CurrentTarget->transform().position());
    // Undoes the stop that startIdle left on the agent; a new destination alone does not clear
    // that flag.
    agent->SetIsStopped(false);
  }
}

void CharacterGameEnemy::startIdle() {
  CharacterGameControllerBase::startIdle();
  if (engine::nav::NavMeshAgent* agent = m_Agent.Get()) agent->SetIsStopped(true);
}

void CharacterGameEnemy::Reflect(engine::Reflector& r) {
  CharacterGameControllerBase::Reflect(r);
  // The target and the arena are left out because they are found during play.
  r.Field("m_Agent", m_Agent);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterGamePlayer);
ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterGameEnemy);
