/*
 * Drives the alpha of a full-screen image with one tween at a time. Start makes the image opaque
 * and fades it out, a game reset fades it out again, and callers use Fade to cover the screen and
 * be told when it is done. Both Fade overloads end in the longer one, which replaces the running
 * tween and the stored completion callback. When a tween completes, it decides whether the image
 * stays enabled and only then runs the callback.
 */
#include "ui/canvas_fade.h"

#include "core/game_config_base.h"
#include "core/game_manager_base.h"
#include "core/tween_ids_base.h"
#include "platform/canvas/image.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

namespace TovrinSDKSlim::UI {

namespace {
const FadeData& fadeData() { return GameConfigBase::CurrentBase().FadeBase(); }
}  // namespace

void CanvasFade::Awake() {
  if (!m_FadeImage) m_FadeImage = GetComponent<engine::canvas::Image>();
}

void CanvasFade::Start() {
  if (engine::canvas::Image* image = m_FadeImage.Get()) {
    engine::Color c = fadeData().Color();
    // Starts fully opaque whatever alpha the configured colour has; the Fade below takes the
    // image's current alpha as its starting point.
    c.a = 1;
    image->SetColor(c);
  }
  StopAllCoroutines();
  Fade(0, {});
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &CanvasFade::resetCallback);
}

void CanvasFade::OnDestroy() {
  m_Subscriptions.Clear();
}

void CanvasFade::resetCallback() {
  StopAllCoroutines();
  Fade(0, {});
}

void CanvasFade::Fade(float i_EndValue, std::function<void()> i_OnComplete) {
  Fade(i_EndValue, fadeData().Time(), fadeData().Color(), std::move(i_OnComplete));
}

void CanvasFade::Fade(float i_EndValue, float i_Time, const engine::Color& i_Color,
                      std::function<void()> i_OnComplete) {
  StopAllCoroutines();
  const FadeData& data = fadeData();
  // With a configured alpha of 0.8 the limit is 0.4: a request for 1 becomes 0.8, while 0.3 is
  // kept as it is.
  if (i_EndValue > data.Alpha() * 0.5f) i_EndValue = data.Alpha();  // "cover" means the configured alpha
  m_TweenCallback = std::move(i_OnComplete);
  engine::canvas::Image* image = m_FadeImage.Get();
  if (!image) return;
  // The replaced fade's completion never runs: it is killed, not completed.
  m_Tween.Kill();
  image->SetEnabled(true);
  engine::Color c = i_Color;
  // Only the tint changes at once. Keeping the present alpha lets a fade that replaces another
  // continue from where that one stood, without a jump.
  c.a = image->color().a;
  image->SetColor(c);
  engine::Ref<engine::canvas::Image> ref(image);
  engine::Ref<CanvasFade> self(this);
  m_Tween = engine::tween::To([ref] { return ref ? ref->color().a : 0.f; },
                              [ref](float a) {
                                if (!ref) return;
                                engine::Color col = ref->color();
                                col.a = a;
                                ref->SetColor(col);
                              },
                              i_EndValue, i_Time)
                .SetEase(engine::tween::Ease::Linear)
                .SetDelay(i_EndValue < 0.1f ? data.DelayTo0() : 0.f)
                // A level reset while it covers kills every other tween; this one must still finish, or the
                // overlay would stay half-way and keep every touch.
                .SetId(TweenIdsBase::NoKillOnReset)
                .SetTarget(this)
                .OnComplete([self, ref] {
                  CanvasFade* fade = self.Get();
                  engine::canvas::Image* img = ref.Get();
                  if (!fade || !img) return;
                  // Uses the same halfway limit as the start of Fade: an uncovered overlay is
                  // switched off, a covering one stays on.
                  img->SetEnabled(img->color().a > fadeData().Alpha() * 0.5f);
                  // The completion may start the next fade (the reset uncovers): take it out first.
                  std::function<void()> cb = std::move(fade->m_TweenCallback);
                  // A moved-from function has no guaranteed state, so it is emptied explicitly,
                  // and before the call, because a Fade started inside the callback stores its own
                  // completion here.
                  fade->m_TweenCallback = nullptr;
                  if (cb) cb();
                });
}

void CanvasFade::Reflect(engine::Reflector& r) { r.Field("m_FadeImage", m_FadeImage); }

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CanvasFade);
