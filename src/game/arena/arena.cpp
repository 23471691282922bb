/*
 * Runs a level's arena from placing the characters to the fight of the balls. Start spawns the
 * player, the enemies and the crowd; pickup and death events then feed updateProgression, and a
 * completed crowd schedules the one-time change to balls. Balls that announce themselves fill
 * m_Balls, which serves the choice of attack targets and the check for living enemies. The cameras
 * are switched along the same path: character, ball, win. Positions are measured from the world
 * origin, so the arena has to be centred there.
 */
#include "game/arena/arena.h"

#include <algorithm>
#include <cmath>

#include "core/game_config.h"
#include "core/game_manager.h"
#include "game/arena/arena_ground.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_pickup.h"
#include "game/managers/timer_to_battle_manager.h"
#include "game/objects/follow_position.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "ui/input_manager.h"

namespace QB::Game::Objects {

using Characters::CharacterBase;
using Characters::CharacterPickup;
using engine::Vector3;
using TovrinSDKSlim::GameManagerV1::GameManagerBase;

// Spawn geometry -------------------------------------------------------------------------------------------------

int Arena::CrowdSpawnData::GetCrowdCount(float i_Radius) const {
  // Round half to even, as the count of a ground of any size must not depend on which way halves go by habit.
  const double count = std::nearbyint(0.1 * m_Density * engine::Mathf::PI * double(i_Radius) * double(i_Radius));
  // A ground made huge by its data would otherwise spawn millions and never finish the level's build.
  return int(std::clamp(count, 0.0, double(k_MaxCrowdCount)));
}

// Rejection sampling with a bound: the first candidate outside the holes wins, and after 20 misses
// the best of the rejected ones is returned, so a crowded ground still gets a position, possibly
// inside a hole.
Vector3 Arena::CrowdSpawnData::GetNewRandomPosition(float i_Radius) const {
  Vector3 fallback;
  float fallbackMin = -1;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Uniform in distance, not area: the crowd gathers towards the centre.
    float theta = engine::Random::Range(-engine::Mathf::PI, engine::Mathf::PI);
    float d = engine::Random::Range(0.f, i_Radius);
    Vector3 candidate{d * std::sin(theta), 0, d * std::cos(theta)};
    bool clear = true;
    // Squared distance to the nearest hole centre; -1 stands for none measured yet, which no real
    // square can equal.
    float nearest = -1;
    for (const HoleData& h : m_HoleDatas) {
      float s = (candidate - h.Position).sqrMagnitude();
      if (s < h.RadiusSqr()) clear = false;
      if (nearest < 0 || s < nearest) nearest = s;
    }
    if (clear) return candidate;
    // Keeps the rejected candidate whose nearest hole centre is farthest away: with nearest
    // squares of 0.5, 2 and 1 the second one stays.
    if (attempt == 0 || nearest > fallbackMin) {
      fallback = candidate;
      fallbackMin = nearest;
    }
  }
  return fallback;
}

void Arena::CharacterRadiusData::Reflect(engine::Reflector& r) {
  r.Field("Giant", Giant);
  r.Field("Enemy", Enemy);
  r.Field("Player", Player);
  r.Field("Crowd", Crowd);
}

void Arena::CrowdSpawnData::Reflect(engine::Reflector& r) {
  r.Field("m_CharacterRadiusData", m_CharacterRadiusData);
  r.Field("m_Density", m_Density, engine::Limit{0, 100});
}

void Arena::SpawnCircleData::Reflect(engine::Reflector& r) {
  r.Field("Radius", Radius);
  r.Field("AddAngle", AddAngle);
}

void Arena::CamerasData::Reflect(engine::Reflector& r) {
  r.Field("GameplayCharacter", GameplayCharacter);
  r.Field("GameplayCharacterFollow", GameplayCharacterFollow);
  r.Field("GameplayBall", GameplayBall);
  r.Field("GameplayBallFollow", GameplayBallFollow);
  r.Field("DelayToActivateLevelWin", DelayToActivateLevelWin);
  r.Field("LevelWin", LevelWin);
  r.Field("LevelWinFollow", LevelWinFollow);
}

void Arena::TemplatesData::Reflect(engine::Reflector& r) {
  r.Field("Enemy", Enemy);
  r.Field("Player", Player);
  r.Field("Crowd", Crowd);
  // Each Require repeats the name given to a Field above it, so the two strings have to change
  // together.
  r.Require("Player");
  r.Require("Crowd");
}

void Arena::Reflect(engine::Reflector& r) {
  r.Field("m_Ground", m_Ground);
  r.Require("m_Ground");
  r.Field("m_CharactersParent", m_CharactersParent);
  r.Require("m_CharactersParent");
  r.Field("m_CrowdSpawnData", m_CrowdSpawnData);
  r.Field("m_CamerasData", m_CamerasData);
  r.Field("m_Giant", m_Giant);
  r.Field("m_SpawnData", m_SpawnData);
  r.Field("m_TemplatesData", m_TemplatesData);
  r.Require("m_TemplatesData");
}

// Lifecycle ------------------------------------------------------------------------------------------------------

void Arena::OnEnable() {
  m_Subscriptions.Add(CharacterPickup::OnPickuped, this, &Arena::pickupedCallback);
  m_Subscriptions.Add(CharacterBase::OnDie, this, &Arena::characterDieCallback);
  m_Subscriptions.Add(BallBase::OnInited, this, &Arena::ballInitedCallback);
  m_Subscriptions.Add(BallBase::OnDie, this, &Arena::ballDieCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelCompleted, this, &Arena::levelCompletedCallback);
  m_Subscriptions.Add(GameManagerBase::OnLevelFailed, this, &Arena::levelFailedCallback);
  // Both kinds of failure share one handler, which may run twice for a level because it only
  // clears follow targets.
  m_Subscriptions.Add(GameManagerBase::OnLevelFailedNoContinue, this, &Arena::levelFailedCallback);
  m_Subscriptions.Add(Managers::TimerToBattleManager::OnTimerCompleted, this, &Arena::timerCompletedCallback);
  m_Subscriptions.Add(TovrinSDKSlim::InputManager::OnPickupAllDebug, this, &Arena::pickupAllDebugCallback);
}

void Arena::OnDisable() {
  m_Subscriptions.Clear();
}

// The character camera leads until the player's ball is initialised; ballInitedCallback then swaps
// it for the ball camera.
void Arena::Start() {
  spawn(Data::GameConfig::Current().Levels.GetNewRandomCharacterCount());
  if (auto* c = m_CamerasData.GameplayBall.Get()) c->SetEnabled(false);
  if (auto* c = m_CamerasData.LevelWin.Get()) c->SetEnabled(false);
  if (auto* c = m_CamerasData.GameplayCharacter.Get()) c->SetEnabled(true);
}

// Size is a diameter. It is read afresh on each call, so limits based on the radius follow the
// ground while activateBallsIfNeed resizes it; a missing ground counts as size 1, radius 0.5.
float Arena::groundRadius() const {
  const ArenaGround* g = m_Ground.Get();
  return (g ? g->Size() : 1.f) * 0.5f;
}

// Places n characters evenly on a circle, the first being the player, then fills the ground with
// crowd. Each placed character adds a hole, so the order matters: the characters and the giant
// must be in before the crowd looks for free positions.
void Arena::spawn(int n) {
  Data::GameConfig::Current().Settings.EnemyCharacter.Colors.InitNewFreeColors();
  engine::Transform* parent = m_CharactersParent.Get();
  if (parent)
    for (engine::Transform* child : parent->children()) engine::Destroy(&child->gameObject());
  m_Pickups.clear();
  m_CrowdSpawnData.Clear();

  float r = groundRadius();
  // The count comes from the full radius, although positions are drawn 1.5 inside the edge. A
  // density of 1 on radius 10 gives 0.1 * pi * 100 = 31.4, so 31 members.
  int crowd = m_CrowdSpawnData.GetCrowdCount(r);
  SpawnCircleData circle;
  if (!m_SpawnData.m_SpawnCircleDatas.empty()) {
    auto& list = m_SpawnData.m_SpawnCircleDatas;
    circle = list[size_t(engine::Random::Range(0, int(list.size())))];
  }
  for (int i = 0; i < n; ++i) {
    // Starting at 180 degrees puts the player at (0, 0, -Radius). With n = 4 the enemies follow at
    // 270, 360 and 450 degrees. With n = 0 the loop body, and so the division, is never reached.
    float a = 360.f * float(i) / float(n) + 180.f;
    float rad = a * engine::Mathf::Deg2Rad;
    Vector3 position{std::sin(rad) * circle.Radius, 0, std::cos(rad) * circle.Radius};
    // The yaw reuses the position's angle, so AddAngle is relative to the outward direction: for a
    // template whose front is +z, 0 looks away from the centre and 180 looks at it.
    engine::Quaternion facing = engine::Quaternion::AngleAxis(a + circle.AddAngle, Vector3::up());
    if (i == 0) {
      engine::GameObject* player = engine::Instantiate(m_TemplatesData.Player, position, facing, parent);
      if (FollowPosition* follow = m_CamerasData.GameplayCharacterFollow.Get())
        follow->Follow = player ? &player->transform() : nullptr;
      m_CrowdSpawnData.AddHolePlayer(position);
    } else {
      engine::Instantiate(m_TemplatesData.Enemy, position, facing, parent);
      m_CrowdSpawnData.AddHoleEnemy(position);
    }
  }
  if (Data::GameConfig::Current().GamePlay.AddGiant) {
    // The giant stands in the centre, and its hole keeps the crowd from spawning inside it.
    m_CrowdSpawnData.AddHoleGiant(Vector3::zero());
    if (m_Giant) m_Giant->SetActive(true);
  } else if (m_Giant) {
    m_Giant->SetActive(false);
  }
  for (int i = 0; i < crowd; ++i) {
    Vector3 p = m_CrowdSpawnData.GetNewRandomPosition(r - 1.5f);
    // Added before the next draw, so later members also keep clear of this one.
    m_CrowdSpawnData.AddHoleCrowd(p);
    float facing = float(engine::Random::Range(0, 360));
    engine::GameObject* go = engine::Instantiate(
        m_TemplatesData.Crowd, p, engine::Quaternion::AngleAxis(facing, Vector3::up()), parent);
    // Only objects that carry a CharacterPickup enter m_Pickups and count towards the progress.
    if (CharacterPickup* member = go ? go->GetComponent<CharacterPickup>() : nullptr) m_Pickups.emplace_back(member);
  }
}

// Crowd bookkeeping ----------------------------------------------------------------------------------------------

int Arena::DieCount() const {
  // Destroyed members are skipped here because PickedupCount counts them; Progression adds the two
  // numbers.
  int n = 0;
  for (auto& p : m_Pickups)
    if (p && p->IsDie()) ++n;
  return n;
}

int Arena::PickedupCount() const {
  int n = 0;
  for (auto& p : m_Pickups)
    if (!p || p->IsPickuped()) ++n;  // a member destroyed with its object is gone as well
  return n;
}

float Arena::Progression() const {
  // An empty crowd reports 0 instead of dividing by zero. With 40 members, 10 dead and 20 picked
  // up, the result is 0.75.
  int count = Count();
  return count == 0 ? 0.f : float(DieCount() + PickedupCount()) / float(count);
}

void Arena::updateProgression() {
  OnProgressionUpdated.Raise(this, Progression());
  // This runs again on each later pickup or death, so OnPickupCompleted can be raised more than
  // once; activateBallsIfNeed guards itself against that.
  if (IsCompleted()) {
    OnPickupCompleted.Raise(this);
    activateBallsIfNeed();
  }
}

void Arena::pickupedCallback(CharacterPickup* i_Pickup) {
  // The flag is up only while StartPickupAnimation runs without a collector, so a forced pickup is
  // counted only if OnPickuped is raised before that call returns.
  if (m_ForcingPickup) ++m_VanishedCount;
  updateProgression();
}

void Arena::characterDieCallback(CharacterBase* i_Character) { updateProgression(); }

void Arena::timerCompletedCallback() { PickupAllCrowd(); }
void Arena::pickupAllDebugCallback() { PickupAllCrowd(); }

void Arena::PickupAllCrowd() {
  if (IsCompleted()) return;
  m_ForcingPickup = true;
  // Iterates over a copy, because each pickup raises events whose listeners could change m_Pickups
  // during the loop. Every reference is tested at its turn, as an earlier pickup may have
  // destroyed the object.
  std::vector<engine::Ref<CharacterPickup>> free(m_Pickups);
  for (auto& p : free)
    if (p && p->IsCanPickup()) p->StartPickupAnimation();
  m_ForcingPickup = false;
}

void Arena::PickupWithoutCollector(CharacterPickup* i_Pickup) {
  if (!i_Pickup || !i_Pickup->IsCanPickup()) return;
  // Restores the previous value rather than false, so a call made from within PickupAllCrowd
  // leaves the flag up for the rest of that loop.
  bool forcing = m_ForcingPickup;
  m_ForcingPickup = true;
  i_Pickup->StartPickupAnimation();
  m_ForcingPickup = forcing;
}

void Arena::activateBallsIfNeed() {
  if (m_IsBalls) return;
  // Set before the wait, so further completion events during the delay do not schedule a second
  // change.
  m_IsBalls = true;
  // A delay of zero or less in the settings becomes a millisecond.
  float delay = std::max(0.001f, Data::GameConfig::Current().GamePlay.DelayToChangeToBalls);
  engine::Ref<Arena> self(this);
  // Real time for the wait; no identifier on either tween, so a game reset kills them.
  engine::tween::DelayedCall(
      delay,
      [self] {
        // The arena may be destroyed during the wait, hence the reference instead of a captured
        // this.
        Arena* arena = self.Get();
        if (!arena) return;
        if (ArenaGround* ground = arena->m_Ground.Get()) {
          engine::Ref<ArenaGround> g(ground);
          // Taken when the delay ends, not when it was scheduled. A size of 20 with a
          // GroundSizeInBalls of 1.5 goes to 30.
          float from = ground->Size();
          engine::tween::To([g] { return g ? g->Size() : 0.f; },
                            [g](float v) {
                              if (g) g->SetSize(v);
                            },
                            from * Data::GameConfig::Current().GamePlay.GroundSizeInBalls, 0.35f)
              .SetEase(engine::tween::Ease::OutSine)
              .SetTarget(ground);
        }
        // Raised as the resizing starts, not when it ends: listeners that ask for the radius now
        // still get the old size.
        OnStartToBall.Raise(arena);
      },
      true)
      .SetTarget(this);
}

// Balls ----------------------------------------------------------------------------------------------------------

void Arena::ballInitedCallback(BallBase* i_Ball) {
  // Balls of every type are recorded; only the player's goes on to move the cameras.
  m_Balls.emplace_back(i_Ball);
  if (i_Ball->TypeCharacter() != CharacterBase::eType::Player) return;
  if (FollowPosition* f = m_CamerasData.GameplayBallFollow.Get()) f->Follow = &i_Ball->transform();
  if (FollowPosition* f = m_CamerasData.LevelWinFollow.Get()) f->Follow = &i_Ball->transform();
  // The new camera is switched on before the old one goes off, so there is no moment with neither
  // enabled.
  if (auto* c = m_CamerasData.GameplayBall.Get()) c->SetEnabled(true);
  if (auto* c = m_CamerasData.GameplayCharacter.Get()) c->SetEnabled(false);
}

// Relies on IsDie being true already when OnDie is raised; otherwise the last enemy would count
// itself as alive. Any ball's death is checked, so the event repeats if another ball dies after
// the last enemy.
void Arena::ballDieCallback(BallBase* i_Ball) {
  for (auto& b : m_Balls)
    if (b && b->TypeCharacter() == CharacterBase::eType::Enemy && !b->IsDie()) return;
  OnAllEnemiesDied.Raise(this);
}

// LevelWinFollow is left out, so the win camera keeps the player's ball as its target.
void Arena::stopCameraFollow() {
  if (FollowPosition* f = m_CamerasData.GameplayBallFollow.Get()) f->Follow = nullptr;
  if (FollowPosition* f = m_CamerasData.GameplayCharacterFollow.Get()) f->Follow = nullptr;
}

void Arena::levelCompletedCallback() {
  stopCameraFollow();
  engine::Ref<engine::render::VirtualCamera> win = m_CamerasData.LevelWin;
  engine::tween::DelayedCall(
      m_CamerasData.DelayToActivateLevelWin,
      [win] {
        if (win) win->SetEnabled(true);
      },
      true)
      .SetTarget(this);
}

void Arena::levelFailedCallback() { stopCameraFollow(); }

// Aims up to 5 units past the target so the ball drives through it, taking the farthest point that
// stays inside the ground less 1. On radius 10 (limit 9), a ball at x = -4 and a target at x = 6
// try 11, 10 and 9, then return 8. If even the target's own position is out of bounds, it is
// returned unchanged.
Vector3 Arena::getAttackPosition(const Vector3& i_BallPosition, const Vector3& i_Target) const {
  Vector3 delta = i_Target - i_BallPosition;
  Vector3 dir = delta.normalized();
  float dist = delta.magnitude();
  float limit = groundRadius() - 1;
  for (int k = 5; k >= 0; --k) {
    Vector3 candidate = i_BallPosition + dir * (dist + float(k));
    if (candidate.magnitude() < limit) return candidate;
  }
  return i_Target;
}

Vector3 Arena::GetAttackToPlayerPosition(BallBase* i_Ball) {
  for (auto& b : m_Balls)
    if (b && b->TypeCharacter() == CharacterBase::eType::Player && !b->IsDie())
      return getAttackPosition(i_Ball->transform().position(), b->transform().position());
  // Without a living player ball the attack goes to the centre of the arena.
  return Vector3::zero();
}

Vector3 Arena::GetAttackToEnemyPosition(BallBase* i_Ball) {
  std::vector<BallBase*> enemies;
  for (auto& b : m_Balls)
    if (b && b.Get() != i_Ball && b->TypeCharacter() == CharacterBase::eType::Enemy && !b->IsDie())
      enemies.push_back(b.Get());
  // The last enemy standing has no rival left and turns to the player.
  if (enemies.empty()) return GetAttackToPlayerPosition(i_Ball);
  BallBase* target = enemies[size_t(engine::Random::Range(0, int(enemies.size())))];
  return getAttackPosition(i_Ball->transform().position(), target->transform().position());
}

// The pair is matched in either order, and one without an entry may hit at once. A pair that hit
// at time 10 may hit again only after 10 + k_HitWindow.
bool Arena::IsCanHit(BallBase* a, BallBase* b) const {
  for (const auto& h : m_BallHitHelperDatas)
    if ((h.Ball01 == a && h.Ball02 == b) || (h.Ball01 == b && h.Ball02 == a))
      return engine::Time::time() - h.TimeHit > k_HitWindow;
  return true;
}

// Keeps one entry per pair by refreshing its time, so IsCanHit can stop at the first match; 4
// balls need at most 6 entries.
void Arena::AddBallHit(BallBase* a, BallBase* b) {
  for (auto& h : m_BallHitHelperDatas)
    if ((h.Ball01 == a && h.Ball02 == b) || (h.Ball01 == b && h.Ball02 == a)) {
      h.TimeHit = engine::Time::time();
      return;
    }
  m_BallHitHelperDatas.push_back({engine::Ref<BallBase>(a), engine::Ref<BallBase>(b), engine::Time::time()});
}

// Targets --------------------------------------------------------------------------------------------------------

CharacterPickup* Arena::GetRandomCloseCharacter(const Vector3& i_Position) {
  // Keeps the nearest k_RandomCount candidates sorted by squared distance, then picks one of them
  // at random. If the limit were 3 and the list held 1, 4 and 9, a new 2 would make it 1, 2, 4 and
  // push out 9. The list holds plain pointers, so it is rebuilt on each call.
  m_Closecharacters.clear();
  for (auto& ref : m_Pickups) {
    CharacterPickup* p = ref.Get();
    if (!p || !p->IsCanPickup()) continue;
    float s = (p->transform().position() - i_Position).sqrMagnitude();
    auto it = std::find_if(m_Closecharacters.begin(), m_Closecharacters.end(),
                           [s](const CloseCharacterData& d) { return d.DistanceSqr > s; });
    if (it != m_Closecharacters.end()) {
      m_Closecharacters.insert(it, {p, s});
      if (int(m_Closecharacters.size()) > k_RandomCount) m_Closecharacters.pop_back();
    } else if (int(m_Closecharacters.size()) < k_RandomCount) {
      m_Closecharacters.push_back({p, s});
    }
  }
  if (m_Closecharacters.empty()) return nullptr;
  return m_Closecharacters[size_t(engine::Random::Range(0, int(m_Closecharacters.size())))].Character;
}

Vector3 Arena::GetRandomPoint(const Vector3& i_HolePosition, float i_HoleRadius) {
  // A separate helper leaves the crowd's holes untouched. The hole's height is dropped because
  // candidates lie at y = 0 and the distance test would otherwise include it. After 20 failed
  // draws the point can still lie inside the hole.
  m_RandomPointHelper.Clear();
  m_RandomPointHelper.AddHole({i_HolePosition.x, 0, i_HolePosition.z}, i_HoleRadius);
  return m_RandomPointHelper.GetNewRandomPosition(groundRadius() - 1.5f);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::Arena);
