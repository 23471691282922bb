#pragma once
// Tap Rush: tap the target as often as you can before the countdown ends. One screen at a time: welcome, play, game
// over. The score of a round goes to the framework's storage, which keeps the best one.
#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {
class GameObject;
}
namespace engine::canvas {
class Button;
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace TapRush {

class TapRushManager : public TovrinSDKSlim::Singleton<TapRushManager> {
 public:
  enum class eState { Welcome, Playing, GameOver };

  // Raised when a round ends, with its score.
  inline static engine::Event<int> OnRoundOver;

  float RoundSeconds = 10;               // length of a round, game time
  engine::Vector2 TargetArea{200, 360};  // half size of the area the target jumps in, canvas units

  eState State() const { return m_State; }
  int Score() const { return m_Score; }
  float TimeLeft() const { return m_TimeLeft; }

  void StartRound();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void show(eState i_State);
  void targetTapped();
  void moveTarget();
  void endRound();

  engine::Ref<engine::GameObject> m_WelcomeScreen;
  engine::Ref<engine::GameObject> m_PlayScreen;
  engine::Ref<engine::GameObject> m_GameOverScreen;
  engine::Ref<engine::canvas::Button> m_StartButton;
  engine::Ref<engine::canvas::Button> m_AgainButton;
  engine::Ref<engine::canvas::Button> m_Target;
  engine::Ref<engine::canvas::Text> m_ScoreText;
  engine::Ref<engine::canvas::Text> m_TimeText;
  engine::Ref<engine::canvas::Text> m_ResultText;
  engine::Ref<engine::canvas::Text> m_BestText;  // on the welcome screen

  eState m_State = eState::Welcome;
  int m_Score = 0;
  float m_TimeLeft = 0;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TapRush
