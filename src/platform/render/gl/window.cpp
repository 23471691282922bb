/*
 * Opens an SDL window with an OpenGL 3.3 core context and connects it to the engine. Window::Open
 * starts SDL, creates the window and context, and publishes the size and DPI to canvas::Screen;
 * the destructor undoes this in reverse. PumpEvents drains SDL's queue, turning window events into
 * size and pause changes, and mouse, finger and key events into canvas::Input injections in
 * drawable pixels. Impl holds the SDL handles and the pointer state that decides whether mouse or
 * finger owns the single pointer. SaveScreenshot reads the back buffer, so it belongs after
 * drawing and before Swap.
 */
#include "platform/render/gl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/canvas/input.h"
#include "platform/canvas/screen.h"
#include "platform/engine/runtime.h"
#include "platform/render/gl/gl.h"

namespace engine::render::gl {

using canvas::KeyCode;

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_FingerID finger = 0;  // the finger that is pointer 0; later fingers are ignored (one-finger game)
  bool fingerDown = false;
  // Never true together with fingerDown: a press from one device is refused while the other holds
  // the pointer, so downs and ups stay paired.
  bool mouseDown = false;
  // Opened handles, owned here: closed when the device is removed or when the window is destroyed.
  std::vector<SDL_GameController*> controllers;
};

namespace {

// Letters, digits and F-keys map by offset, so KeyCode must keep each of those runs consecutive:
// SDLK_c is SDLK_a + 2 and becomes A + 2. Keys not listed, the keypad's digits among them, give
// None, which PumpEvents drops.
KeyCode keyCode(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  // Touch reaches us as fingers only; SDL's mouse copies of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SIGINT and SIGTERM are the program's, which closes the game on them as on the window's close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // With no display to reach (a DISPLAY naming no server), SDL falls back to drivers that show nothing, and the
  // game would run unseen for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    // SDL is already running but no Window exists yet to shut it down, so this exit calls SDL_Quit
    // itself.
    if (driver && std::strcmp(driver, invisible) == 0) {
      error = std::string("no display (SDL's ") + driver + " video driver)";
      SDL_Quit();
      return nullptr;
    }
  }
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;

  auto w = std::unique_ptr<Window>(new Window());
  w->m_Impl = std::make_unique<Impl>();
  w->m_IgnoreInput = options.ignoreInput;
  // Multisampling first; a driver without it still gets a window.
  for (int samples : {4, 0}) {
    // The sample count is part of the window's pixel format, so a context that fails with 4
    // samples needs a new window for the try with 0, not just a second context.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    w->m_Impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         options.width, options.height, flags);
    if (!w->m_Impl->window) continue;
    w->m_Impl->context = SDL_GL_CreateContext(w->m_Impl->window);
    if (w->m_Impl->context) break;
    SDL_DestroyWindow(w->m_Impl->window);
    w->m_Impl->window = nullptr;
  }
  // A null context covers both failures, no window and no context; the error text is from the last
  // attempt.
  if (!w->m_Impl->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // Acts on the current context, which SDL_GL_CreateContext has just made current.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  w->updateSize();
  float ddpi = 0;
  // Needs the drawable width from updateSize. The display's DPI is scaled by drawable pixels per
  // requested window unit: 96 DPI with 1600 pixels for a width of 800 gives 192. If SDL reports no
  // DPI, Screen's value is left alone.
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(w->m_Impl->window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    canvas::Screen::SetDpi(ddpi * float(w->m_DrawableW) / float(options.width));
  // Links open in the system's browser while the window lives; the URL opener checks every address first.
  Application::SetURLBackend([](const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
  });
  return w;
}

Window::~Window() {
  if (!m_Impl) return;
  Application::SetURLBackend(nullptr);
  // Controllers, context and window all go before SDL_Quit, which shuts down the subsystems they
  // belong to.
  for (SDL_GameController* c : m_Impl->controllers) SDL_GameControllerClose(c);
  if (m_Impl->context) SDL_GL_DeleteContext(m_Impl->context);
  if (m_Impl->window) SDL_DestroyWindow(m_Impl->window);
  SDL_Quit();
}

// The drawable size can exceed the window size on high-DPI displays. Each side is kept at 1 or
// more, so a collapsed window never gives Screen a zero dimension.
void Window::updateSize() {
  SDL_GL_GetDrawableSize(m_Impl->window, &m_DrawableW, &m_DrawableH);
  if (m_DrawableW < 1) m_DrawableW = 1;
  if (m_DrawableH < 1) m_DrawableH = 1;
  canvas::Screen::SetResolution(m_DrawableW, m_DrawableH);
}

// Returns false once a quit event was seen, but still handles the rest of the queue first.
bool Window::PumpEvents() {
  int winW = 1, winH = 1;
  SDL_GetWindowSize(m_Impl->window, &winW, &winH);
  // Window points to drawable pixels, y up from the bottom as the screen counts.
  auto pixel = [&](int x, int y) {
    float sx = float(m_DrawableW) / float(winW > 0 ? winW : 1), sy = float(m_DrawableH) / float(winH > 0 ? winH : 1);
    // The half moves to the middle of the window point. With an 800x600 window on a 1600x1200
    // drawable, the top-left point (0, 0) becomes (1, 1199).
    return Vector2{(float(x) + 0.5f) * sx, float(m_DrawableH) - (float(y) + 0.5f) * sy};
  };
  // SDL gives finger positions as fractions of the window from the top left, so no window size is
  // needed: y 0.25 on a height of 1200 becomes 900.
  auto fingerPixel = [&](float nx, float ny) { return Vector2{nx * float(m_DrawableW), (1.f - ny) * float(m_DrawableH)}; };
  Impl& s = *m_Impl;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Runtime::Current().SetApplicationPaused(true);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) Runtime::Current().SetApplicationPaused(false);
        break;
      case SDL_APP_WILLENTERBACKGROUND: Runtime::Current().SetApplicationPaused(true); break;
      case SDL_APP_DIDENTERFOREGROUND: Runtime::Current().SetApplicationPaused(false); break;
      case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, as opening requires; the removal event carries an instance
        // id instead, hence the lookup through the joystick below.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) s.controllers.push_back(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(s.controllers, [&](SDL_GameController* c) {
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
          SDL_GameControllerClose(c);
          return true;
        });
        break;
      default: break;
    }
    // Quit, resize, pause and controller events are handled above, so they still work when input
    // is ignored.
    if (m_IgnoreInput) continue;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.fingerDown) break;
        s.mouseDown = true;
        canvas::Input::InjectPointerDown(pixel(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only if its press was taken, so one whose press was refused during a
        // touch is dropped.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !s.mouseDown) break;
        s.mouseDown = false;
        canvas::Input::InjectPointerUp(pixel(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || s.fingerDown) break;
        canvas::Input::InjectPointerMove(pixel(e.motion.x, e.motion.y));
        break;
      case SDL_FINGERDOWN:
        if (s.fingerDown || s.mouseDown) break;
        s.fingerDown = true;
        s.finger = e.tfinger.fingerId;
        canvas::Input::InjectPointerDown(fingerPixel(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        if (s.fingerDown && e.tfinger.fingerId == s.finger)
          canvas::Input::InjectPointerMove(fingerPixel(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        // Lifting any other finger leaves the tracked press in place.
        if (!s.fingerDown || e.tfinger.fingerId != s.finger) break;
        s.fingerDown = false;
        canvas::Input::InjectPointerUp(fingerPixel(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_KEYDOWN:
        // Auto-repeat would otherwise inject further downs for a key that is already held.
        if (e.key.repeat) break;
        if (KeyCode k = keyCode(e.key.keysym.sym); k != KeyCode::None) canvas::Input::InjectKeyDown(k);
        break;
      case SDL_KEYUP:
        if (KeyCode k = keyCode(e.key.keysym.sym); k != KeyCode::None) canvas::Input::InjectKeyUp(k);
        break;
      default: break;
    }
  }
  return open;
}

bool Window::Rumble(float strength, int milliseconds) {
  // Strength is limited to 0..1 before scaling to SDL's 16-bit range, so 0.5 gives 32767 and
  // larger values cannot wrap round.
  auto level = Uint16(std::clamp(strength, 0.f, 1.f) * 65535.f);
  // True if at least one controller accepted the rumble; with none connected it stays false.
  bool any = false;
  for (SDL_GameController* c : m_Impl->controllers)
    any |= SDL_GameControllerRumble(c, level, level, Uint32(std::max(milliseconds, 0))) == 0;
  return any;
}

void Window::Swap() { SDL_GL_SwapWindow(m_Impl->window); }

bool Window::SaveScreenshot(const std::string& path, std::string& error) const {
  int w = m_DrawableW, h = m_DrawableH;
  std::vector<unsigned char> pixels(size_t(w) * h * 4), flipped(pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // After a swap the back buffer's contents are undefined, so the frame must be read before Swap.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows start at the bottom, PNG rows at the top.
  for (int y = 0; y < h; ++y)
    std::memcpy(&flipped[size_t(y) * w * 4], &pixels[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
  // Alpha is every fourth byte, starting at index 3. Blending can leave it below 255, which would
  // make parts of the PNG see-through.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), w * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace engine::render::gl
