#pragma once
// The overlay during play: the countdown ring of the crowd phase, a short tip when the player's ball appears (how to
// drag it on the early levels, a fight cue later), and the effect that marks the whole crowd collected.
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"
#include "ui/menu_screen_base.h"

namespace QB::Game::Objects {
class Arena;
class BallBase;
}  // namespace QB::Game::Objects
namespace TovrinSDKSlim::MenuManagerV1 {
class MenuObject;
}

namespace QB::Game::UI {

class Screen_Gameplay : public TovrinSDKSlim::MenuManagerV1::MenuScreenBaseV2 {
 public:
  struct BallTutorialData {
    engine::Ref<TovrinSDKSlim::MenuManagerV1::MenuObject> Root;
    float TimeShow = 5;  // real seconds before the tip hides
    engine::tween::Tween TweenShow;
    void Reflect(engine::Reflector& r);
  };

  void Open() override;
  void Close() override;
  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void hideTips();
  void onBallInited(Objects::BallBase* i_Ball);
  void onPickupCompleted(Objects::Arena* i_Arena);

  BallTutorialData m_BallTutorial;
  BallTutorialData m_BallFight;
  engine::Ref<engine::GameObject> m_PrepareToBattleEffect;
  engine::Ref<TovrinSDKSlim::MenuManagerV1::MenuObject> m_TimerToBallsRoot;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::UI
