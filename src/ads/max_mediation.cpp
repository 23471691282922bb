/*
 * Starts the ad kit, keeps its consent answer current and forwards ad requests to the banner,
 * interstitial and reward video wrappers. Init subscribes and starts the kit; the kit's answer is
 * posted to the main thread, where onSdkInitialized tells the consent, opens the consent screen if
 * needed, initializes the wrappers and at last raises the initialized callback. From then on
 * Update compares the stored consent with the one last told. Requests do not test m_IsInit, and
 * before start-up ends the wrappers are not yet listening to the kit.
 */
#include "ads/max_mediation.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "ads/ad_configuration.h"
#include "ads/ads_utils.h"
#include "core/game_config_base.h"
#include "core/storage_manager_base.h"
#include "platform/engine/assets.h"
#include "platform/engine/runtime.h"
#include "ui/menu_manager_base.h"

namespace TovrinSDKSlim {

namespace fs = std::filesystem;
using engine::services::AdConsentDialogState;
using engine::services::AdKit;
using engine::services::AdKitSettings;
using engine::services::HouseAd;

namespace {

// Gives the kit a full path that does not depend on the working directory. If the absolute path
// cannot be formed, the resolved one is used. Normalizing is purely textual: "a/../b.mp4" becomes
// "b.mp4" without a look at the disk.
std::string absoluteAsset(const std::string& i_Path) {
  std::error_code error;
  fs::path path = fs::absolute(engine::Assets::Resolve(i_Path), error);
  return (error ? engine::Assets::Resolve(i_Path) : path).lexically_normal().string();
}

void openConsentScreen() {
  using MenuManagerV1::MenuManagerBase;
  // As the configuration's own opener does: nothing while the menus have no screens.
  MenuManagerBase* menus = MenuManagerBase::Existing();
  if (menus && menus->m_MenuScreensRefs) menus->OpenMenuScreen("Screen_GDPR");
}

}  // namespace

// The house list holds the video ads in the order of HouseAdConfigs, then one entry with just a
// banner image if one is set. With three configurations, one of them unreadable, and a banner
// image, the list has 2 + 1 = 3 entries.
AdKitSettings MAXMediation::KitSettings(const GameSettings::AdsMediationEditor& i_Settings) {
  AdKitSettings settings;
  settings.adTagUrl = i_Settings.AdTagAddress;
  const std::string& data = engine::Application::persistentDataPath();
  settings.cacheDir = data.empty() ? (fs::temp_directory_path() / "crowdsumo_ad_cache").string()
                                   : (fs::path(data) / "ad_cache").string();
  for (const std::string& path : i_Settings.HouseAdConfigs) {
    const AdConfiguration* config = nullptr;
    try {
      // An asset of another type gives null from the cast, not an exception, and so falls into the
      // check below together with a configuration that has no clip. Each bad entry is skipped
      // alone; the rest still load.
      config = dynamic_cast<const AdConfiguration*>(engine::Assets::LoadAsset(path));
    } catch (const engine::LoadError& error) {
      engine::Debug::LogWarning(std::string("ads: house ad left out: ") + error.what());
      continue;
    }
    if (!config || config->VideoClip.empty()) {
      engine::Debug::LogWarning("ads: house ad left out: \"" + path + "\" is not an ad configuration with a clip");
      continue;
    }
    HouseAd ad;
    ad.mediaFile = absoluteAsset(config->VideoClip);
    ad.durationSeconds = i_Settings.HouseAdSeconds;
    ad.skipOffsetSeconds = i_Settings.HouseSkipOffsetSeconds;
    // Without an Android app id the ad is still added, with its click target left unset.
    if (!config->AndroidAppID.empty()) ad.clickThrough = "market://details?id=" + config->AndroidAppID;
    settings.house.push_back(std::move(ad));
  }
  if (!i_Settings.HouseBannerImage.empty()) {
    HouseAd banner;
    banner.bannerImage = absoluteAsset(i_Settings.HouseBannerImage);
    settings.house.push_back(std::move(banner));
  }
  settings.houseFillRate = i_Settings.HouseFillRate;
  settings.houseLoadLatencySeconds = i_Settings.HouseLoadLatencySeconds;
  return settings;
}

// Missing storage counts as no consent when consent is required. When it is not required, storage
// is not consulted at all.
bool MAXMediation::StoredConsent() {
  if (!GameConfigBase::CurrentBase().MenusBase().GDPR.IsGDPRRequired) return true;
  const StorageManagerBase* storage = StorageManagerBase::ExistingAs<StorageManagerBase>();
  return storage && storage->IsGDPRConsentGiven();
}

// Fills only the empty references, so wrappers assigned in the data are kept and repeated calls
// from Awake and OnValidate change nothing already set. The leading :: is needed because the
// members hide the classes of the same names.
void MAXMediation::SetRefs() {
  if (!MAXBanner) MAXBanner = GetComponentInChildren<::TovrinSDKSlim::MAXBanner>(true);
  if (!MAXInterstitial) MAXInterstitial = GetComponentInChildren<::TovrinSDKSlim::MAXInterstitial>(true);
  if (!MAXRewardVideo) MAXRewardVideo = GetComponentInChildren<::TovrinSDKSlim::MAXRewardVideo>(true);
}

// The callback and the listeners are in place before the kit is started, so an early answer is not
// missed. Call it once: each call adds two more listeners that stay until the link closes, and a
// second call would have both notifications handled twice.
void MAXMediation::Init(std::function<void()> i_InitializedCallback) {
  if (i_InitializedCallback) m_OnInitializedCallback.AddCallback(std::move(i_InitializedCallback));
  AdKit& kit = AdKit::Current();
  // Raised on a worker thread; the start-up goes on on the main thread.
  m_Link.Listen(kit.OnSdkInitialized, [this](AdConsentDialogState i_State) {
    // The posted action runs outside the link's lock, so it checks m_Self to learn whether the
    // wrapper still exists.
    Utils::PostToMainThread([self = m_Self, i_State] {
      if (self) self->onSdkInitialized(i_State);
    });
  });
  // Every interstitial load, whatever the ad unit; the kit delivers it on the main thread.
  m_Link.Listen(kit.OnInterstitialLoaded, [this](const std::string&) { m_OnInterstitialAdReadyEvent.Raise(); });
  const GameSettings::AdsMediationEditor& settings = GameSettings::Current().AdsMediation;
  kit.SetSdkKey(settings.MAXSDKKey);
  kit.Initialize(KitSettings(settings));
}

void MAXMediation::onSdkInitialized(AdConsentDialogState i_State) {
  // Consent is told before the wrappers are initialized because the reward video wrapper requests
  // an ad as soon as it is.
  tellConsent(StoredConsent());
  m_ConsentTold = true;
  const StorageManagerBase* storage = StorageManagerBase::ExistingAs<StorageManagerBase>();
  const bool asked = storage && storage->IsGDPRConsentGiven();
  // All three conditions must hold: consent is required, it has not been given, and the kit
  // reports that the dialog applies or this is the editor. If consent is required but the kit
  // reports another state outside the editor, no screen opens and the kit has been told false.
  if (GameConfigBase::CurrentBase().MenusBase().GDPR.IsGDPRRequired && !asked &&
      (i_State == AdConsentDialogState::Applies || engine::Application::isEditor()))
    openConsentScreen();
  if (MAXBanner) MAXBanner->Initialize();
  if (MAXInterstitial) MAXInterstitial->Initialize();
  if (MAXRewardVideo) MAXRewardVideo->Initialize();
  // Set after the wrappers are listening and before the callback, so code run by the callback
  // finds IsInit true and can show ads at once.
  m_IsInit = true;
  m_OnInitializedCallback.Raise();
}

void MAXMediation::tellConsent(bool i_Consent) {
  m_ToldConsent = i_Consent;
  AdKit::Current().SetHasUserConsent(i_Consent);
}

void MAXMediation::Update() {
  AdKit::Current().Update();
  // Before start-up has told the first answer there is nothing to compare with. Afterwards, if
  // false was told and the player accepts, the next Update sees true, tells it once and then stays
  // quiet while the answers match.
  if (m_ConsentTold) {
    const bool consent = StoredConsent();
    if (consent != m_ToldConsent) tellConsent(consent);
  }
}

// A wrapper that was not found counts as nothing available. The show, hide, destroy and load
// requests below likewise do nothing without their wrapper, and the holder passed in then hears no
// event.
bool MAXMediation::IsInterstitialAvailable() {
  return MAXInterstitial && MAXInterstitial->IsInterstitialAvailable();
}

bool MAXMediation::IsRewardVideoAvailable() {
  return MAXRewardVideo && MAXRewardVideo->IsRewardVideoAvailable();
}

void MAXMediation::ShowBanner(BannerEvents& i_BannerEvents) {
  if (MAXBanner) MAXBanner->ShowBanner(i_BannerEvents);
}

void MAXMediation::ShowInterstitial(InterstitialEvents& i_InterstitialEvents, bool i_IsDummyAd) {
  if (MAXInterstitial) MAXInterstitial->ShowInterstitial(i_InterstitialEvents, i_IsDummyAd);
}

void MAXMediation::ShowRewardVideo(RewardVideoEvents& i_RewardVideoEvents, bool i_IsDummyAd) {
  if (MAXRewardVideo) MAXRewardVideo->ShowRewardVideo(i_RewardVideoEvents, i_IsDummyAd);
}

void MAXMediation::HideBanner() {
  if (MAXBanner) MAXBanner->HideBanner();
}

void MAXMediation::DestroyBanner() {
  if (MAXBanner) MAXBanner->DestroyBanner();
}

void MAXMediation::LoadInterstitial() {
  if (MAXInterstitial) MAXInterstitial->LoadInterstitial();
}

void MAXMediation::ShowMediationDebugger() {
  AdKit::Current().ShowMediationDebugger();
}

void MAXMediation::Reflect(engine::Reflector& r) {
  r.Field("MAXBanner", MAXBanner);
  r.Field("MAXInterstitial", MAXInterstitial);
  r.Field("MAXRewardVideo", MAXRewardVideo);
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_COMPONENT(TovrinSDKSlim::MAXMediation);
