#pragma once
// Pointer and keyboard state, read the way gameplay code expects it (Input::GetMouseButtonDown(0), ...).
//
// Everything enters through one queue: the headless bot injects events, and the window's mouse and touch handlers
// will inject theirs the same way. The queue is processed at the very start of the next frame (the first systems'
// EarlyUpdate), in order, and each pointer event is dispatched to the canvases' pointer handlers as it is applied,
// so a handler sees the state as of its own event. Consecutive moves of one pointer merge into one movement.
//
// Pointer 0 is the primary pointer: the mouse's left button or the first finger. Positions are screen pixels from
// the bottom-left corner (see screen.h).
#include "platform/engine/math.h"

namespace engine::canvas {

// clang-format off
enum class KeyCode {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on

namespace Input {
// Button 0 only: the primary pointer. Down and Up hold for the whole frame in which the change was processed; a press
// and release within one frame make both true while GetMouseButton reads false.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
// The primary pointer's last position, z = 0; it stays where the pointer was last seen.
Vector3 mousePosition();
// Pointers held down right now (a held mouse button counts as one).
int touchCount();

bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);

// A second down of a pointer that is already down, or an up of one that is not, is ignored.
void InjectPointerDown(Vector2 position, int pointerId = 0);
void InjectPointerMove(Vector2 position, int pointerId = 0);
void InjectPointerUp(Vector2 position, int pointerId = 0);
void InjectKeyDown(KeyCode key);
void InjectKeyUp(KeyCode key);
}  // namespace Input

}  // namespace engine::canvas
