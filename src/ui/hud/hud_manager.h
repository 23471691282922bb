#pragma once
// The heads-up display: the level label, the top coin counter and the reward animation, in which a handful of coins
// fly one after another to a counter, each crediting its share of the award as it lands; the caller hears once,
// when the whole award is in. Coins come from the pool (CoinUI) and go back to it. Awards must not overlap.
#include <functional>

#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine::canvas {
class RectTransform;
class Text;
}  // namespace engine::canvas

namespace TovrinSDKSlim::UI {

class CoinLerpAnim;
class CoinUpdater;
class ExtendedButton;
class SpriteLerpAnim;

class HUDManager : public Singleton<HUDManager> {
 public:
  // To the top counter's coin icon.
  void AnimateCoins(int i_Amount, engine::canvas::RectTransform* i_Spawn, std::function<void()> i_Callback);
  // The coins live under i_Parent during their flight, or under the target when it is null.
  void AnimateCoins(int i_Amount, engine::canvas::RectTransform* i_Spawn, engine::canvas::RectTransform* i_Target,
                    std::function<void()> i_Callback, engine::canvas::RectTransform* i_Parent);

  // The press catcher's handlers; its press and release events carry no pointer data, and none is needed.
  void InputDown();
  void InputUp();

  // Finds "Input", "Top Coins" and "Level ID" among the children; done on wake for those the data leaves empty.
  void SetRefs();

  CoinUpdater* TopCoins() const { return m_CoinUpdater.Get(); }
  CoinLerpAnim* DummyCoinLerpAnim() const { return m_DummyCoinLerpAnim.Get(); }

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine coinRoutine(float i_Delay, engine::Ref<engine::canvas::RectTransform> i_Spawn,
                              engine::Ref<engine::canvas::RectTransform> i_Target,
                              engine::Ref<engine::canvas::RectTransform> i_Parent);
  void ReceiveCoins(SpriteLerpAnim* i_Sprite);
  void updateLevelText();

  engine::Ref<ExtendedButton> m_InputButton;  // full screen, under everything else
  engine::Ref<CoinUpdater> m_CoinUpdater;
  engine::Ref<engine::canvas::Text> m_LevelText;
  engine::Ref<CoinLerpAnim> m_DummyCoinLerpAnim;
  int m_FullAmountCoinsToReceive = 0;
  int m_AmountCoinsReceivedPerAnim = 0;
  std::function<void()> m_CoinAnimCallback;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim::UI
