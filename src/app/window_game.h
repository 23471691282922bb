#pragma once
// The game in a window: the frame loop paced to the display, the player's mouse or finger (or a bot), screenshots on
// request. Until the screens exist, a press while the level waits starts it, and a finished level moves on by itself
// after a short pause.
#include <cstdint>
#include <functional>
#include <string>

#include "app/command_line.h"

namespace app {

// The frames the window draws, handed over before they are shown: the game then steps exactly one 60th a frame and
// runs as fast as it can draw, so a clip shows the same play however fast the machine is.
struct FrameCapture {
  double every = 1.0 / 30;  // game seconds between the frames taken
  // RGBA rows from the top, `width` * 4 bytes each. False ends the game (done, or failed: `failed` says which).
  std::function<bool(const uint8_t* rgba, int width, int height)> take;
  bool failed = false;
};

// Loads the scene itself. Returns the process exit status; 3 when no window can be opened.
int RunWindow(const Options& options, FrameCapture* capture = nullptr);
// Empty when a window may be tried; otherwise why there is no display to show one on. Asked before the window opens:
// without one SDL falls back to a driver that draws nowhere, and the game would run unseen until killed.
std::string NoDisplay();
// Prints why there is no window and how to play without one; returns the exit status for it.
int NoWindow(const std::string& why, const Options& options);

}  // namespace app
