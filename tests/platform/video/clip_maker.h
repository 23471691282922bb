#pragma once
// Writes a short MPEG-4 clip in an MP4 file for the player's tests and benchmark: every frame one flat colour, so a
// decoded pixel tells which frame it is.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace clip_maker {

using Rgb = std::array<uint8_t, 3>;

// The colour of frame i: far apart from its neighbours in red and blue, so that compression cannot blur one frame
// into the next.
Rgb ColourOf(int i_Frame);

// Empty on success, else what failed. i_Moving draws moving stripes and a sliding square over the colour instead,
// closer to a recorded game in what it costs to decode (measurements only: its pixels are not those of ColourOf).
std::string Write(const std::filesystem::path& i_File, int i_Width, int i_Height, int i_Frames, int i_Fps = 30,
                  bool i_Moving = false);

}  // namespace clip_maker
