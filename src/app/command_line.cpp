/*
 * Turns the argument list into one Options value, or into a one-line error and nullopt. A loop
 * first reads the arguments in order, checks each value on its own and notes the name of each
 * option in `given`. What depends on the whole line waits until after the loop: what --size means,
 * which mode applies, and whether the chosen mode has a use for each option given. The
 * mode-specific checks therefore need the final mode, and the order of the steps after the loop
 * matters.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

namespace app {

namespace {

// A day of game time: later than that is a typo, not a moment of the game.
constexpr double k_MaxAt = 24 * 60 * 60;
// A promotional clip is watched in a small window between levels; a minute is already far past that.
constexpr double k_MaxPromoSeconds = 60;
// The ceiling for promo's --level alone; --levels, the count for a headless run, is bounded only
// by what an int holds.
constexpr int k_MaxLevel = 100000;

// Accepts the text only when the number uses it up: "12" passes, while "12x", "", " 12" and "+12"
// fail, and so does a value too large for T. With an integer T, "1.5" fails because reading stops
// at the point. With a double, "inf" and "nan" parse, so callers must check for finite values
// themselves. After a failure `out` may already hold the leading digits, so it must not be used.
template <class T>
bool parseNumber(std::string_view s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// One literal joined from many, returned without allocation. The defaults it quotes (540x960, 6
// seconds, 360x640, 10176, seed 1) are typed by hand, so a change to Options or to the promo size
// in ParseCommandLine has to be repeated here.
const char* Usage() {
  return "usage:\n"
         "  crowdsumo [options]                      play in a window with the mouse or a finger\n"
         "  crowdsumo --bot KIND [--claim]           watch a bot play in the window\n"
         "  crowdsumo --screenshot FILE --at SECONDS (window) save the frame shown at that game time as PNG, with\n"
         "                                           the game's state beside it in FILE.json; repeat the pair for\n"
         "                                           more shots; quits after the last\n"
         "  crowdsumo --size WxH                     window size in points (default 540x960)\n"
         "  crowdsumo --headless [--frames N]        run the game loop without a window for N frames of 1/60 s\n"
         "  crowdsumo --headless --levels N [--bot KIND] [--json] [--claim]\n"
         "                                           play N levels with a bot (smart, idle, reckless) through the\n"
         "                                           screens, one summary a line; --json makes each line a JSON\n"
         "                                           object; --claim takes the rewarded claim when it is enabled\n"
         "  crowdsumo --headless --ui-dump --at SECONDS\n"
         "                                           print the open screens and every visible text and button with\n"
         "                                           its screen rectangle at that game time, as JSON\n"
         "  crowdsumo prefs dump                     print every stored preference as one JSON object a line\n"
         "  crowdsumo prefs clear --yes              delete every stored preference (not while a game runs on the\n"
         "                                           folder; without --yes nothing changes)\n"
         "  crowdsumo events dump [--stats]          print the analytics events kept for upload, oldest first, one\n"
         "                                           JSON object a line; --stats prints one line of counts per\n"
         "                                           service instead (waiting, in flight, sent, dead, dropped)\n"
         "  crowdsumo promo --out FILE.mp4 [--seconds 6] [--size 360x640] [--seed S] [--level N]\n"
         "                                           (window) the smart bot plays level N (default 1) in a fresh\n"
         "                                           data folder and the frames drawn become an MP4 clip at 30\n"
         "                                           frames a second (size in even pixels); quits when done\n"
         "  crowdsumo promo banner --from CLIP.mp4 --out FILE.png\n"
         "                                           the middle band of the clip's middle frame, scaled to a 640x100\n"
         "                                           PNG: the house banner\n"
         "  crowdsumo promo chunks [--size 10176] --out DIR\n"
         "                                           cut the clip the program carries, as base64 text, into pieces\n"
         "                                           of that many characters: DIR/part_0.txt, part_1.txt, ...\n"
         "options (the prefs and events commands take --data-dir only, besides their own):\n"
         "  --data-dir DIR   the player's data folder (default: $XDG_DATA_HOME/crowdsumo; a headless run without it\n"
         "                   plays in a fresh temporary folder, removed at the end)\n"
         "  --assets DIR     the game's data files (default: the built-in assets folder)\n"
         "  --seed S         seed of the random generator (default 1)\n"
         "  --help           this text\n";
}

// A variable that is set but empty counts as unset, otherwise the path would start at the file
// system's root. With neither variable the result is a relative path, so it depends on the
// directory the program is started from.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/crowdsumo";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/crowdsumo";
  return "crowdsumo-data";
}

std::optional<Options> ParseCommandLine(int argc, char** argv, std::string& error) {
  Options o;
  // argc may be 0 and argv[0] may be null or empty; the default name in Options then stays.
  if (argc > 0 && argv[0] && *argv[0]) o.program = argv[0];
  bool headless = false;
  const char* command = nullptr;             // the tool asked for, as its name reads in messages
  // The transparent comparator std::less<> is what lets `refuse` look up a string_view without
  // building a string.
  std::set<std::string, std::less<>> given;  // to refuse what the chosen mode would ignore
  std::optional<std::string> sizeArg;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument whatever it looks like and moves `i` past it, so the loop never sees
    // it as an option. With "--frames -5" the text "-5" thus reaches the range check instead of
    // being an unknown argument. It must be called at most once per option, since each call
    // consumes one argument.
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    // Runs before the argument is recognised, so the command words "promo", "prefs" and "events"
    // land in the set too, and the checks per mode have to let them through. Values and second
    // words such as "dump" are skipped by `i` and never enter it.
    given.emplace(a);
    // Returns at once: later arguments are not read and no check between options runs, so help
    // works beside an otherwise refused combination. A mistake earlier on the line is still
    // reported first.
    if (a == "--help" || a == "-h") {
      o.mode = Options::Mode::Help;
      return o;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--frames") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (!parseNumber(*v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number of frames, not \"" + std::string(*v) + "\"";
        return std::nullopt;
      }
    } else if (a == "--levels") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // Zero is refused because Options uses levels == 0 to mean that frames are run instead.
      if (!parseNumber(*v, o.levels) || o.levels < 1) {
        error = "--levels takes a whole number of levels, not \"" + std::string(*v) + "\"";
        return std::nullopt;
      }
    } else if (a == "--bot") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.bot = std::string(*v);
      o.botGiven = true;
      if (o.bot != "smart" && o.bot != "idle" && o.bot != "reckless") {
        error = "--bot is one of smart, idle, reckless, not \"" + o.bot + "\"";
        return std::nullopt;
      }
    } else if (a == "--screenshot") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // The -1 marks a shot that still waits for its time; the next --at fills it in.
      o.screenshots.push_back({std::string(*v), -1});
    } else if (a == "--at") {
      auto v = value(a);
      if (!v) return std::nullopt;
      double at = 0;
      // NaN compares false with both bounds, so without the isfinite test "nan" would pass as a
      // time.
      if (!parseNumber(*v, at) || !std::isfinite(at) || at < 0 || at > k_MaxAt) {
        error =
            "--at takes game seconds from 0 to " + std::to_string(int(k_MaxAt)) + ", not \"" + std::string(*v) + "\"";
        return std::nullopt;
      }
      // A time belongs to the latest screenshot if that one has none yet, otherwise to --ui-dump.
      // In "--screenshot a.png --at 2 --at 5" the 2 goes to a.png and the 5 to uiDumpAt. In
      // "--screenshot a.png --screenshot b.png --at 3" the 3 goes to b.png, and a.png keeps -1
      // until the check after the loop refuses it.
      if (!o.screenshots.empty() && o.screenshots.back().at < 0) {
        o.screenshots.back().at = at;
      } else if (o.uiDumpAt < 0) {
        o.uiDumpAt = at;
      } else {
        error = "--at follows a --screenshot FILE, or is the time of --ui-dump (once)";
        return std::nullopt;
      }
    } else if (a == "--size") {
      auto v = value(a);
      if (!v) return std::nullopt;
      sizeArg = std::string(*v);  // read once the command is known: promo chunks takes a number of characters
    } else if (a == "--ui-dump") {
      o.uiDump = true;
    } else if (a == "--claim") {
      o.claim = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--seed") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // The seed is unsigned, so from_chars takes no minus sign and "-1" is refused rather than
      // wrapped to a huge number.
      if (!parseNumber(*v, o.seed)) {
        error = "--seed takes a whole number, not \"" + std::string(*v) + "\"";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (v->empty()) {
        error = "--data-dir needs a folder";
        return std::nullopt;
      }
      o.dataDir = std::string(*v);
      o.dataDirGiven = true;
    } else if (a == "--assets") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // An empty assetsDir means the built-in assets, so an empty value would look as if the
      // option had not been given.
      if (v->empty()) {
        error = "--assets needs a folder";
        return std::nullopt;
      }
      o.assetsDir = std::string(*v);
    } else if (a == "--out") {
      auto v = value(a);
      if (!v) return std::nullopt;
      // The promo checks below read an empty `out` as a missing option, so an empty value is
      // reported here with its own message.
      if (v->empty()) {
        error = "--out needs a file";
        return std::nullopt;
      }
      o.promo.out = std::string(*v);
    } else if (a == "--from") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (v->empty()) {
        error = "--from needs a clip";
        return std::nullopt;
      }
      o.promo.from = std::string(*v);
    } else if (a == "--seconds") {
      auto v = value(a);
      if (!v) return std::nullopt;
      double s = 0;
      if (!parseNumber(*v, s) || !std::isfinite(s) || s < 0.5 || s > k_MaxPromoSeconds) {
        error = "--seconds takes 0.5 to " + std::to_string(int(k_MaxPromoSeconds)) + " seconds, not \"" +
                std::string(*v) + "\"";
        return std::nullopt;
      }
      o.promo.seconds = s;
    } else if (a == "--level") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (!parseNumber(*v, o.promo.level) || o.promo.level < 1 || o.promo.level > k_MaxLevel) {
        error = "--level takes a level from 1 to " + std::to_string(k_MaxLevel) + ", not \"" + std::string(*v) + "\"";
        return std::nullopt;
      }
    } else if (a == "promo" && !command) {
      // Unlike prefs and events, promo is a command on its own, so the next word is only looked at
      // and consumed just when it is "chunks" or "banner". In "promo --out a.mp4" the --out is
      // left for the next turn of the loop. A second command word fails the !command test and ends
      // as an unknown argument.
      if (i + 1 < argc && std::string_view(argv[i + 1]) == "chunks") {
        command = "promo chunks";
        o.mode = Options::Mode::PromoChunks;
        ++i;
      } else if (i + 1 < argc && std::string_view(argv[i + 1]) == "banner") {
        command = "promo banner";
        o.mode = Options::Mode::PromoBanner;
        ++i;
      } else {
        command = "promo";
        o.mode = Options::Mode::Promo;
      }
    } else if (a == "--yes") {
      o.yes = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if ((a == "prefs" || a == "events") && !command) {
      // With nothing after the command, `sub` is empty, matches no name and leads to the error
      // below.
      std::string_view sub = i + 1 < argc ? std::string_view(argv[i + 1]) : std::string_view();
      if (a == "prefs" && sub == "dump") {
        command = "prefs dump";
        o.mode = Options::Mode::PrefsDump;
      } else if (a == "prefs" && sub == "clear") {
        command = "prefs clear";
        o.mode = Options::Mode::PrefsClear;
      } else if (a == "events" && sub == "dump") {
        command = "events dump";
        o.mode = Options::Mode::EventsDump;
      } else {
        error = a == "prefs" ? "prefs takes the command dump or clear" : "events takes the command dump";
        return std::nullopt;
      }
      // Steps over the second word, which would otherwise be refused as an unknown argument on the
      // next turn.
      ++i;
    } else {
      error = "unknown argument \"" + std::string(a) + "\"";
      return std::nullopt;
    }
  }
  // A command sets its mode inside the loop, so the mode can already be trusted here to tell
  // chunks from the rest, even when --size came before the command word.
  if (sizeArg && o.mode == Options::Mode::PromoChunks) {
    if (!parseNumber(*sizeArg, o.promo.chunkSize) || o.promo.chunkSize < 1) {
      error = "promo chunks --size takes a whole number of characters, not \"" + *sizeArg + "\"";
      return std::nullopt;
    }
  } else if (sizeArg) {
    std::string_view s = *sizeArg;
    size_t x = s.find('x');
    // For "540x960" x is 3, so the parts are "540" and "960"; "640x480x2" fails because its second
    // part does not parse to the end. The npos test must come first, since npos + 1 wraps to 0 and
    // would read the whole text as the height.
    if (x == std::string_view::npos || !parseNumber(s.substr(0, x), o.width) ||
        !parseNumber(s.substr(x + 1), o.height) || o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) {
      error = "--size takes WIDTHxHEIGHT in points (64 to 8192), not \"" + std::string(s) + "\"";
      return std::nullopt;
    }
  }
  if (command && headless) {
    error = std::string(command) + " and --headless are two commands; give one";
    return std::nullopt;
  }
  // Without a command the mode is settled only now, since --headless may stand anywhere on the
  // line. The checks that follow rely on it.
  if (!command) o.mode = headless ? Options::Mode::Headless : Options::Mode::Window;
  if (o.uiDump && (o.mode != Options::Mode::Headless || o.uiDumpAt < 0)) {
    error = "--ui-dump runs with --headless and needs --at SECONDS";
    return std::nullopt;
  }
  // Catches a time that no screenshot took, such as a second --at after one shot.
  if (!o.uiDump && o.uiDumpAt >= 0) {
    error = "--at follows a --screenshot FILE or goes with --ui-dump";
    return std::nullopt;
  }
  for (const Options::Screenshot& s : o.screenshots)
    if (s.at < 0) {
      error = "--screenshot " + s.file + " needs --at SECONDS";
      return std::nullopt;
    }
  // The first of `names` given, refused with `why`.
  auto refuse = [&](std::initializer_list<std::string_view> names, std::string_view why) {
    // The order of `names`, not that of the command line, decides which option the message names.
    // True means refused, the opposite sense of toolTakes, where true means that all is well.
    for (std::string_view n : names)
      if (given.contains(n)) {
        error = std::string(n) + " " + std::string(why);
        return true;
      }
    return false;
  };
  // A tool takes --data-dir and at most one option of its own.
  auto toolTakes = [&](std::string_view own) {
    // The command word is itself in `given` and has to be allowed. For "prefs dump --seed 3" the
    // set holds "--seed" and "prefs", and "--seed" is reported. An empty `own` leaves --data-dir
    // as the one option accepted.
    const std::string_view first = o.mode == Options::Mode::EventsDump ? "events" : "prefs";
    for (const std::string& n : given)
      if (n != first && n != "--data-dir" && n != own) {
        error = std::string(command) + " takes only --data-dir" + (own.empty() ? "" : " and " + std::string(own)) +
                ", not " + n;
        return false;
      }
    return true;
  };
  switch (o.mode) {
    case Options::Mode::PrefsDump:
      if (!toolTakes("")) return std::nullopt;
      break;
    case Options::Mode::PrefsClear:
      if (!toolTakes("--yes")) return std::nullopt;
      break;
    case Options::Mode::EventsDump:
      if (!toolTakes("--stats")) return std::nullopt;
      break;
    case Options::Mode::PromoChunks:
      for (const std::string& n : given)
        if (n != "promo" && n != "--out" && n != "--size") {
          error = "promo chunks takes only --size and --out, not " + n;
          return std::nullopt;
        }
      if (o.promo.out.empty()) {
        error = "promo chunks needs --out DIR";
        return std::nullopt;
      }
      break;
    case Options::Mode::PromoBanner:
      for (const std::string& n : given)
        if (n != "promo" && n != "--from" && n != "--out") {
          error = "promo banner takes only --from and --out, not " + n;
          return std::nullopt;
        }
      if (o.promo.from.empty() || o.promo.out.empty()) {
        error = "promo banner needs --from CLIP.mp4 and --out FILE.png";
        return std::nullopt;
      }
      break;
    case Options::Mode::Promo:
      for (const std::string& n : given)
        if (n != "promo" && n != "--out" && n != "--seconds" && n != "--size" && n != "--seed" && n != "--level" &&
            n != "--assets") {
          // A clip is always played in a fresh folder by the smart bot, so nothing else has a meaning here.
          error = "promo takes only --out, --seconds, --size, --seed, --level and --assets, not " + n;
          return std::nullopt;
        }
      if (o.promo.out.empty()) {
        error = "promo needs --out FILE.mp4";
        return std::nullopt;
      }
      // The clip has its own default size, 360x640 in place of the window's 540x960. Only `given`
      // can tell whether the player chose a size, because 540x960 may also have been typed.
      if (!given.contains("--size")) o.width = 360, o.height = 640;
      if (o.width % 2 || o.height % 2) {
        error = "promo --size takes even numbers (the clip's colour is stored per 2x2 pixels), not " +
                std::to_string(o.width) + "x" + std::to_string(o.height);
        return std::nullopt;
      }
      // --bot was refused above, so this overrides no choice of the player; botGiven is what makes
      // the bot play instead of the player.
      o.bot = "smart";
      o.botGiven = true;
      break;
    case Options::Mode::Headless:
      if (refuse({"--out", "--seconds", "--level", "--from"}, "goes with promo")) return std::nullopt;
      if (refuse({"--yes"}, "goes with prefs clear") || refuse({"--stats"}, "goes with events dump"))
        return std::nullopt;
      if (refuse({"--size", "--screenshot"}, "is for the window, not --headless")) return std::nullopt;
      // Three kinds of headless run exclude one another's options: the dump of the interface, a
      // number of levels, and plain frames. The dump is tested first, so "--ui-dump --levels 2" is
      // refused for --levels. A run of plain frames has no bot, hence no --bot, --json or --claim.
      if (o.uiDump) {
        if (refuse({"--frames", "--levels", "--bot", "--json", "--claim"}, "does not go with --ui-dump"))
          return std::nullopt;
      } else if (o.levels > 0) {
        if (refuse({"--frames"}, "does not go with --levels: a level runs until it ends")) return std::nullopt;
      } else if (refuse({"--bot", "--json", "--claim"}, "goes with --headless --levels N")) {
        return std::nullopt;
      }
      break;
    case Options::Mode::Window:
      if (refuse({"--out", "--seconds", "--level", "--from"}, "goes with promo")) return std::nullopt;
      if (refuse({"--yes"}, "goes with prefs clear") || refuse({"--stats"}, "goes with events dump"))
        return std::nullopt;
      if (refuse({"--frames", "--levels", "--json"}, "runs with --headless")) return std::nullopt;
      // --claim is an action of the bot, so in the window it needs --bot.
      if (!o.botGiven && refuse({"--claim"}, "goes with --bot, or with --headless --levels N")) return std::nullopt;
      break;
    // The loop has already returned for help; the case keeps the switch complete over the modes.
    case Options::Mode::Help:
      break;
  }
  // Must come after the loop, which pairs each --at with the last shot in the list. Every time is
  // set by now, and shots of the same time keep the order in which they were given.
  std::stable_sort(o.screenshots.begin(), o.screenshots.end(),
                   [](const Options::Screenshot& a, const Options::Screenshot& b) { return a.at < b.at; });
  // dataDirGiven stays false, so a caller can still tell this default from a folder the player
  // named.
  if (!o.dataDirGiven) o.dataDir = DefaultDataDir();
  return o;
}

}  // namespace app
