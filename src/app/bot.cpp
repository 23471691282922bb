#include "app/bot.h"

#include <cmath>

#include "game/arena/arena.h"
#include "game/arena/arena_ground.h"
#include "game/balls/ball_base.h"
#include "game/characters/character_game.h"
#include "game/characters/character_pickup.h"
#include "game/giant/character_giant.h"
#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"

namespace app {

using engine::Vector2;
using engine::Vector3;
using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Objects::Arena;
using QB::Game::Objects::BallBase;

namespace {
constexpr float k_DragPixels = 90.f;  // within the joystick's circle: the speed never depends on the power
constexpr int k_RescoreFrames = 6;
constexpr float k_GiantKeepAway = 8.f;  // from the giant's centre: its hammer lands about 3 units in front of it

Vector3 flat(Vector3 v) {
  v.y = 0;
  return v;
}

BallBase* playerBall(const Arena& arena) {
  for (const auto& b : arena.Balls())
    if (b && b->TypeCharacter() == CharacterBase::eType::Player) return b.Get();
  return nullptr;
}

// Leans a direction inwards near the rim, so neither a chase nor a ram carries the player off the ground.
Vector3 keepOn(Vector3 dir, const Vector3& at, float groundRadius, float safe) {
  float rim = at.magnitude() / std::max(groundRadius, 1.f);
  if (rim > safe && at.sqrMagnitude() > 1e-4f) dir = (dir + (-at.normalized()) * ((rim - safe) * 10.f)).normalized();
  return dir;
}
}  // namespace

std::optional<Bot::Kind> Bot::Parse(const std::string& name) {
  if (name == "smart") return Kind::Smart;
  if (name == "idle") return Kind::Idle;
  if (name == "reckless") return Kind::Reckless;
  return std::nullopt;
}

std::optional<Vector3> Bot::wantedDirection() {
  Arena* arena = Arena::Instance();
  if (!arena) return std::nullopt;
  float radius = (arena->Ground() ? arena->Ground()->Size() : 1.f) * 0.5f;

  Vector3 at;
  BallBase* ball = playerBall(*arena);
  if (ball) {
    if (ball->IsDie()) return std::nullopt;
    at = flat(ball->transform().position());
  } else {
    if (!m_Player) {
      for (CharacterGame* c : engine::FindObjectsOfType<CharacterGame>())
        if (c->TypeCharacter() == CharacterBase::eType::Player) m_Player = c;
      m_Giant = engine::FindObjectOfType<QB::Game::Characters::CharacterGiant>();
    }
    CharacterGame* player = m_Player.Get();
    if (!player || player->IsDie() || !player->gameObject().activeInHierarchy()) return std::nullopt;
    at = flat(player->transform().position());
  }
  if (m_Kind == Kind::Reckless) return at.sqrMagnitude() > 0.01f ? at.normalized() : Vector3::forward();
  if (ball) return battleDirection(*ball, radius);
  return crowdDirection(at, radius);
}

std::optional<Vector3> Bot::crowdDirection(const Vector3& at, float radius) {
  Arena* arena = Arena::Instance();
  const auto& pickups = arena->Pickups();
  std::optional<Vector3> giant;
  if (auto* g = m_Giant.Get(); g && !g->IsDie() && g->gameObject().activeInHierarchy())
    giant = flat(g->transform().position());
  bool goalTaken = true;
  if (m_CrowdGoal)
    for (const auto& p : pickups)
      if (p && p->IsCanPickup() && (flat(p->transform().position()) - *m_CrowdGoal).sqrMagnitude() < 0.01f)
        goalTaken = false;
  if (goalTaken || m_Frame - m_GoalFrame >= k_RescoreFrames) {
    m_GoalFrame = m_Frame;
    m_CrowdGoal.reset();
    // The richest spot: for each free member, how many free members stand within 4 units of it, less a little for
    // the distance to run there.
    float best = -1e9f;
    for (const auto& a : pickups) {
      if (!a || !a->IsCanPickup()) continue;
      Vector3 pa = flat(a->transform().position());
      if (pa.magnitude() > radius - 1.f) continue;
      int around = 0;
      for (const auto& b : pickups)
        if (b && b->IsCanPickup() && (flat(b->transform().position()) - pa).sqrMagnitude() < 16.f) ++around;
      float score = float(around) - 0.25f * Vector3::Distance(pa, at);
      if (giant && Vector3::Distance(pa, *giant) < k_GiantKeepAway + 2.f) score -= 100.f;
      if (score > best) {
        best = score;
        m_CrowdGoal = pa;
      }
    }
  }
  if (!m_CrowdGoal) return std::nullopt;
  Vector3 dir = *m_CrowdGoal - at;
  if (dir.sqrMagnitude() < 1e-4f) return std::nullopt;
  dir = dir.normalized();
  if (giant) {
    Vector3 away = at - *giant;
    float d = away.magnitude();
    if (d < k_GiantKeepAway && d > 1e-3f) dir = (dir + away / d * ((k_GiantKeepAway - d) * 0.8f)).normalized();
  }
  return keepOn(dir, at, radius, 0.8f);
}

std::optional<Vector3> Bot::battleDirection(BallBase& ball, float radius) const {
  Arena* arena = Arena::Instance();
  Vector3 at = flat(ball.transform().position());
  BallBase* target = nullptr;
  float nearest = 1e30f;
  for (const auto& b : arena->Balls()) {
    if (!b || b.Get() == &ball || b->IsDie() || b->TypeCharacter() != CharacterBase::eType::Enemy) continue;
    float d = (flat(b->transform().position()) - at).sqrMagnitude();
    if (d < nearest) {
      nearest = d;
      target = b.Get();
    }
  }
  if (!target) return std::nullopt;
  Vector3 enemy = flat(target->transform().position());
  Vector3 out = enemy.sqrMagnitude() > 1e-4f ? enemy.normalized() : (enemy - at).normalized();
  // Get onto the centre side of the enemy first, then ram it along the outward line.
  Vector3 toEnemy = enemy - at;
  Vector3 dir;
  if (toEnemy.sqrMagnitude() > 1e-4f && Vector3::Dot(toEnemy.normalized(), out) > 0.7f) {
    dir = toEnemy.normalized();
  } else {
    Vector3 behind = enemy - out * (target->Radius() + ball.Radius() + 2.f);
    dir = behind - at;
    if (dir.sqrMagnitude() < 1e-4f) dir = toEnemy;
    dir = dir.normalized();
  }
  return keepOn(dir, at, radius, 0.75f);
}

Vector2 Bot::dragFor(const Vector3& dir) const {
  // The player's controllers turn a drag (x, y) by the camera's rotation and lay it on the ground; invert that map.
  engine::Quaternion view = engine::Quaternion::identity();
  if (auto* cam = engine::render::Camera::main()) view = cam->transform().rotation();
  Vector3 right = flat(view * Vector3::right());
  Vector3 up = flat(view * Vector3::up());
  // Solve x * right + y * up = dir on the ground plane.
  float det = right.x * up.z - right.z * up.x;
  if (std::fabs(det) < 1e-5f) return {dir.x, dir.z};
  float x = (dir.x * up.z - dir.z * up.x) / det;
  float y = (right.x * dir.z - right.z * dir.x) / det;
  return Vector2{x, y}.normalized();
}

void Bot::Act() {
  ++m_Frame;
  if (m_Kind == Kind::Idle) return;
  std::optional<Vector3> dir = wantedDirection();
  namespace Input = engine::canvas::Input;
  if (!dir) {
    lift();
    return;
  }
  if (!m_Down) {
    m_Press = {engine::canvas::Screen::width() * 0.5f, engine::canvas::Screen::height() * 0.35f};
    Input::InjectPointerDown(m_Press);
    m_Down = true;
    return;  // the joystick centres where the finger lands; steer from the next frame on
  }
  Input::InjectPointerMove(m_Press + dragFor(*dir) * k_DragPixels);
}

void Bot::lift() {
  if (!m_Down) return;
  engine::canvas::Input::InjectPointerUp(engine::Vector2{float(engine::canvas::Input::mousePosition().x),
                                                         float(engine::canvas::Input::mousePosition().y)});
  m_Down = false;
}

void Bot::Release() {
  lift();
  m_Player.Reset();
  m_CrowdGoal.reset();
  m_GoalFrame = -1000;
}

}  // namespace app
