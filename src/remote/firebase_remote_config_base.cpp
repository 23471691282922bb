/*
 * Keeps a fixed set of typed settings in the preference store and updates them from a JSON answer.
 * Init records the current values and wipes them when the flush marker changed. Fetch asks the
 * service unless the last applied answer is still fresh, then passes the body through ReadAnswer,
 * which checks types without writing, and ApplyValues, which writes. These steps reach the
 * settings through forEachValue, so its list decides which keys exist for them.
 */
#include "remote/firebase_remote_config_base.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/game_settings.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/remote_fetch.h"

namespace TovrinSDKSlim {

using engine::prefs::PlayerPrefs;

namespace {

using Json = nlohmann::ordered_json;  // the answer's own order, for the messages

// The argument's value is ignored; its type picks the overload, so ReadAnswer can name the
// expected type of whichever setting it visits.
const char* typeName(const std::string&) {
  return "a string";
}
const char* typeName(int) {
  return "an integer";
}
// No setting in the present list is a float, so this overload and its fits counterpart may go
// uncalled.
[[maybe_unused]] const char* typeName(float) {
  return "a number";
}
const char* typeName(bool) {
  return "true or false";
}

// The JSON value as T, when its JSON type is T's.
bool fits(const Json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}
bool fits(const Json& j, int& out) {
  // Unsigned is tested first because the library's is_number_integer is true for unsigned numbers
  // too, and a huge one would wrap when read as int64_t. 2147483648 is refused here; 3.0 counts as
  // floating point and is refused below.
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
  } else if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  } else {
    return false;
  }
  out = j.get<int>();
  return true;
}
[[maybe_unused]] bool fits(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  // The range is checked before the cast, since converting a double beyond float's range is
  // undefined. 1e39 is refused, while whole numbers such as 2 are accepted.
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
  out = float(v);
  return true;
}
bool fits(const Json& j, bool& out) {
  // Only JSON true and false pass; 1 and 0 are refused although the store holds booleans that way.
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

// A short, one-line picture of what the answer held; containers are only named, their contents may be deep.
std::string shown(const Json& j) {
  if (j.is_object()) return "an object";
  if (j.is_array()) return "an array";
  // Escaping to ASCII keeps the text on one line and lets the cut below fall anywhere without
  // splitting a multi-byte character. Invalid UTF-8 is replaced instead of throwing.
  std::string text = j.dump(-1, ' ', true, Json::error_handler_t::replace);
  // The result never exceeds 40 characters: a dump of 52 becomes its first 37 plus three dots.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

std::string formatted(const FirebaseRemoteConfigBase::ConfigValue& v) {
  struct {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const {
      // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
      std::ostringstream out;
      out << f;
      return out.str();
    }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
  } visitor;
  return std::visit(visitor, v);
}

// Wall-clock time, because the stamp is stored and compared again after a restart, which a steady
// clock does not allow.
int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The getters read the store on each call and hold no copy, so a write to the key shows at once.
// The default answers while the key has nothing stored.
std::string FirebaseRemoteConfigBase::FirebaseStringValue::Value() const {
  return PlayerPrefs::GetString(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseStringValue::SetValue(const std::string& i_Value) {
  PlayerPrefs::SetString(Key, i_Value);
}

int FirebaseRemoteConfigBase::FirebaseIntValue::Value() const {
  return PlayerPrefs::GetInt(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseIntValue::SetValue(const int& i_Value) {
  PlayerPrefs::SetInt(Key, i_Value);
}

float FirebaseRemoteConfigBase::FirebaseFloatValue::Value() const {
  return PlayerPrefs::GetFloat(Key, m_DefaultValue);
}
void FirebaseRemoteConfigBase::FirebaseFloatValue::SetValue(const float& i_Value) {
  PlayerPrefs::SetFloat(Key, i_Value);
}

bool FirebaseRemoteConfigBase::FirebaseBoolValue::Value() const {
  return PlayerPrefs::GetInt(Key, m_DefaultValue ? 1 : 0) == 1;
}
void FirebaseRemoteConfigBase::FirebaseBoolValue::SetValue(const bool& i_Value) {
  PlayerPrefs::SetInt(Key, i_Value ? 1 : 0);
}

// The settings differ in type, so the visitor must be a generic callable. A setting left out of
// this list is not listed, flushed, read from an answer or applied.
template <class F>
void FirebaseRemoteConfigBase::forEachValue(F&& f) {
  f(ConfigVersion);
  f(MaxContinueAmount);
  f(ABTestVersion);
  f(IsAdsEnabled);
  f(IsBannerEnabled);
  f(IsInterstitialEnabled);
  f(InterstitalSessionStartEnabled);
  f(InterstitialLevelCompleteCounter);
  f(InterstitialLevelFailedCounter);
  f(InterstitialMinLevel);
  f(IsRewardVideosEnabled);
  f(RewardVideoCoolDown);
  f(InterstitialCoolDown);
  f(IsTestSuiteEnabled);
  f(IsRateUsEnabled);
}

template <class F>
void FirebaseRemoteConfigBase::forEachValue(F&& f) const {
  // The cast only reuses the list above; the lambda hands each setting on as const, so a const
  // caller cannot change one.
  const_cast<FirebaseRemoteConfigBase*>(this)->forEachValue([&](const auto& value) { f(value); });
}

void FirebaseRemoteConfigBase::Init() {
  // Must come before the flush check, which takes the keys to delete from ConfigDefaults.
  SetDefaults();
  // A store without a marker yields "-1", which differs from the built-in "1", so a first start
  // takes this branch and records the marker.
  if (PlayerPrefs::GetString("FlushDeviceConfig", "-1") != FlushDeviceConfig) {
    PlayerPrefs::SetString("FlushDeviceConfig", FlushDeviceConfig);
    for (const auto& [key, value] : ConfigDefaults) PlayerPrefs::DeleteKey(key);
    // The recorded values were read before the deletion, so the map is rebuilt to show the
    // built-in defaults. Without the clear each key would appear twice, as SetDefaults only
    // appends.
    ConfigDefaults.clear();
    SetDefaults();
  }
  engine::Debug::Log(DefaultValuesListing());
}

void FirebaseRemoteConfigBase::SetDefaults() {
  forEachValue([this](const auto& value) {
    using T = std::decay_t<decltype(value.Value())>;
    // Records the value in effect, stored or default, not the default alone. Naming T fixes the
    // variant's alternative to the setting's own type.
    ConfigDefaults.emplace_back(value.Key, ConfigValue(std::in_place_type<T>, value.Value()));
  });
}

std::string FirebaseRemoteConfigBase::DefaultValuesListing() const {
  std::string text = "Firebase-RemoteConfig-DefaultValues (Vars: " + std::to_string(ConfigDefaults.size()) + "):\n";
  for (const auto& [key, value] : ConfigDefaults) text += key + " = " + formatted(value) + "\n";
  return text;
}

bool FirebaseRemoteConfigBase::IsCacheFresh(int64_t i_NowSeconds) const {
  // A span of zero or less turns caching off, so each Fetch goes on to the service.
  if (FetchTimeSpanHours <= 0) return false;
  const std::string stored = PlayerPrefs::GetString(k_LastFetchTimeKey, "");
  int64_t at = 0;
  std::size_t used = 0;
  try {
    at = std::stoll(stored, &used);
  } catch (const std::exception&) {
    return false;
  }
  // stoll stops at the first character that is no digit, so "12x" would pass as 12; comparing the
  // consumed length rejects it.
  if (used != stored.size() || at > i_NowSeconds) return false;
  // With 6 hours the limit is 21600 seconds: an age of 21599 is fresh, 21600 is not. Widening
  // before the multiplication keeps a large span from overflowing int.
  return i_NowSeconds - at < int64_t(FetchTimeSpanHours) * 3600;
}

FirebaseRemoteConfigBase::RemoteAnswer FirebaseRemoteConfigBase::ReadAnswer(std::string_view i_Text) const {
  RemoteAnswer answer;
  // Checked before parsing, so an oversized text costs no parsing work. Exactly 65536 bytes is
  // still accepted.
  if (i_Text.size() > k_MaxAnswerBytes) {
    answer.messages.push_back("the answer is over " + std::to_string(k_MaxAnswerBytes) + " bytes; nothing applied");
    return answer;
  }
  Json root;
  try {
    root = Json::parse(i_Text);
  } catch (const Json::exception& e) {
    answer.messages.push_back(std::string("the answer is not JSON (") + e.what() + "); nothing applied");
    return answer;
  }
  if (!root.is_object()) {
    answer.messages.push_back("the answer is " + shown(root) + ", not an object of keys and values; nothing applied");
    return answer;
  }
  // From here on a bad entry costs only itself. An object with no usable entry is still ok, and
  // Fetch then stamps the time without changing a value.
  answer.ok = true;
  for (auto item = root.begin(); item != root.end(); ++item) {
    const std::string& key = item.key();
    const Json& j = item.value();
    forEachValue([&](const auto& value) {
      // A key that matches no setting passes without a message.
      if (value.Key != key) return;
      // The type of v selects the fits and typeName overloads, so each key is held to its own
      // setting's type.
      std::decay_t<decltype(value.Value())> v{};
      if (fits(j, v))
        answer.values.emplace_back(key, ConfigValue(std::in_place_type<decltype(v)>, std::move(v)));
      else
        answer.messages.push_back("\"" + key + "\" should be " + typeName(v) + ", the answer has " + shown(j) +
                                  "; kept as it was");
    });
  }
  return answer;
}

bool FirebaseRemoteConfigBase::ApplyValues(const ConfigValues& i_Values) {
  bool changed = false;
  for (const auto& entry : i_Values) {
    const std::string& key = entry.first;
    const ConfigValue& given = entry.second;
    forEachValue([&](auto& value) {
      using T = std::decay_t<decltype(value.Value())>;
      // The type test keeps std::get from throwing when a caller passes a value of another type;
      // such an entry is skipped.
      if (value.Key != key || !std::holds_alternative<T>(given)) return;
      const T before = value.Value();
      value.SetValue(std::get<T>(given));
      // Compares what the setting reads before and after, not whether something was written.
      // Storing 1 over a default of 1 writes the key but does not count as a change.
      if (!(value.Value() == before)) changed = true;
    });
  }
  return changed;
}

void FirebaseRemoteConfigBase::Fetch(FirebaseRemoteConfigUpdatedEvent i_CompletionHandler) {
  const std::string address = GameSettings::Current().RemoteSettings.FetchAddress;
  if (address.empty()) return;
  if (IsCacheFresh(nowSeconds())) {
    if (i_CompletionHandler) i_CompletionHandler(false);
    return;
  }
  auto& fetch = engine::services::RemoteFetch::Current();
  // One exchange at a time: this call's handler is dropped without being run.
  if (fetch.InFlight()) return;
  engine::services::HttpRequest request;
  request.url = address;
  request.timeoutSeconds = m_FetchTimeoutSeconds;
  request.maxResponseBytes = k_MaxAnswerBytes;
  // A new token for this exchange. The callback gets only a weak pointer, so resetting the member
  // or destroying this object makes it expire.
  m_FetchLife.alive = std::make_shared<char>();
  std::weak_ptr<char> life = m_FetchLife.alive;
  fetch.Start(std::move(request), [this, life, address, done = std::move(i_CompletionHandler)](
                                      const engine::services::HttpResponse& response) {
    // Must stay the first step: the captured this may be destroyed, and only the token, held apart
    // from it, can tell.
    if (life.expired()) return;
    m_FetchLife.alive.reset();
    auto say = [&](const std::string& line) {
      std::fprintf(stderr, "remote values from %s: %s\n", address.c_str(), line.c_str());
    };
    bool changed = false;
    if (!response.error.empty()) {
      say(response.error + "; nothing applied");
    } else if (!response.Ok()) {
      say("the answer is HTTP " + std::to_string(response.status) + "; nothing applied");
    } else {
      RemoteAnswer answer = ReadAnswer(response.body);
      for (const std::string& line : answer.messages) say(line);
      if (answer.ok) {
        // Values and fetch time go into one transaction, so the stamp belongs to the same commit
        // as the values it vouches for.
        engine::prefs::PrefsStore::Transaction batch(PlayerPrefs::Store());
        changed = ApplyValues(answer.values);
        PlayerPrefs::SetString(k_LastFetchTimeKey, std::to_string(nowSeconds()));
        // A failed commit is reported as no change, whatever ApplyValues saw while the batch was
        // open.
        if (!batch.Commit()) changed = false;
      }
    }
    // Runs after failures too, with false, and comes last, so nothing here touches this object
    // after the handler.
    if (done) done(changed);
  });
}

// A list separate from forEachValue and in a different order; a new setting has to be added to
// both. ConfigDefaults and the fetch timeout are not reflected.
void FirebaseRemoteConfigBase::Reflect(engine::Reflector& r) {
  r.Field("FetchTimeSpanHours", FetchTimeSpanHours);
  r.Field("FlushDeviceConfig", FlushDeviceConfig);
  r.Field("ConfigVersion", ConfigVersion);
  r.Field("MaxContinueAmount", MaxContinueAmount);
  r.Field("ABTestVersion", ABTestVersion);
  r.Field("IsAdsEnabled", IsAdsEnabled);
  r.Field("IsBannerEnabled", IsBannerEnabled);
  r.Field("IsInterstitialEnabled", IsInterstitialEnabled);
  r.Field("IsRewardVideosEnabled", IsRewardVideosEnabled);
  r.Field("InterstitalSessionStartEnabled", InterstitalSessionStartEnabled);
  r.Field("InterstitialLevelCompleteCounter", InterstitialLevelCompleteCounter);
  r.Field("InterstitialLevelFailedCounter", InterstitialLevelFailedCounter);
  r.Field("InterstitialMinLevel", InterstitialMinLevel);
  r.Field("RewardVideoCoolDown", RewardVideoCoolDown);
  r.Field("InterstitialCoolDown", InterstitialCoolDown);
  r.Field("IsTestSuiteEnabled", IsTestSuiteEnabled);
  r.Field("IsRateUsEnabled", IsRateUsEnabled);
}

}  // namespace TovrinSDKSlim
