#pragma once
// A coin counter: the amount and the coin icon that the flying coins home onto, popping when the amount changes.
// CoinUpdater follows the stored total.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace engine::canvas {
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim::UI {

class Scaler;

class CoinGroup : public engine::Component {
 public:
  void SetCoins(int i_Value, bool i_PopAnim);
  void Pop();
  engine::canvas::RectTransform* CoinTarget() const { return m_CoinTarget.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;

  engine::Ref<engine::canvas::Text> m_CoinText;             // empty in the data: the first text below
  engine::Ref<engine::canvas::RectTransform> m_CoinTarget;  // empty in the data: the "Coin" descendant
  engine::Ref<Scaler> m_IconScaler;                         // empty in the data: on or under the icon
};

class CoinUpdater : public CoinGroup {
 public:
  bool AutoPopAnimation = true;

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void CoinsChanged(int i_Value);
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
