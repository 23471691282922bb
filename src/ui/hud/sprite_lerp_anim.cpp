/*
 * Moves and resizes UI rectangles with tweens. The base Animate starts a size and a position tween
 * together and reports when the position lands; the coin version first runs three tweens in a
 * chain, each started by the completion of the one before, and then hands over to the base flight.
 * The coin's data, target and callback are kept in fields so that the later steps can still reach
 * them.
 */
#include "ui/hud/sprite_lerp_anim.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/tween/tween.h"

namespace TovrinSDKSlim::UI {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::canvas::RectTransform;
namespace tween = engine::tween;

namespace {

Vector2 xy(const Vector3& v) {
  return {v.x, v.y};
}

// Outlives nothing: every setter reads the rectangle through a Ref, and every tween is tagged with the sprite.
tween::Tween sizeTo(SpriteLerpAnim* i_Sprite, Ref<RectTransform> i_Rect, Vector2 i_Size, float i_Duration,
                    tween::Ease i_Ease) {
  return tween::To([i_Rect] { return i_Rect ? i_Rect->sizeDelta() : Vector2(); },
                   [i_Rect](Vector2 v) {
                     if (i_Rect) i_Rect->SetSizeDelta(v);
                   },
                   i_Size, i_Duration)
      .SetEase(i_Ease)
      .SetTarget(i_Sprite);
}

}  // namespace

// Shifts the anchored position by the gap between the wanted and the current local position. With
// an anchored position of (10, 20), a laid-out one of (110, 70) and a wanted one of (130, 60), the
// gap is (20, -10) and the result (30, 10).
void SetWorldPosition(RectTransform& i_Rect, const Vector3& i_World) {
  engine::Transform& t = i_Rect.transform();
  // The local position read below must match the current layout, or the gap would be measured from
  // an outdated place.
  i_Rect.Relayout();
  Vector3 local = t.parent() ? t.parent()->InverseTransformPoint(i_World) : i_World;
  Vector2 laidOut = xy(t.localPosition());
  i_Rect.SetAnchoredPosition(i_Rect.anchoredPosition() + xy(local) - laidOut);
  // Read again because setting the anchored position moves x and y; only the depth is changed
  // directly.
  Vector3 p = t.localPosition();
  t.SetLocalPosition({p.x, p.y, local.z});
}

RectTransform* SpriteLerpAnim::Rect() {
  if (!m_RectTransform) m_RectTransform = GetComponent<RectTransform>();
  return m_RectTransform.Get();
}

void SpriteLerpAnim::CopyTarget(RectTransform* i_Source) {
  RectTransform* rect = Rect();
  if (!rect || !i_Source) return;
  rect->SetSizeDelta(i_Source->rect().size());
  transform().SetLocalScale(i_Source->transform().localScale());
  SetWorldPosition(*rect, i_Source->transform().position());
}

void SpriteLerpAnim::Animate(RectTransform* i_Source, RectTransform* i_Target, const TweenData& i_Data,
                             Callback i_Callback) {
  CopyTarget(i_Source);
  Animate(i_Target, i_Data, std::move(i_Callback));
}

void SpriteLerpAnim::Animate(RectTransform* i_Target, const TweenData& i_Data, Callback i_Callback) {
  RectTransform* rect = Rect();
  if (!rect || !i_Target) return;
  Ref<RectTransform> self(rect);
  Ref<RectTransform> target(i_Target);
  // The sprite's own scale is not animated, so the target's scale is folded into the size: 50 by
  // 50 at scale 2 ends as 100 by 100.
  Vector3 scale = i_Target->transform().localScale();
  Vector2 size = i_Target->rect().size();
  // Made first so that it has reached its end too in the frame in which the position lands.
  sizeTo(this, self, {size.x * scale.x, size.y * scale.y}, i_Data.Duration, i_Data.Ease);
  tween::To([self] { return self ? self->transform().position() : Vector3(); },
            [self](Vector3 v) {
              if (self) SetWorldPosition(*self, v);
            },
            i_Target->transform().position(), i_Data.Duration)
      .SetEase(i_Data.Ease)
      .SetTarget(this)
      .OnComplete([this, cb = std::move(i_Callback)] {
        if (cb) cb(this);
      });
}

void SpriteLerpAnim::OnDisable() {
  // The completion callbacks capture a raw this, so they must not run after the sprite is switched
  // off.
  tween::KillTarget(this);
}

void SpriteLerpAnim::Reflect(engine::Reflector& r) {
  r.Field("m_RectTransform", m_RectTransform);
}

void CoinLerpAnim::Animate(RectTransform* i_Source, RectTransform* i_Target, const CoinLerpAnimData& i_Data,
                           Callback i_Callback) {
  CopyTarget(i_Source);
  Animate(i_Target, i_Data, std::move(i_Callback));
}

void CoinLerpAnim::Animate(RectTransform* i_Target, const CoinLerpAnimData& i_Data, Callback i_Callback) {
  m_LerpData = i_Data;
  m_Target = i_Target;
  m_Callback = std::move(i_Callback);
  Ref<RectTransform> self(Rect());
  if (!self) return;
  const CoinLerpAnimData& d = m_LerpData;
  sizeTo(this, self, Vector2(1, 1) * d.InitialSizeDeltaAmount, d.InitialSizeDeltaDuration, d.InitialSizeDeltaEase)
      .OnComplete([this, self] {
        const CoinLerpAnimData& d = m_LerpData;
        // Taken when the first resize ends, so the drift starts from where the coin is at that
        // moment: an offset of (0, 40) from (30, 10) ends at (30, 50).
        Vector2 end = self->anchoredPosition() + xy(d.MoveOffset);
        tween::To([self] { return self ? self->anchoredPosition() : Vector2(); },
                  [self](Vector2 v) {
                    if (self) self->SetAnchoredPosition(v);
                  },
                  end, d.MoveDuration)
            .SetEase(d.MoveEase)
            .SetTarget(this)
            .OnComplete([this, self] {
              const CoinLerpAnimData& d = m_LerpData;
              // The step after this one names SpriteLerpAnim::Animate in full because this class's
              // own overloads hide it, and they take the coin data instead of a TweenData.
              sizeTo(this, self, Vector2(1, 1) * d.FinalSizeDeltaAmount, d.FinalSizeDeltaDuration, d.FinalSizeDeltaEase)
                  .OnComplete(
                      [this] { SpriteLerpAnim::Animate(m_Target.Get(), m_LerpData.FinalAnimData, m_Callback); });
            });
      });
}

void CoinLerpAnim::Reflect(engine::Reflector& r) {
  SpriteLerpAnim::Reflect(r);
}

}  // namespace TovrinSDKSlim::UI

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::SpriteLerpAnim);
ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::UI::CoinLerpAnim);
