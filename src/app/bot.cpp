#include "app/bot.h"

#include <cmath>

#include "game/arena/arena.h"
#include "game/arena/arena_ground.h"
#include "game/characters/character_game.h"
#include "game/characters/character_game_controller.h"
#include "game/characters/character_pickup.h"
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

namespace {
constexpr float k_DragPixels = 90.f;  // within the joystick's circle: the speed never depends on the power

CharacterGame* findPlayer() {
  for (CharacterGame* c : engine::FindObjectsOfType<CharacterGame>())
    if (c->TypeCharacter() == CharacterBase::eType::Player && !c->IsDie()) return c;
  return nullptr;
}
}  // namespace

std::optional<Bot::Kind> Bot::Parse(const std::string& name) {
  if (name == "smart") return Kind::Smart;
  if (name == "idle") return Kind::Idle;
  if (name == "reckless") return Kind::Reckless;
  return std::nullopt;
}

std::optional<Vector3> Bot::wantedDirection() const {
  CharacterGame* player = findPlayer();
  Arena* arena = Arena::Instance();
  if (!player || !arena) return std::nullopt;
  Vector3 at = player->transform().position();
  at.y = 0;
  float radius = (arena->Ground() ? arena->Ground()->Size() : 1.f) * 0.5f;
  if (m_Kind == Kind::Reckless) {
    Vector3 out = at.sqrMagnitude() > 0.01f ? at.normalized() : Vector3::forward();
    return out;
  }
  // The richest spot: for each free member, how many free members stand within 4 units of it, less a little for
  // the distance to run there.
  const auto& pickups = arena->Pickups();
  float best = -1e9f;
  std::optional<Vector3> goal;
  for (const auto& a : pickups) {
    if (!a || !a->IsCanPickup()) continue;
    Vector3 pa = a->transform().position();
    if (pa.magnitude() > radius - 1.f) continue;
    int around = 0;
    for (const auto& b : pickups)
      if (b && b->IsCanPickup() && (b->transform().position() - pa).sqrMagnitude() < 16.f) ++around;
    float score = float(around) - 0.25f * Vector3::Distance(pa, at);
    if (score > best) {
      best = score;
      goal = pa;
    }
  }
  if (!goal) return std::nullopt;
  Vector3 dir = *goal - at;
  dir.y = 0;
  if (dir.sqrMagnitude() < 1e-4f) return std::nullopt;
  dir = dir.normalized();
  // Near the rim, lean inwards so a chase never carries the player off the ground.
  float rim = at.magnitude() / std::max(radius, 1.f);
  if (rim > 0.8f) dir = (dir + (-at.normalized()) * ((rim - 0.8f) * 10.f)).normalized();
  return dir;
}

Vector2 Bot::dragFor(const Vector3& dir) const {
  // The player's controller turns a drag (x, y) by the camera's rotation and lays it on the ground; invert that map.
  engine::Quaternion view = engine::Quaternion::identity();
  if (auto* cam = engine::render::Camera::main()) view = cam->transform().rotation();
  Vector3 right = view * Vector3::right();
  Vector3 up = view * Vector3::up();
  right.y = 0;
  up.y = 0;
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
    Release();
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

void Bot::Release() {
  if (!m_Down) return;
  engine::canvas::Input::InjectPointerUp(engine::Vector2{float(engine::canvas::Input::mousePosition().x),
                                                         float(engine::canvas::Input::mousePosition().y)});
  m_Down = false;
}

}  // namespace app
