#pragma once
// Plays levels headless with a bot, one summary per level: taps "Tap To Start" on the welcome screen, plays the
// level to its end (won or lost), then taps through the end screens until the game has reset for the next level,
// and prints the summary.
#include <cstdio>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/screen_tapper.h"

namespace app {

struct LevelSummary {
  int level = 0;
  std::string result;
  double seconds = 0;        // game time from the start of the level to its end
  double battleSeconds = 0;  // of those, the ball battle's; 0 when the level ended before it
  int coins = 0;             // the stored total after the level
  int crowd = 0, picked = 0, enemies = 0, vanished = 0;
  std::vector<int> enemyPicked;
  int rewardedVideos = 0;  // watched to the reward during the level and its end screens
  int interstitials = 0;   // shown in that time
  std::string ToJson() const;
  std::string ToText() const;
};

class LevelRunner {
 public:
  LevelRunner(Bot::Kind bot, bool json, bool claim) : m_Bot(bot), m_Screens(claim, k_TapWait), m_Json(json) {}
  // The scene must be loaded. Returns the process exit status.
  int Run(int levels);

 private:
  // Game seconds a button is on screen before the bot taps it, as a player takes a moment to read.
  static constexpr double k_TapWait = 0.3;

  LevelSummary playOne();
  // Taps through the screens until the condition holds or the time runs out; false on a timeout.
  template <class F>
  bool tapUntil(F&& i_Done, double i_Seconds);

  Bot m_Bot;
  ScreenTapper m_Screens;
  bool m_Json;
};

}  // namespace app
