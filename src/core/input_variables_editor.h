#pragma once
// The virtual joystick's tuning (GameConfig.Input.Joystick). Distances are in canvas units.
#include "core/input_variables_editor_base.h"

namespace QB::Game::Data {

class InputVariablesEditor : public TovrinSDKSlim::InputVariablesEditorBase {
 public:
  struct JoystickData {
    struct GraphicData {
      float RaidusIndicator = 40;          // size of the finger indicator
      float TransparencyIndicator = 0.8f;  // its opacity
      float TransparencyStroke = 0.5f;     // the circle's opacity
      engine::Color Color = engine::Color::white();
      void Reflect(engine::Reflector& r) {
        r.Field("RaidusIndicator", RaidusIndicator);
        r.Field("TransparencyIndicator", TransparencyIndicator);
        r.Field("TransparencyStroke", TransparencyStroke);
        r.Field("Color", Color);
      }
    };

    bool Visiable = true;        // show the graphic while a finger is down
    float Sensitivity = 0.001f;  // smallest finger movement, per axis, that updates the drag
    float PowerRadius = 120;     // drag distance of full power; also the drawn circle's radius
    // Beyond the radius: true keeps the centre and clamps the knob, false drags the centre after the finger.
    bool IsStatic = true;
    bool FixInRotation = true;  // reserved; nothing reads it
    GraphicData Graphics;

    void Reflect(engine::Reflector& r) {
      r.Field("Visiable", Visiable);
      r.Field("Sensitivity", Sensitivity);
      r.Field("PowerRadius", PowerRadius);
      r.Field("IsStatic", IsStatic);
      r.Field("FixInRotation", FixInRotation);
      r.Field("Graphics", Graphics);
    }
  };

  JoystickData Joystick;

  void Reflect(engine::Reflector& r) override {
    InputVariablesEditorBase::Reflect(r);
    r.Field("Joystick", Joystick);
  }
};

}  // namespace QB::Game::Data
