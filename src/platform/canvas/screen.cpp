#include "platform/canvas/screen.h"

#include <algorithm>

#include "platform/engine/runtime.h"

namespace engine::canvas {
namespace {
struct ScreenState {
  int width = 540;
  int height = 960;
  float dpi = 0;
};
ScreenState& state() {
  return Runtime::Current().Service<ScreenState>();
}
}  // namespace

namespace Screen {
int width() {
  return state().width;
}
int height() {
  return state().height;
}
float dpi() {
  return state().dpi;
}
void SetResolution(int width, int height) {
  // A zero size would divide every canvas by zero; a minimised window reports 1 x 1 instead.
  state().width = std::max(1, width);
  state().height = std::max(1, height);
}
void SetDpi(float dpi) {
  state().dpi = std::max(0.f, dpi);
}
}  // namespace Screen

}  // namespace engine::canvas
