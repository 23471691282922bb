#include "game/balls/ball_enemy.h"

#include "game/balls/ball_base.h"
#include "platform/engine/game_object.h"

namespace QB::Game::Objects {

void BallEnemy::Awake() {
  BallController::Awake();
  if (m_BallAIs.empty())
    for (BallAIBase* ai : GetComponentsInChildren<BallAIBase>(true)) m_BallAIs.emplace_back(ai);
}

void BallEnemy::OnEnable() {
  BallController::OnEnable();
  StartCoroutine(startRoutine());
}

// The character-mover ball is handed over in the air: no decision until it stands on the ground.
engine::Routine BallEnemy::startRoutine() {
  co_await engine::NextFrame();
  for (;;) {
    if (BallBase* ball = m_Ball.Get(); ball && ball->IsGrounded()) {
      StartAIState(eState::FirstIdle);
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void BallEnemy::StartAIState(eState i_State) {
  if (m_IsDied && i_State != eState::Die) return;
  const uint64_t switchId = ++m_SwitchCount;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(m_SwitchDepth);
  // Off before on: a state that decides while it is switched on then starts its successor from a clean slate, and
  // this call must not undo that successor afterwards.
  for (const engine::Ref<BallAIBase>& ai : m_BallAIs)
    if (ai && ai->State() != i_State) ai->gameObject().SetActive(false);
  for (const engine::Ref<BallAIBase>& ai : m_BallAIs) {
    if (!ai || ai->State() != i_State) continue;
    ai->gameObject().SetActive(true);
    if (m_SwitchCount != switchId) return;  // the state switched on has already handed over
  }
}

void BallEnemy::Died() {
  m_IsDied = true;
  StartAIState(eState::Die);
}

BallAIBase* BallEnemy::Current() const {
  for (const engine::Ref<BallAIBase>& ai : m_BallAIs)
    if (ai && ai->gameObject().activeSelf()) return ai.Get();
  return nullptr;
}

void BallEnemy::Reflect(engine::Reflector& r) {
  BallController::Reflect(r);
  r.Field("m_BallAIs", m_BallAIs);
}

}  // namespace QB::Game::Objects

ENGINE_REGISTER_COMPONENT(QB::Game::Objects::BallEnemy);
