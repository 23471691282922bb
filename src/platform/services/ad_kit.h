#pragma once
// The ad kit: the stand-in for an ad network's development kit, with the operations and notifications a mediation
// wrapper uses (key, start-up with the consent dialog's state, user consent, debugger; per ad unit a banner, an
// interstitial and a rewarded ad). It gets its ads the way web and desktop video ads are served: for each load it asks
// an ad server with VAST 4 (GET of the ad tag address, with the ad unit, the placement and the consent flag as query
// parameters), follows Wrapper ads to their InLine ad (at most k_MaxWrapperHops), downloads the Linear creative's MP4
// MediaFile into the ad cache folder (bounded), and fires the Impression and tracking addresses with short requests
// that never block anything. Banners come from a NonLinear creative's StaticResource image. With no ad tag address it
// serves its house inventory (AdKitSettings::house) with a fill rate and a load latency.
//
// Each request carries ad_unit, placement (a banner's set placement; for a full-screen ad the one it was last shown
// with, empty before), consent (1/0) and format (banner, interstitial, rewarded). Media files are named in the cache
// folder by a digest of their address and removed once their ad is spent; the kit's own files left there by an
// earlier run are removed at Initialize.
//
// Threads: loads, downloads and tracking run on the kit's own worker threads. Notifications are raised on a worker
// thread (one thread, in the order they happened), except the three a wrapper relies on getting on the main thread
// (banner load failed, interstitial loaded, interstitial display failed), which wait for the next Update(); the
// wrapper calls Update() once a frame on the main thread. Operations are called on the main thread, except the loads
// and readiness, which are safe from any thread (a wrapper reloads from its notification handlers).
//
// Showing a full-screen ad hands it to the AdPresenter the game installed (its drawn ad layer); the presenter reports
// the playback back through AdPlayback, on the main thread, and the kit turns that into tracking requests and
// notifications. With no presenter installed a show fails to display (k_ErrorNoPresenter).
//
// One per runtime's shared services (AdKit::Current()).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::services {

// Load and display failure codes carried by the notifications. 204 is the ad server's "no fill" (an empty <VAST/>).
enum AdErrorCode : int {
  k_ErrorNoFill = 204,
  k_ErrorNetwork = -1000,        // no answer, or a status other than 2xx from the ad server
  k_ErrorTimeout = -1001,        // the ad server or the media download took longer than its bound
  k_ErrorMalformed = -1002,      // the answer is not VAST we can read (XML, version, no Linear creative, ...)
  k_ErrorWrapperLimit = -1003,   // more than k_MaxWrapperHops Wrapper ads, or a loop
  k_ErrorMediaType = -1004,      // no MediaFile of type video/mp4 (banner: no image StaticResource)
  k_ErrorMediaTooLarge = -1005,  // the media file is larger than AdKitSettings::maxMediaBytes
  k_ErrorMediaDownload = -1006,  // the media file could not be downloaded (404, cut off, ...) or written
  k_ErrorNotReady = -1007,       // a show with no loaded ad of that unit
  k_ErrorNoPresenter = -1008,    // a show with no presenter installed, or one that refused
  k_ErrorPlayback = -1009,       // the presenter could not play the loaded media
};

// The consent dialog's state the kit reports when it has started; Applies means the player must be asked.
enum class AdConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };

enum class AdFormat { Banner, Interstitial, Rewarded };

// One house ad: served when no ad tag address is set.
struct HouseAd {
  std::string mediaFile;         // an MP4 file (absolute path); empty for a banner-only ad
  double durationSeconds = 6;    // the ad's length as its VAST Duration would give it
  double skipOffsetSeconds = 5;  // interstitials may be closed after this; < 0: not before the end
  std::string clickThrough;      // opened when the video is tapped; may be empty
  std::string bannerImage;       // a PNG or JPEG file (absolute path) for banners; empty: not a banner
};

struct AdKitSettings {
  std::string adTagUrl;  // http(s):// VAST ad tag; empty: the house inventory
  std::string cacheDir;  // where media files are downloaded (the data folder's ad cache); made when missing
  std::vector<HouseAd> house;
  double houseFillRate = 1.0;            // share of house loads that fill; the rest fail with k_ErrorNoFill
  double houseLoadLatencySeconds = 0.5;  // a house load completes after this long of the frames' unscaled time
  double requestTimeoutSeconds = 8;      // one ad server exchange
  double mediaTimeoutSeconds = 30;       // one media download
  double trackingTimeoutSeconds = 3;     // one tracking request
  std::size_t maxAnswerBytes = 256u << 10;
  std::size_t maxMediaBytes = 16u << 20;
  std::uint32_t seed = 0;  // the house inventory's own generator (never the game's); 0: from the clock
};

// A loaded full-screen ad, as the presenter plays it.
struct AdCreative {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnit;
  std::string placement;
  std::string mediaFile;          // local MP4 file (in the cache folder, or a house ad's own file)
  double durationSeconds = 0;     // from the VAST Duration
  double skipOffsetSeconds = -1;  // from skipoffset (seconds or a percentage of the duration); < 0: none
  std::string clickThrough;       // VideoClicks/ClickThrough; may be empty
};

// A loaded banner.
struct AdBanner {
  std::string adUnit;
  std::string placement;
  std::string imageFile;  // local PNG or JPEG file
  std::string clickThrough;
  float background[4] = {1, 1, 1, 1};  // the colour behind it (RGBA, 0..1)
};

// What the presenter tells the kit while a full-screen ad plays (main thread). Started once the first frame is on
// screen; Progress as the ad's clock moves (the kit fires firstQuartile, midpoint, thirdQuartile from it); Complete
// when the clock reaches the duration; Clicked on a tap of the video (the presenter opens the click-through itself);
// Skipped when closed before the end; Closed when the layer is gone (after Complete or Skipped); Failed when the media
// cannot play (then no Closed follows, and the ad is dropped so the next load fetches another). Each report counts
// once; nothing counts after Closed or Failed.
class AdPlayback {
 public:
  virtual ~AdPlayback() = default;
  virtual void Started() = 0;
  virtual void Progress(double i_Seconds) = 0;
  virtual void Complete() = 0;
  virtual void Clicked() = 0;
  virtual void Skipped() = 0;
  virtual void Closed() = 0;
  virtual void Failed(const std::string& i_Reason) = 0;
};

// The game's drawn ad layer.
class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  // Plays a full-screen ad; false when it cannot now (one is already showing). `i_Playback` lives until Closed or
  // Failed has been reported, and never past the kit: a presenter that outlives the kit must not report to it.
  virtual bool Present(const AdCreative& i_Ad, AdPlayback& i_Playback) = 0;
  // Shows, hides or removes the banner at the bottom centre of the screen.
  virtual void ShowBanner(const AdBanner& i_Banner) = 0;
  virtual void HideBanner() = 0;
};

// Thread-safe multicast notification: listeners may be raised from a worker thread. Added on the main thread.
template <class... Args>
class AdNotification {
 public:
  using Listener = std::function<void(Args...)>;
  std::uint64_t Add(Listener i_Listener) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Listeners.push_back({++m_Next, std::move(i_Listener)});
    return m_Next;
  }
  void Remove(std::uint64_t i_Id) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_Listeners, [i_Id](const Entry& e) { return e.id == i_Id; });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Listeners.clear();
  }
  // Calls a copy of the list, so a listener may add or remove listeners.
  void Raise(Args... i_Args) const {
    std::vector<Entry> copy;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      copy = m_Listeners;
    }
    for (const Entry& e : copy) e.listener(i_Args...);
  }

 private:
  struct Entry {
    std::uint64_t id;
    Listener listener;
  };
  mutable std::mutex m_Mutex;
  std::vector<Entry> m_Listeners;
  std::uint64_t m_Next = 0;
};

class AdKit {
 public:
  static constexpr int k_MaxWrapperHops = 5;

  static AdKit& Current();
  AdKit();
  ~AdKit();  // stops the workers (a download in flight is cancelled)
  AdKit(const AdKit&) = delete;
  AdKit& operator=(const AdKit&) = delete;

  // --- The kit's own operations.
  void SetSdkKey(const std::string& i_Key);
  // Starts the kit with these settings; OnSdkInitialized follows (worker thread) with the consent dialog's state:
  // DoesNotApply for the house inventory, Applies with an ad server (it receives the player's requests). A second
  // call is ignored.
  void Initialize(const AdKitSettings& i_Settings);
  bool IsInitialized() const;
  // Sent with every ad request from now on (the "consent" query parameter, 1 or 0).
  void SetHasUserConsent(bool i_Consent);
  bool HasUserConsent() const;
  // The kit's own debugging screen: here one log line listing the ad units and what each has loaded.
  void ShowMediationDebugger();

  // --- Banners, per ad unit.
  // At the bottom centre; the load starts at ShowBanner or the next Update, so the placement set meanwhile goes with
  // it. A banner whose load failed loads again at its next ShowBanner.
  void CreateBanner(const std::string& i_AdUnit);
  void SetBannerPlacement(const std::string& i_AdUnit, const std::string& i_Placement);
  void SetBannerBackgroundColor(const std::string& i_AdUnit, const float i_Rgba[4]);
  void ShowBanner(const std::string& i_AdUnit);  // shown once loaded
  void HideBanner(const std::string& i_AdUnit);
  void DestroyBanner(const std::string& i_AdUnit);

  // --- Interstitials and rewarded ads, per ad unit: one loaded ad at a time per unit.
  void LoadInterstitial(const std::string& i_AdUnit);
  bool IsInterstitialReady(const std::string& i_AdUnit) const;
  void ShowInterstitial(const std::string& i_AdUnit, const std::string& i_Placement);
  void LoadRewardedAd(const std::string& i_AdUnit);
  bool IsRewardedAdReady(const std::string& i_AdUnit) const;
  void ShowRewardedAd(const std::string& i_AdUnit, const std::string& i_Placement);

  // --- The game's side.
  void SetPresenter(AdPresenter* i_Presenter);  // nullptr removes it
  // Delivers the main-thread notifications queued since the last call and completes the house loads whose latency
  // has passed on the kit's clock (the frames' unscaled time). Call once a frame on the main thread.
  void Update();
  // Waits (up to i_Seconds of real time) until no load, download or tracking request is in flight on a worker (a
  // house load waiting out its latency is not: Update brings it): tests and quit.
  bool WaitIdle(double i_Seconds);

  // --- Notifications (each with its ad unit).
  AdNotification<AdConsentDialogState> OnSdkInitialized;                // worker thread
  AdNotification<const std::string&, int> OnBannerAdLoadFailed;         // main thread
  AdNotification<const std::string&> OnBannerAdLoaded;                  // worker thread
  AdNotification<const std::string&> OnInterstitialLoaded;              // main thread
  AdNotification<const std::string&, int> OnInterstitialLoadFailed;     // worker thread
  AdNotification<const std::string&, int> OnInterstitialDisplayFailed;  // main thread
  AdNotification<const std::string&> OnInterstitialDisplayed;           // worker thread
  AdNotification<const std::string&> OnInterstitialClicked;             // worker thread
  AdNotification<const std::string&> OnInterstitialHidden;              // worker thread
  AdNotification<const std::string&> OnRewardedAdLoaded;                // worker thread
  AdNotification<const std::string&, int> OnRewardedAdLoadFailed;       // worker thread
  AdNotification<const std::string&, int> OnRewardedAdDisplayFailed;    // worker thread
  AdNotification<const std::string&> OnRewardedAdDisplayed;             // worker thread
  AdNotification<const std::string&> OnRewardedAdClicked;               // worker thread
  AdNotification<const std::string&> OnRewardedAdHidden;                // worker thread
  AdNotification<const std::string&> OnRewardedAdReceivedReward;        // worker thread

  // The tracking addresses requested so far, oldest first (bounded): what tests and `--json` runs read.
  std::vector<std::string> TrackingRequested() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine::services
