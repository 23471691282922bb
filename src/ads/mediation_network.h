#pragma once
// The interfaces through which the ads manager talks to whichever mediation network the build uses, so the MAX,
// ironSource and Pallux wrappers are interchangeable. A wrapper is a component that also implements one of these;
// its three part wrappers (banner, interstitial, rewarded video) sit on child objects.
//
// The contract every wrapper follows: Init registers the callback, starts the network, and when it is ready
// initialises the three part wrappers, sets IsInit and calls the callback. Every show first stores the given holder;
// later notifications of that ad are raised on it. A part wrapper with no holder yet (a simulated outcome before any
// request) makes one with the global listeners appended. A dummy request shows nothing from the network and raises
// only the open event. Notifications that may come on another thread are posted through MainThreadDispatcher first.
#include <functional>

#include "ads/ad_callbacks.h"
#include "platform/engine/event.h"

namespace TovrinSDKSlim {

// The networks a build can use (GameSettings' AdsMediationEditor.MediationNetworks).
enum class eMediationNetworks { None = 0, ironSource = 1, MAX = 2, ZERBANET = 3 };

class IBanner {
 public:
  virtual ~IBanner() = default;
  virtual void Initialize() = 0;
  virtual void ShowBanner(BannerEvents& i_BannerEvents) = 0;
  virtual void HideBanner() = 0;
  virtual void DestroyBanner() = 0;
  virtual void SimulateFailedBannerLoad() = 0;
  virtual void OnPause(bool i_Pause) = 0;
};

class IInterstitial {
 public:
  virtual ~IInterstitial() = default;
  virtual void Initialize() = 0;
  virtual bool IsInterstitialAvailable() = 0;
  virtual void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) = 0;
  virtual void LoadInterstitial() = 0;
  virtual void SimulateShownSuccessAndClose() = 0;
  virtual void SimulateFailedInterstitialLoad() = 0;
};

class IRewardVideo {
 public:
  virtual ~IRewardVideo() = default;
  virtual void Initialize() = 0;
  virtual bool IsRewardVideoAvailable() = 0;
  virtual void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) = 0;
  virtual void SimulateShownSuccessAndClose() = 0;
  virtual void SimulateFailedRewardVideoLoad() = 0;
};

// Holders are passed by reference: the ads manager owns one per ad kind for the whole run, and a part wrapper keeps
// a pointer to the last one it was given (or to a holder of its own, for simulated outcomes before any request).
class IMediationNetwork {
 public:
  virtual ~IMediationNetwork() = default;
  virtual bool IsInit() const = 0;
  virtual void SetIsInit(bool i_Value) = 0;
  virtual void Init(std::function<void()> i_InitializedCallback) = 0;
  virtual void OnValidate() = 0;  // the editor hook: SetRefs
  virtual void SetRefs() = 0;
  virtual bool IsInterstitialAvailable() = 0;
  virtual bool IsRewardVideoAvailable() = 0;
  virtual void ShowBanner(BannerEvents& i_BannerEvents) = 0;
  virtual void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) = 0;
  virtual void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) = 0;
  virtual void HideBanner() = 0;
  virtual void DestroyBanner() = 0;
  virtual void LoadInterstitial() = 0;
  virtual void ShowMediationDebugger() = 0;
  virtual void OnPause(bool i_Pause) = 0;
  virtual engine::Event<>& OnInterstitialAdReadyEvent() = 0;
  virtual engine::Event<>& OnInitializedCallback() = 0;
  virtual IBanner* Banner() = 0;
  virtual IInterstitial* Interstitial() = 0;
  virtual IRewardVideo* RewardVideo() = 0;
};

}  // namespace TovrinSDKSlim
