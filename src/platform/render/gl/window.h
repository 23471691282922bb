#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, sized in pixels of its drawable (high-density
// screens get their full resolution). Pointer, touch and keys go into the canvas input queue; the screen size follows
// the drawable.
#include <memory>
#include <string>

namespace engine::render::gl {

struct WindowOptions {
  std::string title = "crowdsumo";
  int width = 540;  // window points; portrait like a phone
  int height = 960;
  bool vsync = true;
  // No real pointer or keys reach the game: a bot plays and a stray mouse must not fight it.
  bool ignoreInput = false;
};

class Window {
 public:
  // Null with a reason when there is no display or no usable OpenGL 3.3.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles pending window events; false once the player closed the window.
  bool PumpEvents();
  void Swap();
  int drawableWidth() const { return m_DrawableW; }
  int drawableHeight() const { return m_DrawableH; }
  // Writes the frame just drawn (the back buffer, before Swap) as a PNG. False with errno-style reason on failure.
  bool SaveScreenshot(const std::string& path, std::string& error) const;
  // Rumbles every connected game controller; strength 0..1. False when none is connected.
  bool Rumble(float strength, int milliseconds);

 private:
  Window() = default;
  void updateSize();

  struct Impl;
  std::unique_ptr<Impl> m_Impl;
  int m_DrawableW = 0, m_DrawableH = 0;
  bool m_IgnoreInput = false;
};

}  // namespace engine::render::gl
