#pragma once
// The program's command line. Unknown or malformed options are reported, never guessed at.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  enum class Mode { Window, Headless, PrefsDump, PrefsClear, EventsDump, Promo, PromoChunks, PromoBanner, Help };
  Mode mode = Mode::Window;
  int frames = 600;  // headless: frames of 1/60 s to run
  int levels = 0;    // headless: levels to play with the bot (0: run frames instead)
  std::string bot = "smart";
  bool botGiven = false;  // window: a bot plays instead of the player
  bool claim = false;     // the bot takes the rewarded claim on the completed screen when it is enabled
  struct Screenshot {
    std::string file;
    double at = -1;  // game seconds since launch
  };
  std::vector<Screenshot> screenshots;  // window: saved in time order; the program quits after the last
  int width = 540, height = 960;        // window size in points
  bool uiDump = false;                  // headless: print the interface at uiDumpAt game seconds, then quit
  double uiDumpAt = -1;
  bool json = false;
  std::string dataDir;  // the per-user data folder unless given
  bool dataDirGiven = false;
  std::string assetsDir;  // empty: the game's own assets
  uint64_t seed = 1;
  bool yes = false;    // prefs clear: the player confirmed
  bool stats = false;  // events dump: counts per service instead of the events
  struct Promo {
    std::string out;   // the clip, MP4; promo chunks: the folder of the pieces; promo banner: the PNG
    std::string from;  // promo banner: the clip a frame is taken from
    double seconds = 6;
    int level = 0;          // 0: the first level
    int chunkSize = 10176;  // promo chunks: characters a piece
  } promo;
  std::string program = "crowdsumo";  // as the program was started, for commands its messages suggest
};

// On failure returns nullopt and sets error to one line for the user. An option the chosen mode would ignore is a
// failure too.
std::optional<Options> ParseCommandLine(int argc, char** argv, std::string& error);
const char* Usage();
// $XDG_DATA_HOME/crowdsumo, else ~/.local/share/crowdsumo.
std::string DefaultDataDir();

}  // namespace app
