#pragma once
// SIGINT and SIGTERM as a request to stop: the frame loops look at it after each frame, so a run ends between two
// frames and closes its stores as on any other way out, never in the middle of a write.
namespace app {

// Installs the handlers. A second signal, once one has asked, ends the process at once (the default action), for a
// run that does not reach the end of its frame.
void CatchStopSignals();
// The signal that asked the run to stop, or 0.
int StopSignal();
// A headless run's exit status once a signal stopped it: 128 plus the signal's number, as a shell reports it.
int StoppedStatus();

}  // namespace app
