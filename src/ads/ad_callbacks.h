#pragma once
// The callback holders of the three ad kinds. A holder carries one request's listeners from the caller to the network
// wrapper, which raises its events as the ad goes on; it starts from the global holder of its kind (every request
// is heard by the global listeners) and adds the caller's own callbacks. The events are public: listeners are
// added and removed on them directly.
#include <functional>
#include <string>

#include "ads/ad_network_error.h"
#include "platform/engine/event.h"

namespace TovrinSDKSlim {

class BannerEvents {
 public:
  using BannerDestroyed = std::function<void(const std::string& i_Placement)>;
  using BannerShown = std::function<void(const std::string& i_Placement)>;
  using BannerHidden = std::function<void(const std::string& i_Placement)>;
  using BannerFailed = std::function<void(const std::string& i_Placement, const IAdNetworkError& i_AdNetworkError)>;

  std::string PlacementId = "None";
  engine::Event<const std::string&> DestroyedEvent;
  engine::Event<const std::string&> ShownEvent;
  engine::Event<const std::string&> HiddenEvent;
  engine::Event<const std::string&, const IAdNetworkError&> FailedEvent;

  // Each raises its event with PlacementId; an event without listeners is not raised.
  void OnShown();
  void OnHidden();
  void OnDestroyed();
  void OnFailed(const IAdNetworkError& i_AdNetworkError);

  // Replaces this holder's listeners with a copy of i_Source's, or adds i_Source's after them. The placement stays.
  void InjectCallBacks(const BannerEvents& i_Source, bool i_Append);
  // A new request: the global listeners, then the caller's callbacks that are set. A request placed as "None"
  // keeps the placement of the previous request on this holder.
  void ResetCallbacks(const BannerEvents& i_GlobalEvents, BannerShown i_Shown, BannerHidden i_Hidden,
                      BannerFailed i_Failed, BannerDestroyed i_Destroyed, const std::string& i_PlacementId);
};

class InterstitialEvents {
 public:
  using InterstitialOpen = std::function<void(const std::string& i_Placement)>;
  using InterstitialClose = std::function<void(const std::string& i_Placement)>;
  using InterstitialShown = std::function<void(const std::string& i_Placement)>;
  using InterstitialShownFail =
      std::function<void(const std::string& i_Placement, const IAdNetworkError& i_AdNetworkError)>;

  std::string PlacementId = "None";
  engine::Event<const std::string&> OpenEvent;
  engine::Event<const std::string&> CloseEvent;
  engine::Event<const std::string&> ShownEvent;
  engine::Event<const std::string&, const IAdNetworkError&> ShownFailEvent;

  void OnOpened();
  void OnClosed();
  void OnShownSuccess();
  void OnShownFailed(const IAdNetworkError& i_AdNetworkError);

  void InjectCallBacks(const InterstitialEvents& i_Source, bool i_Append);
  void ResetCallbacks(const InterstitialEvents& i_GlobalEvents, InterstitialShown i_Shown, InterstitialOpen i_Open,
                      InterstitialClose i_Close, InterstitialShownFail i_ShownFail, const std::string& i_PlacementId);
};

class RewardVideoEvents {
 public:
  using RewardVideoSuccess = std::function<void(const std::string& i_Placement)>;
  using RewardVideoOpen = std::function<void(const std::string& i_Placement)>;
  using RewardVideoClose = std::function<void(const std::string& i_Placement, bool i_IsRVSuccess)>;
  using RewardVideoFail = std::function<void(const std::string& i_Placement, const IAdNetworkError& i_AdNetworkError)>;

  std::string PlacementId = "None";
  engine::Event<const std::string&> SuccessEvent;
  engine::Event<const std::string&> OpenEvent;
  engine::Event<const std::string&, bool> CloseEvent;  // with whether the reward had been granted
  engine::Event<const std::string&, const IAdNetworkError&> FailEvent;

  void OnSuccess();
  void OnOpened();
  void OnFailed(const IAdNetworkError& i_AdNetworkError);
  void OnClosed(bool i_IsRVSuccess);

  void InjectCallBacks(const RewardVideoEvents& i_Source, bool i_Append);
  void ResetCallbacks(const RewardVideoEvents& i_GlobalEvents, RewardVideoSuccess i_Success, RewardVideoOpen i_Open,
                      RewardVideoClose i_Close, RewardVideoFail i_Fail, const std::string& i_PlacementId);
};

}  // namespace TovrinSDKSlim
