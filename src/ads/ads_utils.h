#pragma once
// Helpers the network wrappers share: the game's sound around a full-screen ad (muted while the ad is on screen, then
// given back to the sources that were playing when it came), and the hand-over of a notification to the main thread.
#include <functional>
#include <memory>

namespace TovrinSDKSlim::Utils {

// Mutes every audio source of the scene that is playing and not muted, and remembers them (replacing any earlier
// list). Sources that start while the sound is muted are not touched.
void MuteAllAudioSources();
// Unmutes the remembered sources that still exist, and forgets them: a second unmute (a display failure after a
// close) must not undo a mute the player chose in between.
void UnMuteAllAudioSources();

// Any thread: runs i_Action on the main thread at the current MainThreadDispatcher's next update, i_DelaySeconds of
// real time later. With no dispatcher the action is dropped with one warning line (the ads manager makes one).
void PostToMainThread(std::function<void()> i_Action, float i_DelaySeconds = 0);

// The holder a part wrapper raises an ad's events on: the one the last request gave it (the ads manager owns it), or,
// for a simulated outcome before any request, one of the wrapper's own that the global listeners hear.
template <class Holder>
class StoredHolder {
 public:
  Holder* Get() const { return m_Stored; }
  void Store(Holder& i_Holder) { m_Stored = &i_Holder; }
  Holder& StoredOrNew(const Holder& i_GlobalEvents) {
    if (!m_Stored) {
      m_Own = std::make_unique<Holder>();
      m_Own->InjectCallBacks(i_GlobalEvents, true);
      m_Stored = m_Own.get();
    }
    return *m_Stored;
  }

 private:
  Holder* m_Stored = nullptr;
  std::unique_ptr<Holder> m_Own;
};

}  // namespace TovrinSDKSlim::Utils
