#include "platform/services/measurement.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/services/internal/ids.h"
#include "platform/services/outbox.h"
#include "platform/services/uploader.h"

namespace engine::services {

namespace {

using Json = nlohmann::ordered_json;

// The collection API refuses longer messages.
constexpr std::size_t k_MaxErrorMessage = 8192;

std::string randomUuid() {
  static thread_local std::mt19937_64 s_Random = internal::SeededGenerator();
  return internal::NewUuid(s_Random);
}

// Replacing never throws, where the default handler would on the first byte that is not UTF-8.
std::string dump(const Json& i_Json) { return i_Json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// JSON text written straight into a string. The clients run on the main thread inside the game's frame, and a
// document tree per event (built, dumped, freed) cost more than all the rest of a fan-out. The output is the same
// bytes the JSON library writes: plain ASCII goes as it is, anything else through the library.
class JsonText {
 public:
  JsonText& raw(std::string_view i_Text) {
    m_Out += i_Text;
    return *this;
  }
  JsonText& string(std::string_view i_Text) {
    bool plain = true;
    for (unsigned char c : i_Text) plain &= c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    if (plain) {
      m_Out += '"';
      m_Out += i_Text;
      m_Out += '"';
    } else {
      m_Out += dump(Json(std::string(i_Text)));
    }
    return *this;
  }
  JsonText& number(int64_t i_Value) {
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof text, i_Value);
    m_Out.append(text, end);
    return *this;
  }
  JsonText& value(const MeasurementValue& i_Value) {
    if (const auto* text = std::get_if<std::string>(&i_Value)) return string(*text);
    if (const auto* whole = std::get_if<int64_t>(&i_Value)) return number(*whole);
    m_Out += dump(Json(std::get<double>(i_Value)));  // the library's shortest round-trip form ("0.0", "1e+20")
    return *this;
  }
  // "key":value pairs, each key once: a repeated key keeps its first place and takes its last value, as a JSON
  // object does.
  JsonText& members(const MeasurementParams& i_Params, bool i_First) {
    for (std::size_t i = 0; i < i_Params.size(); ++i) {
      const std::string& key = i_Params[i].first;
      bool seen = false;
      for (std::size_t j = 0; j < i && !seen; ++j) seen = i_Params[j].first == key;
      if (seen) continue;
      std::size_t last = i;
      for (std::size_t k = i + 1; k < i_Params.size(); ++k)
        if (i_Params[k].first == key) last = k;
      if (!i_First) m_Out += ',';
      i_First = false;
      string(key).raw(":").value(i_Params[last].second);
    }
    return *this;
  }
  JsonText& object(const MeasurementParams& i_Params) { return raw("{").members(i_Params, true).raw("}"); }
  std::string take() { return std::move(m_Out); }

 private:
  std::string m_Out;
};

MeasurementParams fromStrings(const MeasurementStrings& i_Strings) {
  MeasurementParams params;
  for (const auto& [k, v] : i_Strings) params.emplace_back(k, v);
  return params;
}

// What the collection API calls the device: the kernel as the system's version, the machine's architecture as its
// model. Nothing that tells one machine from another.
struct DeviceAnnotations {
  std::string osVersion = "linux";
  std::string device = "unknown";
};

const DeviceAnnotations& device() {
  static const DeviceAnnotations s_Device = [] {
    DeviceAnnotations d;
    utsname u{};
    if (::uname(&u) == 0) {
      std::string release = u.release;  // "6.1.0-18-amd64": the service wants "major.minor"
      std::size_t dot = release.find('.');
      std::size_t end = dot == std::string::npos ? std::string::npos : release.find_first_not_of("0123456789", dot + 1);
      d.osVersion = "linux " + release.substr(0, end);
      if (*u.machine) d.device = u.machine;
    }
    return d;
  }();
  return s_Device;
}

// The batch services' form of one event; the uploader adds its id, time and session.
std::string sessionPayload(const std::string& i_Name, const MeasurementParams& i_Params) {
  JsonText text;
  text.raw("{\"name\":").string(i_Name).raw(",\"params\":").object(i_Params).raw("}");
  return text.take();
}

}  // namespace

Measurement::Measurement() : m_InstallId(randomUuid()), m_SessionId(randomUuid()) {}
Measurement::Measurement(const RuntimeOptions&) : Measurement() {}
// A runtime that ends without Close (a window closed, a stop signal) still ends the session and commits the outbox.
Measurement::~Measurement() {
  if (m_Open) Close();
}

Measurement& Measurement::Current() { return Runtime::Current().Service<Measurement>(); }

bool Measurement::Open(const MeasurementSettings& i_Settings, std::string& error) {
  if (m_Open) return true;
  m_Settings = i_Settings;
  bool opened = true;
  if (!m_Settings.outboxFile.empty()) {
    m_Outbox = Outbox::Open(m_Settings.outboxFile, {m_Settings.outboxMaxRows, m_Settings.outboxMaxBytes}, error);
    if (m_Outbox) {
      // Kept with the events, so a reinstall of the outbox is a new install and nothing ties it to the machine.
      m_InstallId = m_Outbox->InstallId();
      m_Outbox->SetSession(m_SessionId);
      using Form = UploaderEndpoint::Form;
      const auto& ga = m_Settings.gameAnalytics;
      std::vector<UploaderEndpoint> endpoints{
          {"GameAnalytics", ga.baseAddress, Form::GameAnalytics, ga.gameKey, ga.secretKey},
          {"Facebook", m_Settings.facebookAddress, Form::Batch, {}, {}},
          {"AppMetrica", m_Settings.appMetricaAddress, Form::Batch, {}, {}},
          {"AppsFlyer", m_Settings.appsFlyerAddress, Form::Batch, {}, {}},
          {"Firebase", m_Settings.firebaseAddress, Form::Batch, {}, {}},
      };
      m_Uploader = std::make_unique<Uploader>(*m_Outbox, std::move(endpoints));
      m_Uploader->Start();
    } else {
      opened = false;
    }
  }
  ++m_Openings;  // the install id and settings the events carry may have changed
  m_Open = true;
  if (!m_Firebase.m_Ready)
    post([this] {
      m_Firebase.m_Ready = true;
      if (auto ready = std::move(m_FirebaseReady)) ready();
    });
  return opened;
}

void Measurement::Close(double i_UploadSeconds) {
  if (!m_Open) return;
  m_GameAnalytics.EndSession();
  if (m_Uploader) m_Uploader->Stop(i_UploadSeconds);
  m_Uploader.reset();
  m_Outbox.reset();  // commits what is queued
  m_Open = false;
}

void Measurement::record(MeasurementCall i_Call) {
  if (m_Calls.size() >= k_MaxRecorded) m_Calls.pop_front();
  m_Calls.push_back(std::move(i_Call));
}

void Measurement::append(const std::string& i_Service, const std::string& i_Name, const MeasurementParams& i_Params,
                         std::string i_Payload) {
  if (!m_Outbox) return;
  JsonText params;
  params.raw("[");
  for (std::size_t i = 0; i < i_Params.size(); ++i)
    params.raw(i ? ",[" : "[").string(i_Params[i].first).raw(",").value(i_Params[i].second).raw("]");
  params.raw("]");
  m_Outbox->Append({i_Service, i_Name, params.take(), std::move(i_Payload)});
}

void Measurement::post(std::function<void()> i_Callback) { m_Posted.push_back(std::move(i_Callback)); }

void Measurement::EarlyUpdate() {
  if (m_Posted.empty()) return;
  std::vector<std::function<void()>> due;
  due.swap(m_Posted);
  for (auto& f : due) f();
}

// --- GameAnalytics ---

void GameAnalyticsClient::ConfigureAvailableCustomDimensions01(std::vector<std::string> v) { m_Allowed01 = std::move(v); }
void GameAnalyticsClient::ConfigureAvailableCustomDimensions02(std::vector<std::string> v) { m_Allowed02 = std::move(v); }
void GameAnalyticsClient::ConfigureAvailableCustomDimensions03(std::vector<std::string> v) { m_Allowed03 = std::move(v); }

void GameAnalyticsClient::send(const std::string& i_Category, const std::string& i_Name,
                               const MeasurementParams& i_Fields) {
  // The service's own client sends nothing before its session starts, so "user" is always the first event.
  if (!m_Initialized) return;
  // The annotations are the same for every event of a session but the clock: written once per opening.
  if (m_AnnotationsOpening != m_Suite.m_Openings || m_AnnotationsHead.empty()) {
    const MeasurementSettings& s = m_Suite.m_Settings;
    JsonText head, tail;
    head.raw("{\"v\":2,\"user_id\":").string(m_Suite.m_InstallId).raw(",\"client_ts\":");
    tail.raw(",\"sdk_version\":\"rest api v2\",\"os_version\":").string(device().osVersion);
    tail.raw(",\"manufacturer\":\"unknown\",\"device\":").string(device().device);
    tail.raw(",\"platform\":\"linux\",\"session_id\":").string(m_Suite.m_SessionId);
    tail.raw(",\"session_num\":").number(s.sessionNumber).raw(",\"build\":").string(s.build);
    m_AnnotationsHead = head.take();
    m_AnnotationsTail = tail.take();
    m_AnnotationsOpening = m_Suite.m_Openings;
  }
  JsonText event;
  event.raw(m_AnnotationsHead).number(int64_t(std::time(nullptr)));  // the uploader moves it onto the collector's clock
  event.raw(m_AnnotationsTail);
  if (!m_Dimension01.empty()) event.raw(",\"custom_01\":").string(m_Dimension01);
  event.raw(",\"category\":").string(i_Category).members(i_Fields, false).raw("}");
  m_Suite.append("GameAnalytics", i_Name, i_Fields, event.take());
}

void GameAnalyticsClient::Initialize() {
  if (m_Initialized) return;
  m_Initialized = true;
  m_SessionStart = std::chrono::steady_clock::now();
  m_Suite.record({"GameAnalytics", "user", "session_start", {}, 0, false});
  send("user", "user", {});
}

void GameAnalyticsClient::SetCustomDimension01(const std::string& i_Value) {
  for (const std::string& allowed : m_Allowed01)
    if (allowed == i_Value) {
      m_Dimension01 = i_Value;
      m_Suite.record({"GameAnalytics", "custom_dimension", "custom_01", {{"value", i_Value}}, 0, false});
      return;
    }
}

void GameAnalyticsClient::NewProgressionEvent(ProgressionStatus i_Status, const std::string& i_Progression01) {
  static const char* const k_Status[] = {"Start", "Complete", "Fail"};
  const std::string id = std::string(k_Status[int(i_Status)]) + ":" + i_Progression01;
  m_Suite.record({"GameAnalytics", "progression", id, {}, 0, false});
  send("progression", id, {{"event_id", id}});
}

void GameAnalyticsClient::NewDesignEvent(const std::string& i_EventId, double i_Value) {
  m_Suite.record({"GameAnalytics", "design", i_EventId, {}, i_Value, true});
  send("design", i_EventId, {{"event_id", i_EventId}, {"value", i_Value}});
}

void GameAnalyticsClient::NewErrorEvent(ErrorSeverity i_Severity, const std::string& i_Message) {
  static const char* const k_Severity[] = {"debug", "info", "warning", "error", "critical"};
  if (m_ErrorsSent >= m_MaxErrors) return;
  ++m_ErrorsSent;
  const char* severity = k_Severity[int(i_Severity)];
  m_Suite.record({"GameAnalytics", "error", severity, {{"message", i_Message}}, 0, false});
  send("error", "error", {{"severity", severity}, {"message", i_Message.substr(0, k_MaxErrorMessage)}});
}

void GameAnalyticsClient::EndSession() {
  if (!m_Initialized) return;
  const auto length =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_SessionStart).count();
  m_Suite.record({"GameAnalytics", "session_end", "session_end", {}, 0, false});
  send("session_end", "session_end", {{"length", int64_t(length)}});
}

// --- Facebook ---

void FacebookClient::Init(std::function<void()> i_OnInitialized) {
  if (m_Initialized || m_Initializing) return;
  m_Initializing = true;
  m_Suite.post([this, done = std::move(i_OnInitialized)] {
    m_Initializing = false;
    m_Initialized = true;
    if (done) done();
  });
}

void FacebookClient::ActivateApp() {
  m_Suite.record({"Facebook", "activate_app", "fb_mobile_activate_app", {}, 0, false});
  m_Suite.append("Facebook", "fb_mobile_activate_app", {}, sessionPayload("fb_mobile_activate_app", {}));
}

void FacebookClient::LogAppEvent(const std::string& i_Name, const MeasurementParams& i_Params) {
  m_Suite.record({"Facebook", "app_event", i_Name, i_Params, 0, false});
  m_Suite.append("Facebook", i_Name, i_Params, sessionPayload(i_Name, i_Params));
}

void FacebookClient::SetUserID(const std::string& i_UserId) { m_UserId = i_UserId; }

void FacebookClient::UpdateUserProperties(const MeasurementStrings& i_Properties) {
  MeasurementParams params = fromStrings(i_Properties);
  m_Suite.record({"Facebook", "user_properties", m_UserId, params, 0, false});
  JsonText payload;
  payload.raw("{\"kind\":\"user_properties\",\"name\":\"user_properties\",\"user_id\":").string(m_UserId);
  payload.raw(",\"params\":").object(params).raw("}");
  m_Suite.append("Facebook", "user_properties", params, payload.take());
}

// --- AppMetrica ---

void AppMetricaClient::ReportEvent(const std::string& i_Name, const MeasurementParams& i_Params) {
  m_Suite.record({"AppMetrica", "event", i_Name, i_Params, 0, false});
  m_Suite.append("AppMetrica", i_Name, i_Params, sessionPayload(i_Name, i_Params));
}

void AppMetricaClient::SendEventsBuffer() {
  if (m_Suite.m_Uploader) m_Suite.m_Uploader->Wake();
}

// --- AppsFlyer ---

void AppsFlyerClient::InitSDK(const std::string& i_DevKey, IAppsFlyerConversionData* i_Listener) {
  m_DevKey = i_DevKey;
  m_Listener = i_Listener;
}

void AppsFlyerClient::StartSDK() { m_Started = true; }

void AppsFlyerClient::SendEvent(const std::string& i_Name, const MeasurementStrings& i_Values) {
  if (!m_Started) return;
  MeasurementParams params = fromStrings(i_Values);
  m_Suite.record({"AppsFlyer", "event", i_Name, params, 0, false});
  m_Suite.append("AppsFlyer", i_Name, params, sessionPayload(i_Name, params));
}

std::map<std::string, std::string> AppsFlyerClient::CallbackStringToDictionary(const std::string& i_Text) {
  std::map<std::string, std::string> out;
  Json parsed = Json::parse(i_Text, nullptr, false);
  if (!parsed.is_object()) return out;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return {};
    out[key] = value.get<std::string>();
  }
  return out;
}

// --- Firebase ---

void FirebaseClient::CheckAndFixDependencies(std::function<void()> i_OnReady) {
  if (m_Ready) {
    m_Suite.post(std::move(i_OnReady));
    return;
  }
  m_Suite.m_FirebaseReady = std::move(i_OnReady);
}

}  // namespace engine::services
