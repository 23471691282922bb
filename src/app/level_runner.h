#pragma once
// Plays levels headless with a bot, one summary per level: starts each level as the welcome tap does, plays it to
// its end (won or lost), does what the end screens do, prints the summary and resets the game for the next one.
#include <cstdio>
#include <string>
#include <vector>

#include "app/bot.h"

namespace app {

struct LevelSummary {
  int level = 0;
  std::string result;
  double seconds = 0;  // game time from the start of the level to its end
  double battleSeconds = 0;  // of those, the ball battle's; 0 when the level ended before it
  int coins = 0;       // the stored total after the level
  int crowd = 0, picked = 0, enemies = 0, vanished = 0;
  std::vector<int> enemyPicked;
  std::string ToJson() const;
  std::string ToText() const;
};

// What the completed screen does until it exists: credits the base reward and moves on to the next level.
void CreditWonLevel();

class LevelRunner {
 public:
  LevelRunner(Bot::Kind bot, bool json) : m_Bot(bot), m_Json(json) {}
  // The scene must be loaded. Returns the process exit status.
  int Run(int levels);

 private:
  LevelSummary playOne();
  void frame();

  Bot m_Bot;
  bool m_Json;
};

}  // namespace app
