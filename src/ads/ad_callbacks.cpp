/*
 * Keeps the listeners of one ad request and tells them how the ad goes. ResetCallbacks prepares a
 * holder: it overwrites each event with the global holder's list, adds the callbacks the caller
 * set and then stores the placement. After that, the On... methods raise the matching event with
 * the PlacementId held at that moment. The three holders differ in their events but share the same
 * helpers, so a change to one of these helpers reaches them all.
 */
#include "ads/ad_callbacks.h"

#include <utility>

namespace TovrinSDKSlim {

namespace {

// Callers spell out A because the event and the plain arguments would otherwise deduce different
// types: const std::string& from the event, std::string from PlacementId. With the reference types
// given, the placement and the error go into Raise without a copy.
template <class... A>
void raiseIfHeard(const engine::Event<A...>& i_Event, A... i_Args) {
  if (i_Event.Count() > 0) i_Event.Raise(i_Args...);
}

// Appending adds one handler that raises a copy of the source's list as it is now: later changes to the source do not
// reach a request already made, as with a copied list.
template <class... A>
void inject(engine::Event<A...>& i_To, const engine::Event<A...>& i_From, bool i_Append) {
  if (!i_Append) {
    i_To = i_From;
    return;
  }
  // An empty source adds no handler, so an event nobody listens to keeps a Count of 0 and
  // raiseIfHeard goes on skipping it.
  if (i_From.Count() == 0) return;
  i_To.AddCallback([copy = i_From](A... i_Args) { copy.Raise(i_Args...); });
}

template <class... A, class F>
void addIfSet(engine::Event<A...>& i_Event, F i_Callback) {
  // An empty std::function tests false; calling one would throw std::bad_function_call.
  if (i_Callback) i_Event.AddCallback(std::move(i_Callback));
}

void place(std::string& i_Placement, const std::string& i_PlacementId) {
  // After "home", a request with "None" still reports "home", while "shop" replaces it.
  if (i_PlacementId != "None") i_Placement = i_PlacementId;
}

}  // namespace

void BannerEvents::OnShown() {
  raiseIfHeard<const std::string&>(ShownEvent, PlacementId);
}
void BannerEvents::OnHidden() {
  raiseIfHeard<const std::string&>(HiddenEvent, PlacementId);
}
void BannerEvents::OnDestroyed() {
  raiseIfHeard<const std::string&>(DestroyedEvent, PlacementId);
}
void BannerEvents::OnFailed(const IAdNetworkError& i_AdNetworkError) {
  // The error goes by reference and is not kept here, so a listener that needs it later has to
  // copy it.
  raiseIfHeard<const std::string&, const IAdNetworkError&>(FailedEvent, PlacementId, i_AdNetworkError);
}

void BannerEvents::InjectCallBacks(const BannerEvents& i_Source, bool i_Append) {
  inject(DestroyedEvent, i_Source.DestroyedEvent, i_Append);
  inject(ShownEvent, i_Source.ShownEvent, i_Append);
  inject(HiddenEvent, i_Source.HiddenEvent, i_Append);
  inject(FailedEvent, i_Source.FailedEvent, i_Append);
}

void BannerEvents::ResetCallbacks(const BannerEvents& i_GlobalEvents, BannerShown i_Shown, BannerHidden i_Hidden,
                                  BannerFailed i_Failed, BannerDestroyed i_Destroyed,
                                  const std::string& i_PlacementId) {
  // This has to come first: it overwrites all four lists, dropping the previous request's
  // callbacks, and would drop the new ones too if it ran after them.
  InjectCallBacks(i_GlobalEvents, false);
  addIfSet(ShownEvent, std::move(i_Shown));
  addIfSet(HiddenEvent, std::move(i_Hidden));
  addIfSet(FailedEvent, std::move(i_Failed));
  addIfSet(DestroyedEvent, std::move(i_Destroyed));
  place(PlacementId, i_PlacementId);
}

void InterstitialEvents::OnOpened() {
  raiseIfHeard<const std::string&>(OpenEvent, PlacementId);
}
void InterstitialEvents::OnClosed() {
  raiseIfHeard<const std::string&>(CloseEvent, PlacementId);
}
void InterstitialEvents::OnShownSuccess() {
  raiseIfHeard<const std::string&>(ShownEvent, PlacementId);
}
void InterstitialEvents::OnShownFailed(const IAdNetworkError& i_AdNetworkError) {
  raiseIfHeard<const std::string&, const IAdNetworkError&>(ShownFailEvent, PlacementId, i_AdNetworkError);
}

void InterstitialEvents::InjectCallBacks(const InterstitialEvents& i_Source, bool i_Append) {
  inject(OpenEvent, i_Source.OpenEvent, i_Append);
  inject(CloseEvent, i_Source.CloseEvent, i_Append);
  inject(ShownEvent, i_Source.ShownEvent, i_Append);
  inject(ShownFailEvent, i_Source.ShownFailEvent, i_Append);
}

// The shown, open and close callbacks share one std::function type, so arguments passed in the
// wrong order still compile and end up on the wrong event.
void InterstitialEvents::ResetCallbacks(const InterstitialEvents& i_GlobalEvents, InterstitialShown i_Shown,
                                        InterstitialOpen i_Open, InterstitialClose i_Close,
                                        InterstitialShownFail i_ShownFail, const std::string& i_PlacementId) {
  InjectCallBacks(i_GlobalEvents, false);
  addIfSet(ShownEvent, std::move(i_Shown));
  addIfSet(OpenEvent, std::move(i_Open));
  addIfSet(CloseEvent, std::move(i_Close));
  addIfSet(ShownFailEvent, std::move(i_ShownFail));
  place(PlacementId, i_PlacementId);
}

void RewardVideoEvents::OnSuccess() {
  raiseIfHeard<const std::string&>(SuccessEvent, PlacementId);
}
void RewardVideoEvents::OnOpened() {
  raiseIfHeard<const std::string&>(OpenEvent, PlacementId);
}
void RewardVideoEvents::OnFailed(const IAdNetworkError& i_AdNetworkError) {
  raiseIfHeard<const std::string&, const IAdNetworkError&>(FailEvent, PlacementId, i_AdNetworkError);
}
void RewardVideoEvents::OnClosed(bool i_IsRVSuccess) {
  // i_IsRVSuccess reaches the listeners as given; it is not compared with an earlier OnSuccess.
  raiseIfHeard<const std::string&, bool>(CloseEvent, PlacementId, i_IsRVSuccess);
}

void RewardVideoEvents::InjectCallBacks(const RewardVideoEvents& i_Source, bool i_Append) {
  inject(SuccessEvent, i_Source.SuccessEvent, i_Append);
  inject(OpenEvent, i_Source.OpenEvent, i_Append);
  inject(CloseEvent, i_Source.CloseEvent, i_Append);
  inject(FailEvent, i_Source.FailEvent, i_Append);
}

void RewardVideoEvents::ResetCallbacks(const RewardVideoEvents& i_GlobalEvents, RewardVideoSuccess i_Success,
                                       RewardVideoOpen i_Open, RewardVideoClose i_Close, RewardVideoFail i_Fail,
                                       const std::string& i_PlacementId) {
  InjectCallBacks(i_GlobalEvents, false);
  addIfSet(SuccessEvent, std::move(i_Success));
  addIfSet(OpenEvent, std::move(i_Open));
  addIfSet(CloseEvent, std::move(i_Close));
  addIfSet(FailEvent, std::move(i_Fail));
  place(PlacementId, i_PlacementId);
}

}  // namespace TovrinSDKSlim
