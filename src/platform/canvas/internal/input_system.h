#pragma once
// The state behind Input and its event queue; one per runtime, run first in every frame.
#include <bitset>
#include <vector>

#include "platform/canvas/input.h"
#include "platform/engine/runtime.h"

namespace engine::canvas::internal {

enum class eRawKind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };

struct RawEvent {
  eRawKind kind;
  Vector2 position;
  int pointerId = 0;
  KeyCode key = KeyCode::None;
};

class InputSystem final : public System {
 public:
  static InputSystem& Get() { return Runtime::Current().Service<InputSystem>(); }

  // Before every other system: the frame's input must be settled before anything reads it.
  int Priority() const override { return -1000; }
  void EarlyUpdate() override;

  void Enqueue(const RawEvent& e) { m_Queue.push_back(e); }

  struct Pointer {
    int id = 0;
    Vector2 position;
    bool down = false;
  };
  const Pointer* FindPointer(int id) const;
  Vector2 PrimaryPosition() const { return m_PrimaryPosition; }
  bool primaryDownThisFrame = false;
  bool primaryUpThisFrame = false;
  int DownCount() const;

  static constexpr size_t k_KeyCount = size_t(KeyCode::Count);
  std::bitset<k_KeyCount> keysHeld, keysDown, keysUp;

 private:
  Pointer& pointer(int id);
  // Applies one event to the state; false when it changes nothing (a repeated down, an up of a free pointer).
  bool apply(const RawEvent& e);

  std::vector<RawEvent> m_Queue;
  std::vector<Pointer> m_Pointers;
  Vector2 m_PrimaryPosition;
};

}  // namespace engine::canvas::internal
