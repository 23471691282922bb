#pragma once
// What every way of running the game does first: reads every tuning file (so a broken one stops the game at launch
// rather than mid-level), then builds the scene. Throws engine::LoadError for bad data.
namespace app {

void LoadGame();

}  // namespace app
