#pragma once
// The game in a window: the frame loop paced to the display, the player's mouse or finger (or a bot), screenshots on
// request. Until the screens exist, a press while the level waits starts it, and a finished level moves on by itself
// after a short pause.
#include <string>

#include "app/command_line.h"

namespace app {

// Loads the scene itself. Returns the process exit status; 3 when no window can be opened.
int RunWindow(const Options& options);
// Empty when a window may be tried; otherwise why there is no display to show one on. Asked before the window opens:
// without one SDL falls back to a driver that draws nowhere, and the game would run unseen until killed.
std::string NoDisplay();
// Prints why there is no window and how to play without one; returns the exit status for it.
int NoWindow(const std::string& why, const Options& options);

}  // namespace app
