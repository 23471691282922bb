#include "platform/tween/tween_manager.h"

#include "platform/tween/internal/tween_core.h"

namespace engine::tween {

using detail::TweenCore;

TweenManager::TweenManager() : m_Runtime(&Runtime::Current()) {}

TweenManager::~TweenManager() {
  std::vector<std::shared_ptr<TweenCore>> tweens;
  tweens.swap(m_Tweens);
  for (auto& c : tweens) {
    detail::KillSilently(*c);
    detail::Release(*c);
  }
}

std::shared_ptr<TweenCore> TweenManager::Internal_Create(bool isSequence) {
  auto c = std::make_shared<TweenCore>();
  c->manager = this;
  c->isSequence = isSequence;
  c->ease = isSequence ? Ease::Linear : Ease::OutQuad;
  c->createdFrame = m_Runtime->time().frameCount;
  m_Tweens.push_back(c);
  return c;
}

void TweenManager::AfterUpdate() {
  const TimeState& time = m_Runtime->time();
  ++m_Updating;
  // Tweens created during this update (by callbacks) are appended and wait for the next frame anyway.
  const size_t n = m_Tweens.size();
  for (size_t i = 0; i < n; ++i) {
    TweenCore& c = *m_Tweens[i];  // the list may grow under callbacks; the core stays where it is
    if (c.killed || c.nested) continue;
    if (!detail::TargetAlive(c)) {
      detail::KillSilently(c);
      continue;
    }
    if (!c.playing || c.complete || c.createdFrame >= time.frameCount) continue;
    detail::Step(c, c.realTime ? time.unscaledDeltaTime : time.deltaTime);
  }
  --m_Updating;
  if (m_Dirty && m_Updating == 0) compact();
}

void TweenManager::compact() {
  m_Dirty = false;
  // Swept cores are released only once the list is whole again: releasing runs destructors of captured objects,
  // which may call back into the tween functions.
  size_t w = 0;
  for (size_t r = 0; r < m_Tweens.size(); ++r) {
    std::shared_ptr<TweenCore>& c = m_Tweens[r];
    if (c->killed) {
      m_Swept.push_back(std::move(c));
    } else if (!c->nested) {  // a nested tween's owner is its sequence
      if (w != r) m_Tweens[w] = std::move(c);
      ++w;
    }
  }
  m_Tweens.resize(w);
  for (auto& c : m_Swept) detail::Release(*c);
  m_Swept.clear();
}

}  // namespace engine::tween
