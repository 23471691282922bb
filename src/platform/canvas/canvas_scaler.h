#pragma once
// CanvasScaler: sets its root canvas's scale factor from the screen size, so an interface designed for one
// resolution fits every screen.
//
// ScaleWithScreenSize compares the screen with referenceResolution. MatchWidthOrHeight blends the width ratio
// (match 0) and the height ratio (match 1) logarithmically: factor = 2^lerp(log2(w / refW), log2(h / refH), match),
// so 0.5 on a screen twice as wide and half as tall as the reference gives 1, not 1.25. Expand takes the smaller
// ratio (the whole design stays visible), Shrink the larger (the design fills the screen).
// ConstantPixelSize uses scaleFactor whatever the screen.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace engine::canvas {

enum class eScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class eScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Component {
 public:
  eScaleMode uiScaleMode() const { return m_UiScaleMode; }
  void SetUiScaleMode(eScaleMode m);
  Vector2 referenceResolution() const { return m_ReferenceResolution; }
  void SetReferenceResolution(Vector2 r);
  eScreenMatchMode screenMatchMode() const { return m_ScreenMatchMode; }
  void SetScreenMatchMode(eScreenMatchMode m);
  // 0 = match the width, 1 = match the height.
  float matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
  void SetMatchWidthOrHeight(float match);
  float scaleFactor() const { return m_ScaleFactor; }
  void SetScaleFactor(float f);

  // The factor for a screen of that many pixels.
  float ScaleFactorFor(Vector2 screenSize) const;

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override { refresh(); }
  void OnDisable() override { refresh(); }

 private:
  void refresh();

  eScaleMode m_UiScaleMode = eScaleMode::ScaleWithScreenSize;
  Vector2 m_ReferenceResolution{1080, 1920};  // a portrait phone
  eScreenMatchMode m_ScreenMatchMode = eScreenMatchMode::MatchWidthOrHeight;
  float m_MatchWidthOrHeight = 0.f;
  float m_ScaleFactor = 1.f;
};

}  // namespace engine::canvas

namespace engine {
template <>
struct EnumNames<canvas::eScaleMode> {
  static constexpr const char* const k_Names[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
template <>
struct EnumNames<canvas::eScreenMatchMode> {
  static constexpr const char* const k_Names[] = {"MatchWidthOrHeight", "Expand", "Shrink"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 3;
};
}  // namespace engine
