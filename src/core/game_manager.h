#pragma once
// The game's rules on top of the SDK's state machine: the screens of each transition, the delayed completed screen,
// the fade before a reset, and the gameplay events that end a level (the player's character or ball dying, every
// enemy ball dying).
#include "core/game_manager_base.h"
#include "platform/engine/object.h"

namespace QB::Game::Characters {
class CharacterBase;
}
namespace QB::Game::Objects {
class BallBase;
class Arena;
}  // namespace QB::Game::Objects
namespace TovrinSDKSlim::UI {
class CanvasFade;
}

namespace QB::Game::Managers {

class GameManager : public TovrinSDKSlim::GameManagerV1::GameManagerBase {
  ENGINE_EXECUTION_ORDER(TovrinSDKSlim::eExecutionOrderBase::GameManager)
 public:
  void LevelStarted() override;
  void LevelCompleted() override;
  // Covers the screen with the fade, then resets and opens the welcome screen; at once when the scene has no fade.
  void ResetGame() override;

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LevelFailed() override;
  void LevelFailedNoContinue() override;
  void KillAllTweensWithExclusionsList() override;

 private:
  void characterDieCallback(Characters::CharacterBase* i_Character);
  void ballDieCallback(Objects::BallBase* i_Ball);
  void allEnemiesDiedCallback(Objects::Arena* i_Arena);
  void resetAfterFade();

  engine::Ref<TovrinSDKSlim::UI::CanvasFade> m_CanvasFade;  // found on the first frame; may stay empty
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Managers
