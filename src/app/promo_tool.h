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
// promo banner: the house banner, the middle band of the middle frame of a clip (options.promo.from) scaled to
// k_BannerWidth x k_BannerHeight and written as PNG at options.promo.out. Needs no window and no data folder.
// Returns 0, 2 when the clip cannot be read (one line says why), 1 when the PNG cannot be written; a failure leaves
// the target as it was.
int MakePromoBanner(const Options& options);
constexpr int k_BannerWidth = 640, k_BannerHeight = 100;

}  // namespace app
