#pragma once
// One state of an enemy ball's AI. Each state is a component on its own child object of the ball; the ball's
// BallEnemy switches exactly one of those objects on. When a state ends it draws its successor from its own table of
// weighted chances, so the enemies' temperament lives in data.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Objects {

class BallBase;
class BallEnemy;

class BallAIBase : public engine::Component {
 public:
  enum class eState { FirstIdle = 0, Idle = 1, GotoEnemy = 2, GotoPlayer = 3, GotoRandomPoint = 4, Die = 5 };

  struct StartAIChanceData {
    eState State = eState::Idle;
    int Chance = 0;  // weight; a negative one counts as 0
    void Reflect(engine::Reflector& r) {
      r.Field("State", State);
      r.Field("Chance", Chance);
    }
  };
  struct StartAIChancesData {
    std::vector<StartAIChanceData> m_StartAIChanceDatas;
    // A weighted draw over the entries; Idle when the table is empty or all its weights are 0.
    eState GetNewRandom() const;
    void Reflect(engine::Reflector& r) { r.Field("m_StartAIChanceDatas", m_StartAIChanceDatas); }
  };

  virtual eState State() const { return eState::Idle; }
  BallEnemy* Enemy() const { return m_BallEnemy.Get(); }
  BallBase* Ball() const { return m_BallBase.Get(); }
  const StartAIChancesData& Chances() const { return m_StartAIChancesData; }

  void Reflect(engine::Reflector& r) override;

 protected:
  // Left out of the data, the owner and the ball are the ones above this state's object.
  void Awake() override;
  // Hands over to a state drawn from this state's table.
  void startNewState();

  engine::Ref<BallEnemy> m_BallEnemy;
  engine::Ref<BallBase> m_BallBase;
  StartAIChancesData m_StartAIChancesData;
};

}  // namespace QB::Game::Objects

namespace engine {
template <>
struct EnumNames<QB::Game::Objects::BallAIBase::eState> {
  static constexpr const char* const k_Names[] = {"FirstIdle", "Idle", "GotoEnemy", "GotoPlayer", "GotoRandomPoint",
                                                  "Die"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 6;
};
}  // namespace engine
