#pragma once
// The measurement services' clients, one per service, as the analytics manager calls them: each turns a call into its
// service's request form and hands it to the durable outbox, from which an uploader thread sends it (outbox.h,
// uploader.h). Measurement is the suite that owns them, one per runtime: Measurement::Current().GameAnalytics()...
//
// Every call is also kept in a short record (Calls()), so tests and debug views see exactly what each service was
// asked to send, in order, whether or not an outbox is open. Main thread only; completion callbacks (a service
// reporting it started) run on the main thread, at the start of a frame.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/runtime.h"

namespace engine::services {

class Outbox;
class Uploader;

// A parameter as its service receives it: text, whole number or real number.
using MeasurementValue = std::variant<std::string, int64_t, double>;
using MeasurementParams = std::vector<std::pair<std::string, MeasurementValue>>;  // in the order given
using MeasurementStrings = std::vector<std::pair<std::string, std::string>>;       // in the order given

// One call as a client received it. kind names the call ("design", "progression", "error", "app_event",
// "user_properties", "event", "custom_dimension", ...); name is the event's name or id.
struct MeasurementCall {
  std::string service;  // "GameAnalytics", "Facebook", "AppMetrica", "AppsFlyer", "Firebase"
  std::string kind;
  std::string name;
  MeasurementParams params;
  double value = 0;
  bool hasValue = false;
};

class Measurement;

class GameAnalyticsClient {
 public:
  enum class ProgressionStatus { Start, Complete, Fail };
  enum class ErrorSeverity { Debug, Info, Warning, Error, Critical };

  // The allowed values of the three custom dimensions; setting one outside its list is ignored.
  void ConfigureAvailableCustomDimensions01(std::vector<std::string> i_Values);
  void ConfigureAvailableCustomDimensions02(std::vector<std::string> i_Values);
  void ConfigureAvailableCustomDimensions03(std::vector<std::string> i_Values);
  // Starts the session: the "user" event goes out first, every later event carries the session's annotations.
  void Initialize();
  bool IsInitialized() const { return m_Initialized; }
  void SetMaxErrorCount(int i_Count) { m_MaxErrors = i_Count; }
  int MaxErrorCount() const { return m_MaxErrors; }
  void SetCustomDimension01(const std::string& i_Value);
  const std::string& CustomDimension01() const { return m_Dimension01; }

  void NewProgressionEvent(ProgressionStatus i_Status, const std::string& i_Progression01);
  void NewDesignEvent(const std::string& i_EventId, double i_Value);
  // Errors beyond the limit of this launch are dropped, as the service's own client does.
  void NewErrorEvent(ErrorSeverity i_Severity, const std::string& i_Message);
  // The "session_end" event with the session's length; the suite sends it when it closes.
  void EndSession();

 private:
  friend class Measurement;
  explicit GameAnalyticsClient(Measurement& i_Suite) : m_Suite(i_Suite) {}
  // Appends one event of the collection API: the session's annotations, then category and its own fields (a JSON
  // object's members, in order).
  void send(const std::string& i_Category, const std::string& i_Name, const MeasurementParams& i_Fields);
  Measurement& m_Suite;
  bool m_Initialized = false;
  std::chrono::steady_clock::time_point m_SessionStart;
  // Every event's annotations but its clock, as JSON text, for the suite's opening they were written for.
  std::string m_AnnotationsHead, m_AnnotationsTail;
  int m_AnnotationsOpening = -1;
  int m_MaxErrors = 10;
  int m_ErrorsSent = 0;
  std::string m_Dimension01;
  std::vector<std::string> m_Allowed01, m_Allowed02, m_Allowed03;
};

class FacebookClient {
 public:
  // Starts the service; i_OnInitialized runs on the main thread once it reports done (the next frame).
  void Init(std::function<void()> i_OnInitialized);
  bool IsInitialized() const { return m_Initialized; }
  void ActivateApp();
  void LogAppEvent(const std::string& i_Name, const MeasurementParams& i_Params);
  void SetUserID(const std::string& i_UserId);
  void UpdateUserProperties(const MeasurementStrings& i_Properties);

 private:
  friend class Measurement;
  explicit FacebookClient(Measurement& i_Suite) : m_Suite(i_Suite) {}
  Measurement& m_Suite;
  bool m_Initialized = false;
  bool m_Initializing = false;
  std::string m_UserId;
};

class AppMetricaClient {
 public:
  void ReportEvent(const std::string& i_Name, const MeasurementParams& i_Params);
  void SendEventsBuffer();  // the uploader is asked to send at once

 private:
  friend class Measurement;
  explicit AppMetricaClient(Measurement& i_Suite) : m_Suite(i_Suite) {}
  Measurement& m_Suite;
};

// The attribution service calls these back with what it learnt about the install.
class IAppsFlyerConversionData {
 public:
  virtual ~IAppsFlyerConversionData() = default;
  virtual void onConversionDataSuccess(const std::string& i_ConversionData) = 0;
  virtual void onConversionDataFail(const std::string& i_Error) = 0;
  virtual void onAppOpenAttribution(const std::string& i_AttributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& i_Error) = 0;
};

class AppsFlyerClient {
 public:
  void SetIsDebug(bool i_IsDebug) { m_Debug = i_IsDebug; }
  void InitSDK(const std::string& i_DevKey, IAppsFlyerConversionData* i_Listener);
  // A listener going away says so; the suite lives longer than the scene.
  void RemoveListener(IAppsFlyerConversionData* i_Listener) {
    if (m_Listener == i_Listener) m_Listener = nullptr;
  }
  void StartSDK();
  bool IsStarted() const { return m_Started; }
  void SendEvent(const std::string& i_Name, const MeasurementStrings& i_Values);
  // The service's own reading of conversion data: a JSON object of strings, anything else gives an empty map.
  static std::map<std::string, std::string> CallbackStringToDictionary(const std::string& i_Text);

 private:
  friend class Measurement;
  explicit AppsFlyerClient(Measurement& i_Suite) : m_Suite(i_Suite) {}
  Measurement& m_Suite;
  bool m_Debug = false;
  bool m_Started = false;
  std::string m_DevKey;
  IAppsFlyerConversionData* m_Listener = nullptr;
};

class FirebaseClient {
 public:
  // i_OnReady runs on the main thread once the suite is open (its outbox, or memory only): the suite's start-up.
  void CheckAndFixDependencies(std::function<void()> i_OnReady);
  bool IsReady() const { return m_Ready; }

 private:
  friend class Measurement;
  explicit FirebaseClient(Measurement& i_Suite) : m_Suite(i_Suite) {}
  Measurement& m_Suite;
  bool m_Ready = false;
};

// Where each service's events go and how the outbox is bounded: the game settings' analytics section.
struct MeasurementSettings {
  std::filesystem::path outboxFile;  // empty: no outbox, the calls are only recorded (tests, tools)
  struct GameAnalyticsEndpoint {
    std::string baseAddress;  // "https://sandbox-api.gameanalytics.com"; empty: events wait in the outbox
    std::string gameKey;
    std::string secretKey;  // signs each request; never logged or stored beside the events
  } gameAnalytics;
  std::string facebookAddress, appMetricaAddress, appsFlyerAddress, firebaseAddress;  // empty: events wait
  std::size_t outboxMaxRows = 10000;
  std::size_t outboxMaxBytes = 8u << 20;
  // Annotations the GameAnalytics events carry.
  std::string build;           // the game's version
  int sessionNumber = 1;       // the launch count
};

class Measurement : public System {
 public:
  // Calls recorded beyond this go oldest first.
  static constexpr std::size_t k_MaxRecorded = 4096;

  explicit Measurement(const RuntimeOptions&);
  Measurement();
  ~Measurement() override;
  static Measurement& Current();

  // Opens the outbox and starts the uploader; the Firebase ready callback runs on the next frame. Without an outbox
  // file, or when it cannot open (error says why), the suite runs on its record only and still reports ready.
  bool Open(const MeasurementSettings& i_Settings, std::string& error);
  // Ends the session, commits the outbox and gives the uploader at most i_UploadSeconds to send what is due.
  void Close(double i_UploadSeconds = 1.0);
  bool IsOpen() const { return m_Open; }

  GameAnalyticsClient& GameAnalytics() { return m_GameAnalytics; }
  FacebookClient& Facebook() { return m_Facebook; }
  AppMetricaClient& AppMetrica() { return m_AppMetrica; }
  AppsFlyerClient& AppsFlyer() { return m_AppsFlyer; }
  FirebaseClient& Firebase() { return m_Firebase; }

  // Sent where a device's unique identifier would be: a random id made once per data folder (per launch without an
  // outbox).
  const std::string& InstallId() const { return m_InstallId; }
  const std::string& SessionId() const { return m_SessionId; }  // a lowercase UUID per launch

  const std::deque<MeasurementCall>& Calls() const { return m_Calls; }
  void ClearCalls() { m_Calls.clear(); }

  // Runs the completion callbacks that came due.
  void EarlyUpdate() override;

 private:
  friend class GameAnalyticsClient;
  friend class FacebookClient;
  friend class AppMetricaClient;
  friend class AppsFlyerClient;
  friend class FirebaseClient;

  void record(MeasurementCall i_Call);
  // Into the outbox when one is open: the event's name and parameters for people, its request form for the service.
  void append(const std::string& i_Service, const std::string& i_Name, const MeasurementParams& i_Params,
              std::string i_Payload);
  void post(std::function<void()> i_Callback);  // runs on the main thread at the next EarlyUpdate

  GameAnalyticsClient m_GameAnalytics{*this};
  FacebookClient m_Facebook{*this};
  AppMetricaClient m_AppMetrica{*this};
  AppsFlyerClient m_AppsFlyer{*this};
  FirebaseClient m_Firebase{*this};
  MeasurementSettings m_Settings;
  bool m_Open = false;
  int m_Openings = 0;
  std::string m_InstallId;
  std::string m_SessionId;
  std::deque<MeasurementCall> m_Calls;
  std::vector<std::function<void()>> m_Posted;
  std::function<void()> m_FirebaseReady;
  std::unique_ptr<Outbox> m_Outbox;
  std::unique_ptr<Uploader> m_Uploader;
};

}  // namespace engine::services
