#pragma once
// The service that runs every tween of one runtime, once per frame after routines (AfterUpdate). One per runtime:
// Runtime::Current().Service<TweenManager>(), created on first use by the functions of tween.h, destroyed with the
// runtime (its tweens die silently then: no callbacks run while the runtime shuts down).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/runtime.h"

namespace engine::tween {

namespace detail {
struct TweenCore;
}

class TweenManager : public System {
 public:
  TweenManager();
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  void AfterUpdate() override;

  // Used by tween.cpp.
  std::shared_ptr<detail::TweenCore> Internal_Create(bool isSequence);
  // Top-level tweens in creation order; killed and nested ones stay listed until the end of the next update.
  const std::vector<std::shared_ptr<detail::TweenCore>>& Internal_Tweens() const { return m_Tweens; }
  void Internal_MarkDirty() { m_Dirty = true; }

 private:
  void compact();

  Runtime* m_Runtime;
  std::vector<std::shared_ptr<detail::TweenCore>> m_Tweens;
  std::vector<std::shared_ptr<detail::TweenCore>> m_Swept;  // kept so that sweeping allocates nothing once warm
  int m_Updating = 0;
  bool m_Dirty = false;
};

}  // namespace engine::tween
