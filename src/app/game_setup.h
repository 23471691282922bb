#pragma once
// What every way of running the game does first: reads every tuning file (so a broken one stops the game at launch
// rather than mid-level), opens the measurement services (their outbox in the data folder, when one is set), then
// builds the scene. Throws engine::LoadError for bad data.
namespace app {

void LoadGame();

// The measurement suite as the game settings configure it, its outbox analytics.sqlite3 in the data folder (none
// without a data folder). An outbox that cannot open costs one stderr line; the game runs on. The suite closes with
// its runtime (the session's end, at most a second of upload, the outbox committed).
void OpenServices();

}  // namespace app
