#pragma once
// Canvas: the root of a user-interface tree. A root canvas (one with no canvas above it) covers the screen: its
// rectangle is the screen's size divided by the scale factor, so with a factor of 2 one canvas unit is two pixels.
//
// Overlay canvases lie in screen pixels (world x, y = pixels, z = 0) above everything else. A screen-space-camera
// canvas lies on a plane planeDistance in front of its camera, facing it and filling its view; without an enabled
// camera on an active object it falls back to the overlay.
//
// Graphics draw, and take the pointer, in this order: camera canvases below overlay canvases; then by sortingOrder;
// then in hierarchy order (depth first, later siblings on top). A nested canvas keeps its root's sortingOrder unless
// overrideSorting is set. A disabled canvas hides its whole tree from drawing and from the pointer.
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace engine::render {
class Camera;
}

namespace engine::canvas {

class RectTransform;
class CanvasScaler;

enum class eRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
 public:
  eRenderMode renderMode() const { return m_RenderMode; }
  void SetRenderMode(eRenderMode mode);
  render::Camera* worldCamera() const;
  void SetWorldCamera(render::Camera* camera);
  // World units in front of the camera; 100 keeps the interface clear of a scene seen from about 20 units away.
  float planeDistance() const { return m_PlaneDistance; }
  void SetPlaneDistance(float d);
  int sortingOrder() const { return m_SortingOrder; }
  void SetSortingOrder(int order) { m_SortingOrder = order; }
  bool overrideSorting() const { return m_OverrideSorting; }
  void SetOverrideSorting(bool v) { m_OverrideSorting = v; }

  // Canvas units to pixels. A root canvas takes it from its CanvasScaler when it has an enabled one, else from its
  // own setting (1); a nested canvas from its root.
  float scaleFactor() const;
  void SetScaleFactor(float f);

  // The camera that maps screen points onto this canvas: its root's camera in camera mode, null when it lies in
  // screen pixels.
  render::Camera* eventCamera() const;
  // The sorting order its graphics are drawn with.
  int effectiveSortingOrder() const;

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  RectTransform* rectTransform() const;

  // Places a root canvas on the screen (or in front of its camera) and lays out its tree now. Also runs at the start
  // of every frame; call it after changing the screen or the camera when the same frame must see the result.
  void RefreshLayout();

  void Reflect(Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  eRenderMode m_RenderMode = eRenderMode::ScreenSpaceOverlay;
  Ref<render::Camera> m_WorldCamera;
  float m_PlaneDistance = 100.f;
  int m_SortingOrder = 0;
  bool m_OverrideSorting = false;
  float m_ScaleFactor = 1.f;
};

}  // namespace engine::canvas

namespace engine {
template <>
struct EnumNames<canvas::eRenderMode> {
  static constexpr const char* const k_Names[] = {"ScreenSpaceOverlay", "ScreenSpaceCamera"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 2;
};
}  // namespace engine
