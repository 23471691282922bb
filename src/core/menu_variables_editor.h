#pragma once
#include "core/menu_variables_editor_base.h"

namespace QB::Game::Data {

class MenuVariablesEditor : public TovrinSDKSlim::MenuVariablesEditorBase {
 public:
  struct GameplaySceenData {
    int m_TutorialDragBallsLevel = 3;  // the ball tutorial shows up to this level
    // Reads the current level from storage.
    bool ShowTutorialDragBalls() const;
    void Reflect(engine::Reflector& r) { r.Field("m_TutorialDragBallsLevel", m_TutorialDragBallsLevel); }
  };

  float DelayToShowLevelComplete = 1.5f;  // seconds of real time from the win to the completed screen
  GameplaySceenData GameplaySceen;

  // The consent screen, when the menus have one: open it; or close it when open, else open it.
  void OpenGDPRScreen() const;
  void ToggleGDPRScreen() const;

  void Reflect(engine::Reflector& r) override {
    MenuVariablesEditorBase::Reflect(r);
    r.Field("DelayToShowLevelComplete", DelayToShowLevelComplete);
    r.Field("GameplaySceen", GameplaySceen);
  }
};

}  // namespace QB::Game::Data
