#pragma once
// The game in a window: the frame loop paced to the display, the player's mouse or finger (or a bot), screenshots on
// request. Until the screens exist, a press while the level waits starts it, and a finished level moves on by itself
// after a short pause.
#include "app/command_line.h"

namespace app {

// Loads the scene itself. Returns the process exit status; 3 when no window can be opened.
int RunWindow(const Options& options);

}  // namespace app
