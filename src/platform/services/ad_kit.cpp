/*
 * Loads, shows and tracks banner, interstitial and rewarded ads. Each pair of format and ad unit
 * has a slot that a load takes from Idle through Loading to Loaded; a full-screen ad goes on to
 * Showing and back to Idle once closed, while a banner stays Loaded. Ads come from a local house
 * inventory delivered by Update, or from an ad server through worker threads. One mutex guards the
 * slots and queues, and results reach the game as events raised on a notice thread or inside
 * Update. Initialize has to come before loads, and Update has to run regularly for house ads,
 * pending banners and main-thread events to move.
 */
#include "platform/services/ad_kit.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <utility>

#include "platform/engine/runtime.h"
#include "platform/services/http.h"
#include "platform/services/internal/vast.h"

namespace engine::services {

namespace {

namespace fs = std::filesystem;

// Loads of different units must not wait behind one stalled ad server.
constexpr int k_LoadWorkers = 3;
// Bound on addresses waiting to be sent; when it is reached the oldest one gives way to the new
// one and is counted as dropped.
constexpr std::size_t k_MaxTrackingQueue = 64;
constexpr std::size_t k_MaxTrackingRecorded = 256;
constexpr std::size_t k_TrackingAnswerBytes = 16u << 10;
constexpr std::string_view k_CachePrefix = "ad-";
// 32 hex digits are the first 16 bytes of the SHA-256 digest. isOurCacheFile checks for the same
// length, so both change together.
constexpr std::size_t k_HashChars = 32;

const char* formatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "?";
}

// Percent-encodes a query value byte by byte, leaving only letters, digits and - . _ ~ as they
// are: "a b" becomes "a%20b". The loop variable is unsigned so that bytes above 127 give valid
// indexes into the hex table.
std::string escaped(const std::string& value) {
  static const char* k_Hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += k_Hex[c >> 4];
      out += k_Hex[c & 15];
    }
  }
  return out;
}

// The tag with the request's parameters added to its query (before any fragment).
std::string withQuery(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& params) {
  const std::size_t hash = tag.find('#');
  std::string base = tag.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? "" : tag.substr(hash);
  // A tag without a query gets '?', one that already ends in '?' or '&' gets nothing, and the rest
  // get '&'. Adding b=2 to "x?a=1#f" gives "x?a=1&b=2#f". Only values are escaped, so names must
  // already be fit for a query.
  char sep = base.find('?') == std::string::npos ? '?' : (base.back() == '?' || base.back() == '&' ? '\0' : '&');
  for (const auto& [name, value] : params) {
    if (sep) base += sep;
    base += name + "=" + escaped(value);
    sep = '&';
  }
  return base + fragment;
}

// Cache files are named by a digest of the address alone: nothing an answer says picks a path.
std::string digestName(const std::string& url) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* k_Hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length && out.size() < k_HashChars; ++i) {
    out += k_Hex[digest[i] >> 4];
    out += k_Hex[digest[i] & 15];
  }
  return out;
}

// Only names this kit writes: "ad-" + digest + extension, with or without a temporary suffix.
bool isOurCacheFile(const std::string& name) {
  // Looking for the prefix at position 0 only is a starts-with test. The shortest name accepted
  // has 3 + 32 + 4 = 39 characters, which also keeps the digest loop inside the string.
  if (name.rfind(k_CachePrefix, 0) != 0 || name.size() < k_CachePrefix.size() + k_HashChars + 4) return false;
  for (std::size_t i = k_CachePrefix.size(); i < k_CachePrefix.size() + k_HashChars; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // The extension need only begin the rest, so an unfinished "ad-<digest>.mp4.part7" counts as
  // ours and is swept too.
  const std::string rest = name.substr(k_CachePrefix.size() + k_HashChars);
  return rest.rfind(".mp4", 0) == 0 || rest.rfind(".png", 0) == 0 || rest.rfind(".jpg", 0) == 0;
}

// Uses the top 53 bits, as many as a double holds exactly, for a value from 0 up to but not
// including 1. A fill rate of 1 therefore fills every time and 0 not once. The arithmetic is
// fixed, unlike the standard distributions, whose results may differ between libraries.
double unit01(std::mt19937_64& g) {
  return double(g() >> 11) * 0x1.0p-53;
}

}  // namespace

// Addresses to request as an ad is seen, played and clicked. A Playback takes its own copy, so it
// can still report after its slot has been cleared.
struct AdTracking {
  std::vector<std::string> impressions;
  internal::VastEvents events;
  std::vector<std::string> clickTracking;
};

struct AdKit::Impl {
  // What is known about one ad unit of one format. It outlives single ads: a new load replaces the
  // ad but keeps placement, background and wantShown.
  struct Slot {
    enum class State { Idle, Loading, Loaded, Showing };
    State state = State::Idle;
    // Number of the latest load started for this slot. A result or playback report carrying
    // another number belongs to an earlier ad and is ignored.
    std::uint64_t generation = 0;
    std::string placement;  // banners: the set one; full-screen ads: the last one shown with
    AdCreative creative;
    AdBanner banner;
    AdTracking tracking;
    std::string cacheFile;  // a download of ours; empty for house ads
    // Banners only.
    bool loadPending = false;
    // What the game asked for, whereas presented says whether the presenter currently has the
    // banner. A banner can be wanted long before its load is done.
    bool wantShown = false;
    bool presented = false;
    bool impressionFired = false;
    float background[4] = {1, 1, 1, 1};
  };
  using Key = std::pair<AdFormat, std::string>;

  class Playback;

  AdKit& kit;
  // Guards the slots, queues, settings and presenter pointer. Methods ending in Locked expect it
  // to be held and must not call those that lock, since it is not recursive. Presenter calls and
  // event handlers run without it, because they may call back into the kit.
  mutable std::mutex mutex;
  std::condition_variable loadWork, noticeWork, trackingWork, idle, stopped;
  // Atomic because HTTP exchanges are given its address as their cancel flag and read it without
  // the mutex.
  std::atomic<bool> stop{false};
  std::atomic<bool> initialized{false};
  std::atomic<bool> consent{false};
  std::string sdkKey;
  AdKitSettings settings;
  std::mt19937_64 house;
  // House loads wait out their latency on the kit's clock, which Update advances by the frame's unscaled time: in
  // the window that is real time, and a headless run gets the same ads at the same frames whatever the machine.
  struct HouseDue {
    // Clock value from which the load may be delivered, not a duration.
    double at;
    AdFormat format;
    std::string unit;
    std::uint64_t generation;
    // Index into settings.house, or -1 when the request gets no ad.
    int pick;
  };
  double clock = 0;
  std::vector<HouseDue> houseDue;
  std::map<Key, Slot> slots;
  // Incremented before use, so the first load gets 1 and the 0 of a fresh slot matches no load.
  std::uint64_t nextGeneration = 0;
  // Makes temporary names unique, so two workers fetching the same address do not write into one
  // file.
  std::uint64_t nextTemp = 0;
  AdPresenter* presenter = nullptr;

  std::deque<std::function<void()>> loads;
  int loadsBusy = 0;
  std::deque<std::function<void()>> notices;
  bool noticeBusy = false;
  std::deque<std::string> trackingQueue;
  bool trackingBusy = false;
  std::uint64_t trackingDropped = 0;
  // The latest addresses taken up for sending, oldest first, whether or not the request succeeded.
  std::deque<std::string> trackingRequested;
  // Event calls waiting for the next Update, which runs them on its caller's thread.
  std::vector<std::function<void()>> mainQueue;
  std::vector<std::thread> threads;

  // Owns the reporter of the last full-screen ad that was accepted. Its successor moves it to
  // retired, and Update frees it from there, so a presenter does not lose the object in the middle
  // of a call.
  std::unique_ptr<Playback> current;
  std::vector<std::unique_ptr<Playback>> retired;

  explicit Impl(AdKit& k) : kit(k) {}

  // --- Workers.

  void runQueue(std::deque<std::function<void()>>& queue, std::condition_variable& work, int* busyCount,
                bool* busyFlag) {
    // Shared loop of the load workers and the notice thread. Several threads may serve the load
    // queue, but notices keep their order only because a single thread takes them.
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return stop || !queue.empty(); });
      // Stop wins over waiting work: jobs still queued at shutdown are not run.
      if (stop) return;
      std::function<void()> job = std::move(queue.front());
      queue.pop_front();
      // Marked busy before the lock is released; otherwise WaitIdle could see an empty queue while
      // its last job is still running.
      if (busyCount) ++*busyCount;
      if (busyFlag) *busyFlag = true;
      // The job runs unlocked: loads take the mutex themselves, and event handlers may call kit
      // methods that do.
      lock.unlock();
      job();
      lock.lock();
      if (busyCount) --*busyCount;
      if (busyFlag) *busyFlag = false;
      idle.notify_all();
    }
  }

  void runTracking() {
    std::unique_lock lock(mutex);
    for (;;) {
      trackingWork.wait(lock, [&] { return stop || !trackingQueue.empty(); });
      if (stop) return;
      std::string url = std::move(trackingQueue.front());
      trackingQueue.pop_front();
      trackingBusy = true;
      // Makes room first, so the record stays at 256 entries at most. The address is noted before
      // it is sent and so shows up even if the server does not answer.
      if (trackingRequested.size() >= k_MaxTrackingRecorded) trackingRequested.pop_front();
      trackingRequested.push_back(url);
      const double timeout = settings.trackingTimeoutSeconds;
      lock.unlock();
      HttpRequest request;
      request.url = std::move(url);
      request.timeoutSeconds = timeout;
      request.maxResponseBytes = k_TrackingAnswerBytes;
      request.cancel = &stop;
      HttpSend(request);  // nobody waits on a tracking answer
      lock.lock();
      trackingBusy = false;
      idle.notify_all();
    }
  }

  bool isIdleLocked() const {
    return loads.empty() && loadsBusy == 0 && notices.empty() && !noticeBusy && trackingQueue.empty() &&
           !trackingBusy;  // a house load waiting out its latency is not work in flight: Update brings it
  }

  // --- Notifications: worker ones on the notice thread in the order posted, main-thread ones at Update.

  void postNoticeLocked(std::function<void()> f) {
    notices.push_back(std::move(f));
    noticeWork.notify_one();
  }
  void postNotice(std::function<void()> f) {
    std::lock_guard lock(mutex);
    postNoticeLocked(std::move(f));
  }
  void postMainLocked(std::function<void()> f) { mainQueue.push_back(std::move(f)); }

  void trackLocked(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
      // Anything that is not a web address is passed over without being counted as dropped.
      if (!internal::IsWebAddress(url)) continue;
      if (trackingQueue.size() >= k_MaxTrackingQueue) {
        trackingQueue.pop_front();
        ++trackingDropped;
      }
      trackingQueue.push_back(url);
    }
    // One wake-up is enough for many addresses: the single tracking thread goes on until the queue
    // is empty.
    trackingWork.notify_one();
  }
  void track(const std::vector<std::string>& urls) {
    std::lock_guard lock(mutex);
    trackLocked(urls);
  }
  // Collects the addresses of the named events in the order the ad listed them, not the order of
  // the names. An event listed twice gives both addresses.
  static std::vector<std::string> eventUrls(const AdTracking& t, std::initializer_list<std::string_view> names) {
    std::vector<std::string> out;
    for (const auto& [event, url] : t.events)
      for (std::string_view n : names)
        if (event == n) out.push_back(url);
    return out;
  }

  // --- Loads.

  Slot* findLocked(AdFormat f, const std::string& unit) {
    // Null for a unit that has no slot yet; unlike indexing the map, the lookup does not create
    // one. A slot's address stays valid while others are added, until the slot itself is erased.
    auto it = slots.find({f, unit});
    return it == slots.end() ? nullptr : &it->second;
  }

  void startLoadLocked(AdFormat format, const std::string& unit) {
    if (!initialized) {
      Debug::LogWarning(std::string("ad kit: a ") + formatName(format) + " load before Initialize is ignored");
      return;
    }
    // The first request for a unit creates its slot.
    Slot& slot = slots[{format, unit}];
    // A unit that is loading, loaded or on screen ignores the request silently, so repeated calls
    // start just one load.
    if (slot.state != Slot::State::Idle) return;
    slot.state = Slot::State::Loading;
    slot.loadPending = false;
    const std::uint64_t generation = slot.generation = ++nextGeneration;
    if (settings.adTagUrl.empty()) {
      // Drawn in the order of the requests, so a seed gives the same fills whatever the workers do.
      const bool fill = unit01(house) < settings.houseFillRate;
      // Only entries that have the file this format needs can be picked: an image for a banner, a
      // media file for the others.
      std::vector<std::size_t> candidates;
      for (std::size_t i = 0; i < settings.house.size(); ++i) {
        const HouseAd& ad = settings.house[i];
        if (format == AdFormat::Banner ? !ad.bannerImage.empty() : !ad.mediaFile.empty()) candidates.push_back(i);
      }
      int pick = -1;
      // The second draw happens only when there is something to choose. With 3 candidates and a
      // draw of 7, 7 % 3 = 1 takes the second one. An empty list ends as no fill whatever the
      // rate.
      if (fill && !candidates.empty()) pick = int(candidates[house() % candidates.size()]);
      // A negative latency counts as 0, which makes the ad due at the next Update.
      houseDue.push_back({clock + std::max(0.0, settings.houseLoadLatencySeconds), format, unit, generation, pick});
    } else {
      // The address is built now, so it carries the consent and placement of the moment of the
      // request; later changes do not reach a queued load.
      const std::string url = withQuery(settings.adTagUrl, {{"ad_unit", unit},
                                                            {"placement", slot.placement},
                                                            {"consent", consent ? "1" : "0"},
                                                            {"format", formatName(format)}});
      loads.push_back([this, format, unit, generation, url] { vastLoad(format, unit, generation, url); });
    }
    loadWork.notify_one();
  }

  // On the main thread, from Update, once the latency has passed on the kit's clock.
  void houseLoad(AdFormat format, const std::string& unit, std::uint64_t generation, int pick) {
    // Copied under the lock, which is then let go because failed and succeeded take it themselves.
    HouseAd ad;
    {
      std::lock_guard lock(mutex);
      if (pick >= 0) ad = settings.house[std::size_t(pick)];
    }
    // No fill is an ordinary outcome, so it raises the failure event without a warning in the log.
    if (pick < 0) return failed(format, unit, generation, k_ErrorNoFill, "", false);
    Slot loaded;
    if (format == AdFormat::Banner) {
      loaded.banner.imageFile = ad.bannerImage;
      loaded.banner.clickThrough = ad.clickThrough;
    } else {
      loaded.creative.mediaFile = ad.mediaFile;
      loaded.creative.durationSeconds = ad.durationSeconds;
      loaded.creative.skipOffsetSeconds = ad.skipOffsetSeconds;
      loaded.creative.clickThrough = ad.clickThrough;
    }
    succeeded(format, unit, generation, std::move(loaded));
  }

  // Runs on a load worker: resolves the ad answer, downloads the media, then hands a filled Slot
  // to succeeded. The lock is held only while settings are copied, so a slow server does not hold
  // up the game.
  void vastLoad(AdFormat format, const std::string& unit, std::uint64_t generation, const std::string& url) {
    double timeout;
    std::size_t maxAnswer;
    {
      std::lock_guard lock(mutex);
      timeout = settings.requestTimeoutSeconds;
      maxAnswer = settings.maxAnswerBytes;
    }
    const internal::VastResolved ad = internal::ResolveVast(url, format, [&](const std::string& address) {
      HttpRequest request;
      request.url = address;
      request.timeoutSeconds = timeout;
      request.maxResponseBytes = maxAnswer;
      request.cancel = &stop;
      request.headers.emplace_back("Accept", "application/xml, text/xml");
      return HttpSend(request);
    });
    // Cancelled by shutdown: the kit is going away, so no outcome is reported.
    if (stop) return;
    if (ad.error) return failed(format, unit, generation, ad.error, ad.message, true);
    std::string file, message;
    if (const int error = download(ad.mediaUrl, ad.mediaType, file, message))
      return failed(format, unit, generation, error, message, true);
    Slot loaded;
    loaded.cacheFile = file;
    // Kept with the loaded ad, since nothing is tracked until it is shown.
    loaded.tracking = {ad.impressions, ad.tracking, ad.clickTracking};
    if (format == AdFormat::Banner) {
      loaded.banner.imageFile = file;
      loaded.banner.clickThrough = ad.clickThrough;
    } else {
      loaded.creative.mediaFile = file;
      loaded.creative.durationSeconds = ad.durationSeconds;
      loaded.creative.skipOffsetSeconds = ad.skipOffsetSeconds;
      loaded.creative.clickThrough = ad.clickThrough;
    }
    succeeded(format, unit, generation, std::move(loaded));
  }

  // Downloads to a temporary name beside the cache file and renames it, so a cut-off download leaves nothing a
  // player would open. 0 or an error code.
  int download(const std::string& url, const std::string& type, std::string& file, std::string& message) {
    fs::path dir;
    double timeout;
    std::size_t maxBytes;
    {
      std::lock_guard lock(mutex);
      dir = settings.cacheDir;
      timeout = settings.mediaTimeoutSeconds;
      maxBytes = settings.maxMediaBytes;
    }
    if (dir.empty()) {
      message = "no ad cache folder is set";
      return k_ErrorMediaDownload;
    }
    // Any type other than PNG or JPEG is stored as .mp4. The extensions here have to match those
    // isOurCacheFile accepts, or old files would stay in the folder.
    const char* extension = type == "image/png" ? ".png" : type == "image/jpeg" ? ".jpg" : ".mp4";
    const std::string name = std::string(k_CachePrefix) + digestName(url) + extension;
    const fs::path target = dir / name;
    {
      std::lock_guard lock(mutex);
      // Names come from the address, so an equal path means the same creative and the transfer is
      // skipped. The lock is not held from here to succeeded, which is why that method checks
      // again that the file exists.
      for (const auto& [key, slot] : slots)
        if (slot.cacheFile == target.string()) {
          file = target.string();  // another unit holds the same creative
          return 0;
        }
    }
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeout;
    request.maxResponseBytes = maxBytes;
    request.cancel = &stop;
    const HttpResponse answer = HttpSend(request);
    // Status 0 means no HTTP answer arrived, and the error text picks the code. The comparisons
    // depend on the exact wording, so a reworded message would fall through to the general
    // download error.
    if (answer.status == 0) {
      message = "media file: " + answer.error;
      if (answer.error == "timed out") return k_ErrorTimeout;
      if (answer.error.rfind("answer over", 0) == 0) return k_ErrorMediaTooLarge;
      return k_ErrorMediaDownload;
    }
    if (!answer.Ok()) {
      message = "media file: HTTP " + std::to_string(answer.status);
      return k_ErrorMediaDownload;
    }
    if (answer.body.empty()) {
      message = "media file: empty";
      return k_ErrorMediaDownload;
    }
    std::error_code ec;
    // The result is not looked at here: if the folder cannot be made, writing the file below fails
    // and reports it.
    fs::create_directories(dir, ec);
    fs::path temp;
    {
      std::lock_guard lock(mutex);
      // Same folder as the target, so the rename does not have to cross file systems. A leftover
      // such as "ad-<digest>.png.part3" is cleared at the next Initialize.
      temp = dir / (name + ".part" + std::to_string(++nextTemp));
    }
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(answer.body.data(), std::streamsize(answer.body.size()));
      // Closed before the check, because buffered data may fail to reach the disk only at this
      // point.
      out.close();
      if (!out) {
        fs::remove(temp, ec);
        message = "cannot write " + temp.string();
        return k_ErrorMediaDownload;
      }
    }
    // Replaces an existing file of that name, so two workers that fetched the same creative both
    // succeed.
    fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      message = "cannot rename into " + target.string();
      return k_ErrorMediaDownload;
    }
    file = target.string();
    return 0;
  }

  // Removes a downloaded file that no slot uses any more.
  void releaseLocked(const std::string& file) {
    // House ads have no cache file, and their own media must not be deleted.
    if (file.empty()) return;
    // An Idle slot does not count as a user. Callers therefore first erase their slot, or set it
    // Idle and clear its file, and then release.
    for (const auto& [key, slot] : slots)
      if (slot.cacheFile == file && slot.state != Slot::State::Idle) return;
    std::error_code ec;
    fs::remove(file, ec);
  }

  // Puts a finished load into its slot and queues the loaded event, after checking that the slot
  // still waits for this very load.
  void succeeded(AdFormat format, const std::string& unit, std::uint64_t generation, Slot loaded) {
    std::lock_guard lock(mutex);
    Slot* slot = findLocked(format, unit);
    // If a banner is destroyed and created anew while load 1 runs, its new load has number 2; the
    // late result of load 1 then fails this test and only its file is released.
    if (!slot || slot->generation != generation || slot->state != Slot::State::Loading) {
      const std::string file = loaded.cacheFile;
      releaseLocked(file);  // destroyed while loading
      return;
    }
    std::error_code ec;
    if (!loaded.cacheFile.empty() && !fs::exists(loaded.cacheFile, ec)) {
      // The unit whose file this load shared was spent meanwhile and took the file with it.
      return failedLocked(format, unit, generation, k_ErrorMediaDownload, "media file: removed before use", true);
    }
    slot->state = Slot::State::Loaded;
    slot->creative = std::move(loaded.creative);
    slot->creative.format = format;
    slot->creative.adUnit = unit;
    // Moved field by field, because assigning the whole Slot would wipe the placement, background
    // and wantShown set by the game.
    slot->banner.imageFile = std::move(loaded.banner.imageFile);
    slot->banner.clickThrough = std::move(loaded.banner.clickThrough);
    slot->tracking = std::move(loaded.tracking);
    slot->cacheFile = std::move(loaded.cacheFile);
    // A new ad owes a new impression, even in a banner slot that has shown one before.
    slot->impressionFired = false;
    AdKit& k = kit;
    // The thread of the event depends on the format: interstitials are announced from Update,
    // banners and rewarded ads on the notice thread. The unit is captured by value because the
    // call runs after this method has returned.
    switch (format) {
      case AdFormat::Banner:
        postNoticeLocked([&k, unit] { k.OnBannerAdLoaded.Raise(unit); });
        break;
      case AdFormat::Interstitial:
        postMainLocked([&k, unit] { k.OnInterstitialLoaded.Raise(unit); });
        break;
      case AdFormat::Rewarded:
        postNoticeLocked([&k, unit] { k.OnRewardedAdLoaded.Raise(unit); });
        break;
    }
  }

  void failed(AdFormat format, const std::string& unit, std::uint64_t generation, int code, const std::string& why,
              bool log) {
    std::lock_guard lock(mutex);
    failedLocked(format, unit, generation, code, why, log);
  }
  void failedLocked(AdFormat format, const std::string& unit, std::uint64_t generation, int code,
                    const std::string& why, bool log) {
    Slot* slot = findLocked(format, unit);
    // The same staleness test as in succeeded: an outdated load must not reset a slot that a newer
    // one is using.
    if (!slot || slot->generation != generation || slot->state != Slot::State::Loading) return;
    // Back to Idle, so the unit can be asked for again, even from the failure handler.
    slot->state = Slot::State::Idle;
    if (log && code != k_ErrorNoFill) {
      Debug::LogWarning(std::string("ad kit: ") + formatName(format) + " load for \"" + unit + "\" failed (" +
                        std::to_string(code) + "): " + why);
    }
    AdKit& k = kit;
    // Threads differ from those of success: here banners are reported from Update, interstitials
    // and rewarded ads on the notice thread.
    switch (format) {
      case AdFormat::Banner:
        postMainLocked([&k, unit, code] { k.OnBannerAdLoadFailed.Raise(unit, code); });
        break;
      case AdFormat::Interstitial:
        postNoticeLocked([&k, unit, code] { k.OnInterstitialLoadFailed.Raise(unit, code); });
        break;
      case AdFormat::Rewarded:
        postNoticeLocked([&k, unit, code] { k.OnRewardedAdLoadFailed.Raise(unit, code); });
        break;
    }
  }

  // --- Shows.

  void displayFailedLocked(AdFormat format, const std::string& unit, int code) {
    AdKit& k = kit;
    if (format == AdFormat::Interstitial)
      postMainLocked([&k, unit, code] { k.OnInterstitialDisplayFailed.Raise(unit, code); });
    else
      postNoticeLocked([&k, unit, code] { k.OnRewardedAdDisplayFailed.Raise(unit, code); });
  }

  // The ad on screen is spent: its unit may load the next one.
  void usedLocked(AdFormat format, const std::string& unit, std::uint64_t generation) {
    Slot* slot = findLocked(format, unit);
    // The generation test keeps a late report about an earlier ad from freeing the slot of a newer
    // one.
    if (!slot || slot->generation != generation || slot->state != Slot::State::Showing) return;
    slot->state = Slot::State::Idle;
    const std::string file = std::move(slot->cacheFile);
    // A moved-from string has no guaranteed content, so it is emptied explicitly. An empty name
    // marks the slot as holding no file.
    slot->cacheFile.clear();
    slot->tracking = {};
    releaseLocked(file);
  }

  void show(AdFormat format, const std::string& unit, const std::string& placement);

  // Banners to hand to the presenter now; called with the lock held, presented after it is let go.
  std::vector<AdBanner> bannersDueLocked() {
    std::vector<AdBanner> due;
    for (auto& [key, slot] : slots) {
      // Due means loaded, wanted by the game and not yet with the presenter. Without a presenter
      // nothing is marked, so banners wait until one is set.
      if (key.first != AdFormat::Banner || slot.state != Slot::State::Loaded || !slot.wantShown || slot.presented ||
          !presenter)
        continue;
      // Marked while the lock is still held, so a second caller does not hand over the same banner
      // again.
      slot.presented = true;
      // Once per loaded ad: hiding a banner and showing it again presents the same ad but sends no
      // second impression.
      if (!slot.impressionFired) {
        slot.impressionFired = true;
        trackLocked(slot.tracking.impressions);
        trackLocked(eventUrls(slot.tracking, {"creativeView"}));
      }
      due.push_back(bannerOfLocked(key.second, slot));
    }
    return due;
  }
  // The stored banner holds only image and click address; unit, placement and colour are taken
  // from the slot at each call, so changes made after loading are included.
  static AdBanner bannerOfLocked(const std::string& unit, const Slot& slot) {
    AdBanner b = slot.banner;
    b.adUnit = unit;
    b.placement = slot.placement;
    std::copy(std::begin(slot.background), std::end(slot.background), b.background);
    return b;
  }

  void cleanCacheLocked() {
    std::error_code ec;
    if (settings.cacheDir.empty()) return;
    fs::create_directories(settings.cacheDir, ec);
    // Uses the forms that report through an error code, so an unreadable folder ends the sweep
    // instead of throwing.
    for (fs::directory_iterator it(settings.cacheDir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && isOurCacheFile(it->path().filename().string())) {
        // A separate code, because the loop stops on ec: one file that cannot be removed must not
        // end the sweep.
        std::error_code removeError;
        fs::remove(it->path(), removeError);
      }
    }
  }
};

// What the presenter reports for one ad on screen; each report counts once.
class AdKit::Impl::Playback final : public AdPlayback {
 public:
  Playback(Impl& kit, AdFormat format, std::string unit, std::uint64_t generation, AdTracking tracking, double duration)
      : m_Kit(kit),
        m_Format(format),
        m_Unit(std::move(unit)),
        m_Generation(generation),
        m_Tracking(std::move(tracking)),
        m_Duration(duration) {}

  void Started() override {
    // These flags are plain members tested before the lock is taken, so the reports for one ad
    // should come from one thread.
    if (m_Finished || m_Started) return;
    m_Started = true;
    std::lock_guard lock(m_Kit.mutex);
    m_Kit.trackLocked(m_Tracking.impressions);
    m_Kit.trackLocked(eventUrls(m_Tracking, {"creativeView", "start"}));
    AdKit& k = m_Kit.kit;
    const std::string unit = m_Unit;
    if (m_Format == AdFormat::Rewarded)
      m_Kit.postNoticeLocked([&k, unit] { k.OnRewardedAdDisplayed.Raise(unit); });
    else
      m_Kit.postNoticeLocked([&k, unit] { k.OnInterstitialDisplayed.Raise(unit); });
  }
  void Progress(double seconds) override {
    // Without a known duration there are no quarter points to compare with.
    if (m_Finished || m_Duration <= 0) return;
    std::lock_guard lock(m_Kit.mutex);
    quartilesLocked(seconds);
  }
  void Complete() override {
    if (m_Finished || m_Completed) return;
    m_Completed = true;
    std::lock_guard lock(m_Kit.mutex);
    // For an ad of duration 0 this is where its quartiles go out: 0 is not below 0, so all three
    // pass.
    quartilesLocked(m_Duration);  // a clock that jumped to the end still passed them
    m_Kit.trackLocked(eventUrls(m_Tracking, {"complete"}));
    // The reward hangs on Complete alone; a rewarded ad that is only skipped and closed raises no
    // reward event.
    if (m_Format == AdFormat::Rewarded) {
      AdKit& k = m_Kit.kit;
      const std::string unit = m_Unit;
      m_Kit.postNoticeLocked([&k, unit] { k.OnRewardedAdReceivedReward.Raise(unit); });
    }
  }
  // Clicks have no once-only flag: two clicks before closing send the click addresses twice and
  // raise the event twice.
  void Clicked() override {
    if (m_Finished) return;
    std::lock_guard lock(m_Kit.mutex);
    m_Kit.trackLocked(m_Tracking.clickTracking);
    AdKit& k = m_Kit.kit;
    const std::string unit = m_Unit;
    if (m_Format == AdFormat::Rewarded)
      m_Kit.postNoticeLocked([&k, unit] { k.OnRewardedAdClicked.Raise(unit); });
    else
      m_Kit.postNoticeLocked([&k, unit] { k.OnInterstitialClicked.Raise(unit); });
  }
  void Skipped() override {
    // A skip after completion is not counted. It is only tracked; the game hears of the end
    // through Closed.
    if (m_Finished || m_Completed || m_Skipped) return;
    m_Skipped = true;
    std::lock_guard lock(m_Kit.mutex);
    m_Kit.trackLocked(eventUrls(m_Tracking, {"skip"}));
  }
  void Closed() override {
    if (m_Finished) return;
    // Set first, so later reports of any kind do nothing.
    m_Finished = true;
    std::lock_guard lock(m_Kit.mutex);
    m_Kit.trackLocked(eventUrls(m_Tracking, {"close", "closeLinear"}));
    // The slot becomes Idle before the hidden event is queued, so a handler that loads the next ad
    // at once is not turned away.
    m_Kit.usedLocked(m_Format, m_Unit, m_Generation);
    AdKit& k = m_Kit.kit;
    const std::string unit = m_Unit;
    if (m_Format == AdFormat::Rewarded)
      m_Kit.postNoticeLocked([&k, unit] { k.OnRewardedAdHidden.Raise(unit); });
    else
      m_Kit.postNoticeLocked([&k, unit] { k.OnInterstitialHidden.Raise(unit); });
  }
  void Failed(const std::string& reason) override {
    if (m_Finished) return;
    m_Finished = true;
    Debug::LogWarning("ad kit: the " + std::string(formatName(m_Format)) + " of \"" + m_Unit +
                      "\" could not play: " + reason);
    std::lock_guard lock(m_Kit.mutex);
    // A file that cannot play is dropped, so the reload that follows a display failure fetches a fresh ad.
    m_Kit.usedLocked(m_Format, m_Unit, m_Generation);
    m_Kit.displayFailedLocked(m_Format, m_Unit, k_ErrorPlayback);
  }

 private:
  // Sends each quarter mark that has been passed and not yet sent. With a duration of 20 the marks
  // are 5, 10 and 15 seconds, so a first report at 12 sends firstQuartile and midpoint together.
  void quartilesLocked(double seconds) {
    static constexpr const char* k_Names[3] = {"firstQuartile", "midpoint", "thirdQuartile"};
    for (int q = 0; q < 3; ++q) {
      if (m_Quartile[q] || seconds < m_Duration * (q + 1) / 4) continue;
      m_Quartile[q] = true;
      m_Kit.trackLocked(eventUrls(m_Tracking, {k_Names[q]}));
    }
  }

  Impl& m_Kit;
  AdFormat m_Format;
  std::string m_Unit;
  std::uint64_t m_Generation;
  AdTracking m_Tracking;
  double m_Duration;
  bool m_Started = false, m_Completed = false, m_Skipped = false, m_Finished = false;
  bool m_Quartile[3] = {false, false, false};
};

// Works in three steps: claim the slot under the lock, call the presenter without it, then lock
// again to record the outcome.
void AdKit::Impl::show(AdFormat format, const std::string& unit, const std::string& placement) {
  AdCreative creative;
  std::unique_ptr<Playback> playback;
  AdPresenter* target;
  {
    std::lock_guard lock(mutex);
    Slot* slot = findLocked(format, unit);
    if (!slot || slot->state != Slot::State::Loaded) return displayFailedLocked(format, unit, k_ErrorNotReady);
    // Kept in the slot beyond this ad: the unit's next ad server request sends it as its
    // placement.
    slot->placement = placement;
    if (!presenter) return displayFailedLocked(format, unit, k_ErrorNoPresenter);
    target = presenter;
    creative = slot->creative;
    creative.placement = placement;
    // Set before the presenter is called, so a Closed or Failed reported from inside Present finds
    // the state it expects.
    slot->state = Slot::State::Showing;
    playback = std::make_unique<Playback>(*this, format, unit, slot->generation, slot->tracking,
                                          slot->creative.durationSeconds);
  }
  // Outside the lock: the presenter may report Started before it returns.
  const bool shown = target->Present(creative, *playback);
  std::lock_guard lock(mutex);
  if (shown) {
    if (current) retired.push_back(std::move(current));
    current = std::move(playback);
    return;
  }
  // Only if it is still Showing: a presenter that reported Closed or Failed before refusing has
  // already freed the slot, and that ad must not come back as loaded.
  if (Slot* slot = findLocked(format, unit); slot && slot->state == Slot::State::Showing) {
    slot->state = Slot::State::Loaded;  // refused, not spent
  }
  // Kept until the next Update rather than destroyed here. A refusal is reported with the same
  // code as a missing presenter.
  retired.push_back(std::move(playback));
  displayFailedLocked(format, unit, k_ErrorNoPresenter);
}

AdKit& AdKit::Current() {
  return Runtime::Shared<AdKit>();
}

AdKit::AdKit() : m_Impl(std::make_unique<Impl>(*this)) {}

AdKit::~AdKit() {
  {
    // Set under the mutex so that a worker about to wait cannot miss it: without the lock the
    // wake-up could fall between its test and its sleep, and the join would hang.
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->stop = true;
  }
  // HttpSend polls the same flag, so an exchange in flight ends too.
  m_Impl->loadWork.notify_all();
  m_Impl->noticeWork.notify_all();
  m_Impl->trackingWork.notify_all();
  m_Impl->stopped.notify_all();
  // The threads work on Impl, so they must end before it is destroyed. Without Initialize the list
  // is empty.
  for (std::thread& t : m_Impl->threads)
    if (t.joinable()) t.join();
}

void AdKit::SetSdkKey(const std::string& i_Key) {
  std::lock_guard lock(m_Impl->mutex);
  m_Impl->sdkKey = i_Key;
}

void AdKit::Initialize(const AdKitSettings& i_Settings) {
  Impl& impl = *m_Impl;
  std::lock_guard lock(impl.mutex);
  // Only the first call counts, as the threads are already running with its settings.
  if (impl.initialized) {
    Debug::LogWarning("ad kit: already initialised; the new settings are ignored");
    return;
  }
  impl.settings = i_Settings;
  if (!impl.settings.adTagUrl.empty() && !internal::IsWebAddress(impl.settings.adTagUrl))
    Debug::LogWarning("ad kit: the ad tag is no http(s) address; every load will fail");
  // Seed 0 asks for a different sequence on each run; any other value repeats the same house fills
  // and picks for the same requests.
  if (impl.settings.seed != 0) {
    impl.house.seed(impl.settings.seed);
  } else {
    impl.house.seed(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  impl.cleanCacheLocked();  // no ad is loaded yet, so none of our files is in use
  // The new threads block on the mutex held here, so they begin work only once initialisation is
  // complete.
  for (int i = 0; i < k_LoadWorkers; ++i)
    impl.threads.emplace_back([&impl] { impl.runQueue(impl.loads, impl.loadWork, &impl.loadsBusy, nullptr); });
  impl.threads.emplace_back([&impl] { impl.runQueue(impl.notices, impl.noticeWork, nullptr, &impl.noticeBusy); });
  impl.threads.emplace_back([&impl] { impl.runTracking(); });
  impl.initialized = true;
  // The house inventory sends nothing off the device; an ad server receives every request, so the game is asked to
  // show its consent dialog (its own settings still decide whether one is required).
  const AdConsentDialogState state =
      impl.settings.adTagUrl.empty() ? AdConsentDialogState::DoesNotApply : AdConsentDialogState::Applies;
  // Goes to the notice thread, ahead of any ad event, because loads are refused until this method
  // has set initialized.
  impl.postNoticeLocked([this, state] { OnSdkInitialized.Raise(state); });
}

bool AdKit::IsInitialized() const {
  return m_Impl->initialized;
}

// Takes effect with the next ad server request that is built; requests already queued keep the
// earlier value.
void AdKit::SetHasUserConsent(bool i_Consent) {
  m_Impl->consent = i_Consent;
}

bool AdKit::HasUserConsent() const {
  return m_Impl->consent;
}

void AdKit::ShowMediationDebugger() {
  std::string line = "ad kit: ";
  {
    std::lock_guard lock(m_Impl->mutex);
    line +=
        m_Impl->initialized ? (m_Impl->settings.adTagUrl.empty() ? "house inventory" : "ad server") : "not initialised";
    line += ", consent " + std::string(m_Impl->consent ? "1" : "0");
    line += ", " + std::to_string(m_Impl->trackingDropped) + " tracking requests dropped";
    if (m_Impl->slots.empty()) line += "; no ad units";
    for (const auto& [key, slot] : m_Impl->slots) {
      // Indexed by the state's number, so the order must follow the State enum.
      static constexpr const char* k_States[] = {"idle", "loading", "loaded", "showing"};
      line += std::string("; ") + formatName(key.first) + " \"" + key.second + "\": " + k_States[int(slot.state)];
    }
  }
  Debug::Log(line);
}

// Only makes the slot and marks it for loading, so it may come before Initialize: the mark stays
// until an Update after initialisation. A unit that already exists keeps its ad and settings.
void AdKit::CreateBanner(const std::string& i_AdUnit) {
  std::lock_guard lock(m_Impl->mutex);
  Impl::Slot& slot = m_Impl->slots[{AdFormat::Banner, i_AdUnit}];
  // The placement and colour usually follow at once; the request goes out with them at ShowBanner or Update.
  if (slot.state == Impl::Slot::State::Idle) slot.loadPending = true;
}

void AdKit::SetBannerPlacement(const std::string& i_AdUnit, const std::string& i_Placement) {
  std::vector<AdBanner> again;
  AdPresenter* presenter;
  {
    std::lock_guard lock(m_Impl->mutex);
    Impl::Slot* slot = m_Impl->findLocked(AdFormat::Banner, i_AdUnit);
    if (!slot) return;
    slot->placement = i_Placement;
    presenter = m_Impl->presenter;
    // A banner already on screen is handed over again to show the change; otherwise the new value
    // waits in the slot for the next showing.
    if (slot->presented && presenter) again.push_back(Impl::bannerOfLocked(i_AdUnit, *slot));
  }
  for (const AdBanner& b : again) presenter->ShowBanner(b);
}

void AdKit::SetBannerBackgroundColor(const std::string& i_AdUnit, const float i_Rgba[4]) {
  std::vector<AdBanner> again;
  AdPresenter* presenter;
  {
    std::lock_guard lock(m_Impl->mutex);
    Impl::Slot* slot = m_Impl->findLocked(AdFormat::Banner, i_AdUnit);
    if (!slot) return;
    // Reads four floats, so the caller's array must hold that many.
    std::copy(i_Rgba, i_Rgba + 4, slot->background);
    presenter = m_Impl->presenter;
    if (slot->presented && presenter) again.push_back(Impl::bannerOfLocked(i_AdUnit, *slot));
  }
  for (const AdBanner& b : again) presenter->ShowBanner(b);
}

void AdKit::ShowBanner(const std::string& i_AdUnit) {
  std::vector<AdBanner> due;
  AdPresenter* presenter;
  {
    std::lock_guard lock(m_Impl->mutex);
    Impl::Slot* slot = m_Impl->findLocked(AdFormat::Banner, i_AdUnit);
    if (!slot) {
      Debug::LogWarning("ad kit: ShowBanner of \"" + i_AdUnit + "\", which was never created");
      return;
    }
    // Remembered even when nothing is loaded yet: the Update after the load finishes presents the
    // banner.
    slot->wantShown = true;
    // A banner whose load failed is asked for again when shown.
    if (slot->state == Impl::Slot::State::Idle) m_Impl->startLoadLocked(AdFormat::Banner, i_AdUnit);
    // Returns every banner that is due, not just the one named here.
    due = m_Impl->bannersDueLocked();
    presenter = m_Impl->presenter;
  }
  for (const AdBanner& b : due) presenter->ShowBanner(b);
}

// The ad stays loaded, so a later ShowBanner brings it back without a new request. The presenter
// is only told if it actually has the banner.
void AdKit::HideBanner(const std::string& i_AdUnit) {
  AdPresenter* presenter = nullptr;
  {
    std::lock_guard lock(m_Impl->mutex);
    Impl::Slot* slot = m_Impl->findLocked(AdFormat::Banner, i_AdUnit);
    if (!slot) return;
    slot->wantShown = false;
    if (slot->presented) presenter = m_Impl->presenter;
    slot->presented = false;
  }
  if (presenter) presenter->HideBanner();
}

void AdKit::DestroyBanner(const std::string& i_AdUnit) {
  AdPresenter* presenter = nullptr;
  {
    std::lock_guard lock(m_Impl->mutex);
    auto it = m_Impl->slots.find({AdFormat::Banner, i_AdUnit});
    if (it == m_Impl->slots.end()) return;
    if (it->second.presented) presenter = m_Impl->presenter;
    // Copied before the slot is erased and released afterwards; in the other order the banner's
    // own slot would count as a user and keep the file.
    const std::string file = it->second.cacheFile;
    m_Impl->slots.erase(it);  // a load in flight finds no slot of its generation and drops its file
    m_Impl->releaseLocked(file);
  }
  if (presenter) presenter->HideBanner();
}

void AdKit::LoadInterstitial(const std::string& i_AdUnit) {
  std::lock_guard lock(m_Impl->mutex);
  m_Impl->startLoadLocked(AdFormat::Interstitial, i_AdUnit);
}

bool AdKit::IsInterstitialReady(const std::string& i_AdUnit) const {
  std::lock_guard lock(m_Impl->mutex);
  Impl::Slot* slot = m_Impl->findLocked(AdFormat::Interstitial, i_AdUnit);
  return slot && slot->state == Impl::Slot::State::Loaded;
}

void AdKit::ShowInterstitial(const std::string& i_AdUnit, const std::string& i_Placement) {
  m_Impl->show(AdFormat::Interstitial, i_AdUnit, i_Placement);
}

void AdKit::LoadRewardedAd(const std::string& i_AdUnit) {
  std::lock_guard lock(m_Impl->mutex);
  m_Impl->startLoadLocked(AdFormat::Rewarded, i_AdUnit);
}

bool AdKit::IsRewardedAdReady(const std::string& i_AdUnit) const {
  std::lock_guard lock(m_Impl->mutex);
  Impl::Slot* slot = m_Impl->findLocked(AdFormat::Rewarded, i_AdUnit);
  return slot && slot->state == Impl::Slot::State::Loaded;
}

void AdKit::ShowRewardedAd(const std::string& i_AdUnit, const std::string& i_Placement) {
  m_Impl->show(AdFormat::Rewarded, i_AdUnit, i_Placement);
}

// Stores the pointer without owning it, so the object must live until another one or null is set.
// With null, banners wait and full-screen shows fail with k_ErrorNoPresenter.
void AdKit::SetPresenter(AdPresenter* i_Presenter) {
  std::lock_guard lock(m_Impl->mutex);
  if (m_Impl->presenter != i_Presenter)
    for (auto& [key, slot] : m_Impl->slots) slot.presented = false;  // the new one shows them again at Update
  m_Impl->presenter = i_Presenter;
}

// Drives what must happen on the game's thread: due house loads, pending banner requests, showing
// banners and main-thread events. Presenter and handlers are called after the lock is released.
void AdKit::Update() {
  std::vector<Impl::HouseDue> houseReady;
  {
    std::lock_guard lock(m_Impl->mutex);
    // Without a current runtime the clock stands still, and house loads with a latency stay
    // pending.
    if (Runtime::HasCurrent()) m_Impl->clock += std::max(0.f, Time::unscaledDeltaTime());
    auto& pending = m_Impl->houseDue;
    // Stable, so loads due in the same frame are delivered in the order they were requested. One
    // due at 0.5 is left waiting at clock 0.496 and delivered at 0.512.
    const auto firstLater = std::stable_partition(pending.begin(), pending.end(),
                                                  [this](const Impl::HouseDue& h) { return h.at <= m_Impl->clock; });
    houseReady.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(firstLater));
    pending.erase(pending.begin(), firstLater);
  }
  // First, so what they post for the main thread goes out in this same call.
  for (const Impl::HouseDue& h : houseReady) m_Impl->houseLoad(h.format, h.unit, h.generation, h.pick);

  std::vector<std::function<void()>> queued;
  std::vector<AdBanner> due;
  std::vector<std::unique_ptr<Impl::Playback>> done;
  AdPresenter* presenter;
  {
    std::lock_guard lock(m_Impl->mutex);
    // Swapped out whole: what a handler posts while these run goes into the emptied queue and
    // waits for the next Update.
    queued.swap(m_Impl->mainQueue);
    // These playbacks are destroyed when the method returns, after the lock has been let go.
    done.swap(m_Impl->retired);
    for (auto& [key, slot] : m_Impl->slots)
      if (key.first == AdFormat::Banner && slot.loadPending && m_Impl->initialized)
        m_Impl->startLoadLocked(AdFormat::Banner, key.second);
    due = m_Impl->bannersDueLocked();
    presenter = m_Impl->presenter;
  }
  // Banners go to the presenter before the events run, so a handler that hides one acts on a
  // banner already shown.
  for (const AdBanner& b : due) presenter->ShowBanner(b);
  for (auto& f : queued) f();
}

// True once the queues are empty and no worker is busy, false if the time runs out first; a
// negative time counts as 0. Calls waiting for Update do not hold it up, so they may still be
// outstanding on true.
bool AdKit::WaitIdle(double i_Seconds) {
  std::unique_lock lock(m_Impl->mutex);
  return m_Impl->idle.wait_for(lock, std::chrono::duration<double>(std::max(0.0, i_Seconds)),
                               [this] { return m_Impl->isIdleLocked(); });
}

// Returns a copy of at most the last 256 addresses, oldest first, so the caller can read it while
// tracking goes on.
std::vector<std::string> AdKit::TrackingRequested() const {
  std::lock_guard lock(m_Impl->mutex);
  return {m_Impl->trackingRequested.begin(), m_Impl->trackingRequested.end()};
}

}  // namespace engine::services
