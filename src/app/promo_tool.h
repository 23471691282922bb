#pragma once
// Promotional clips made by the game itself: the smart bot plays a level in the window and the frames drawn are
// encoded as an MP4 clip.
#include "app/command_line.h"

namespace app {

// The data folder is set and the store open (a fresh folder: the clip never plays on a player's save). Returns the
// process exit status: 0 with the clip in place, 1 when it could not be made (nothing left at the target then).
int MakePromoClip(const Options& options);
// promo chunks: the clip the program carries, as base64 text cut into pieces in the folder (made when missing).
// Returns the process exit status.
int WritePromoChunks(const Options& options);

}  // namespace app
