#pragma once
// A mediation network of the tests' own, on the project's interfaces: it records what the ads manager asks of it,
// starts when the test says (or at once), has ads available when the test says, and raises a shown ad's events on
// the holder it was given when the test plays the ad out. Register it in one file of the test binary:
//   ENGINE_REGISTER_COMPONENT(ads_test::TestNetwork);
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_callbacks.h"
#include "ads/mediation_network.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace ads_test {

using namespace TovrinSDKSlim;

class TestNetwork : public engine::Component,
                    public IMediationNetwork,
                    public IBanner,
                    public IInterstitial,
                    public IRewardVideo {
 public:
  // Set by the test.
  bool InitAtOnce = true;
  bool InterstitialAvailable = false;
  bool RewardVideoAvailable = false;

  std::vector<std::string> Calls;  // in order: "Init", "ShowBanner None", "ShowInterstitial dummy", ...
  int Count(const std::string& i_Call) const {
    int n = 0;
    for (const std::string& c : Calls) n += c == i_Call;
    return n;
  }

  // The network reports its start-up (when InitAtOnce is off).
  void FinishInit() {
    auto cb = std::move(m_InitCallback);
    m_InitCallback = nullptr;
    SetIsInit(true);
    if (cb) cb();
  }
  // An interstitial finished loading.
  void InterstitialReady() {
    InterstitialAvailable = true;
    m_ReadyEvent.Raise();
  }
  // The shown interstitial is on screen, then dismissed.
  void PlayInterstitial() {
    if (!m_Interstitial) return;
    m_Interstitial->OnShownSuccess();
    m_Interstitial->OnClosed();
  }
  // The shown video ends: watched to the end (reward, then close with success) or closed early.
  void PlayRewardVideo(bool i_Watched) {
    if (!m_RewardVideo) return;
    if (i_Watched) m_RewardVideo->OnSuccess();
    m_RewardVideo->OnClosed(i_Watched);
  }

  // IMediationNetwork
  bool IsInit() const override { return m_IsInit; }
  void SetIsInit(bool i_Value) override { m_IsInit = i_Value; }
  void Init(std::function<void()> i_InitializedCallback) override {
    Calls.push_back("Init");
    m_InitCallback = std::move(i_InitializedCallback);
    if (InitAtOnce) FinishInit();
  }
  void OnValidate() override { SetRefs(); }
  void SetRefs() override {}
  bool IsInterstitialAvailable() override { return InterstitialAvailable; }
  bool IsRewardVideoAvailable() override { return RewardVideoAvailable; }
  void ShowBanner(BannerEvents& i_BannerEvents) override {
    Calls.push_back("ShowBanner " + i_BannerEvents.PlacementId);
    i_BannerEvents.OnShown();
  }
  void ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) override {
    Calls.push_back(std::string("ShowInterstitial") + (i_IsDummyAd ? " dummy" : ""));
    m_Interstitial = &i_InterstitialEvents;
    i_InterstitialEvents.OnOpened();
  }
  void ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) override {
    Calls.push_back(std::string("ShowRewardVideo ") + i_RewardVideoEvents.PlacementId + (i_IsDummyAd ? " dummy" : ""));
    m_RewardVideo = &i_RewardVideoEvents;
    i_RewardVideoEvents.OnOpened();
  }
  void HideBanner() override { Calls.push_back("HideBanner"); }
  void DestroyBanner() override { Calls.push_back("DestroyBanner"); }
  void LoadInterstitial() override { Calls.push_back("LoadInterstitial"); }
  void ShowMediationDebugger() override { Calls.push_back("ShowMediationDebugger"); }
  void OnPause(bool i_Pause) override { Calls.push_back(i_Pause ? "Pause" : "Resume"); }
  engine::Event<>& OnInterstitialAdReadyEvent() override { return m_ReadyEvent; }
  engine::Event<>& OnInitializedCallback() override { return m_InitializedEvent; }
  IBanner* Banner() override { return this; }
  IInterstitial* Interstitial() override { return this; }
  IRewardVideo* RewardVideo() override { return this; }

  // IBanner, IInterstitial, IRewardVideo: the parts are this object.
  void Initialize() override {}
  void SimulateFailedBannerLoad() override {}
  void SimulateShownSuccessAndClose() override {}
  void SimulateFailedInterstitialLoad() override {}
  void SimulateFailedRewardVideoLoad() override {}

  void Reflect(engine::Reflector& r) override {
    r.Field("InitAtOnce", InitAtOnce);
    r.Field("InterstitialAvailable", InterstitialAvailable);
    r.Field("RewardVideoAvailable", RewardVideoAvailable);
  }

 private:
  bool m_IsInit = false;
  std::function<void()> m_InitCallback;
  engine::Event<> m_ReadyEvent;
  engine::Event<> m_InitializedEvent;
  InterstitialEvents* m_Interstitial = nullptr;
  RewardVideoEvents* m_RewardVideo = nullptr;
};

}  // namespace ads_test
