#pragma once
// The screen the game shows on: its size in pixels and its density. Headless it is a setting (540 x 960, portrait);
// the window keeps it equal to its drawable size. Screen coordinates start at the bottom-left corner, y up.
namespace engine::canvas {

namespace Screen {
int width();
int height();
// Dots per inch; 0 when the platform reports none (headless, some phones). Readers fall back to their own value.
float dpi();
// Canvases follow at the start of the next frame, or at once through Canvas::RefreshLayout.
void SetResolution(int width, int height);
void SetDpi(float dpi);
}  // namespace Screen

}  // namespace engine::canvas
