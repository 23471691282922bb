// What each measurement client hands to the outbox for each call: the event's name and parameters in the order
// given, and the service's request form, read back from a real outbox file in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/measurement.h"
#include "platform/services/outbox.h"
#include "tests/support/text_shape.h"

namespace {

// "linux 6" or "linux 6.1": the collection API's form of a system version.
bool isKernelVersion(const std::string& i_Text) {
  const std::string prefix = "linux ";
  if (i_Text.rfind(prefix, 0) != 0 || i_Text.size() == prefix.size()) return false;
  const std::string number = i_Text.substr(prefix.size());
  const std::size_t dot = number.find('.');
  auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
  return dot == std::string::npos ? digits(number) : digits(number.substr(0, dot)) && digits(number.substr(dot + 1));
}

namespace fs = std::filesystem;
using namespace engine::services;
using Json = nlohmann::ordered_json;

class MeasurementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "measurement-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
    m_Settings.outboxFile = m_Dir / "analytics.sqlite3";
    m_Settings.build = "9.8.7";
    m_Settings.sessionNumber = 7;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }

  void Open(Measurement& i_Suite) {
    std::string error;
    ASSERT_TRUE(i_Suite.Open(m_Settings, error)) << error;
    EXPECT_EQ(error, "");
  }

  // Every row of the outbox, oldest first, once the suite has closed it.
  std::vector<OutboxRow> Rows() {
    std::vector<OutboxRow> rows;
    std::vector<OutboxCounts> counts;
    std::string error;
    EXPECT_TRUE(Outbox::Read(m_Settings.outboxFile, rows, counts, error)) << error;
    std::stable_sort(rows.begin(), rows.end(), [](const OutboxRow& a, const OutboxRow& b) { return a.id < b.id; });
    return rows;
  }

  fs::path m_Dir;
  MeasurementSettings m_Settings;
};

// The four services of our batch form: each call, what it appends, byte for byte. Keys out of alphabetical order
// show that nothing sorts them.
TEST_F(MeasurementTest, EachBatchServiceCallAppendsItsNameParamsAndPayloadInTheGivenOrder) {
  struct Case {
    const char* what;
    std::function<void(Measurement&)> call;
    const char* service;
    const char* name;
    const char* params;
    const char* payload;
  };
  const std::vector<Case> cases = {
      {"an app event with each kind of value",
       [](Measurement& m) {
         m.Facebook().LogAppEvent("LevelStarted", {{"LevelId", std::string("05")},
                                                   {"CurrentScore", int64_t(120)},
                                                   {"Ratio", 0.25}});
       },
       "Facebook", "LevelStarted", R"([["LevelId","05"],["CurrentScore",120],["Ratio",0.25]])",
       R"({"name":"LevelStarted","params":{"LevelId":"05","CurrentScore":120,"Ratio":0.25}})"},
      {"the app's activation", [](Measurement& m) { m.Facebook().ActivateApp(); }, "Facebook",
       "fb_mobile_activate_app", "[]", R"({"name":"fb_mobile_activate_app","params":{}})"},
      {"user properties, which say their kind and carry the user id",
       [](Measurement& m) {
         m.Facebook().SetUserID("install-1");
         m.Facebook().UpdateUserProperties({{"UDID", "install-1"}, {"ConfigVersion", "0.1"}});
       },
       "Facebook", "user_properties", R"([["UDID","install-1"],["ConfigVersion","0.1"]])",
       R"({"kind":"user_properties","name":"user_properties","user_id":"install-1","params":{"UDID":"install-1","ConfigVersion":"0.1"}})"},
      {"an event of the event stream",
       [](Measurement& m) {
         m.AppMetrica().ReportEvent("level_finish", {{"level", int64_t(3)}, {"result", std::string("win")}});
       },
       "AppMetrica", "level_finish", R"([["level",3],["result","win"]])",
       R"({"name":"level_finish","params":{"level":3,"result":"win"}})"},
      {"an attribution event once started",
       [](Measurement& m) {
         m.AppsFlyer().SendEvent("dropped", {{"Network", "ironSource"}});  // before the start: not sent
         m.AppsFlyer().StartSDK();
         m.AppsFlyer().SendEvent("ad_show", {{"Network", "ironSource"}, {"Placement", "Home"}, {"Success", "true"}});
       },
       "AppsFlyer", "ad_show", R"([["Network","ironSource"],["Placement","Home"],["Success","true"]])",
       R"({"name":"ad_show","params":{"Network":"ironSource","Placement":"Home","Success":"true"}})"},
      {"texts that need escaping: quotes, a backslash, a line break, accents, a byte that is not UTF-8",
       [](Measurement& m) {
         m.Facebook().LogAppEvent("Say \"hi\"", {{"Path", std::string("a\\b\nc")},
                                                  {"Name", std::string("Zo\xc3\xab")},
                                                  {"Bad", std::string("x\xffy")}});
       },
       "Facebook", "Say \"hi\"", R"([["Path","a\\b\nc"],["Name","Zo)" "\xc3\xab" R"("],["Bad","x)" "\xef\xbf\xbd" R"(y"]])",
       R"({"name":"Say \"hi\"","params":{"Path":"a\\b\nc","Name":"Zo)" "\xc3\xab" R"(","Bad":"x)" "\xef\xbf\xbd" R"(y"}})"},
      {"a key given twice: one member, in its first place, with its last value; the list keeps both",
       [](Measurement& m) {
         m.AppMetrica().ReportEvent("rate_us", {{"level", int64_t(1)}, {"rate_result", int64_t(5)}, {"level", int64_t(2)}});
       },
       "AppMetrica", "rate_us", R"([["level",1],["rate_result",5],["level",2]])",
       R"({"name":"rate_us","params":{"level":2,"rate_result":5}})"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
    fs::create_directories(m_Dir);
    {
      Measurement suite;
      Open(suite);
      c.call(suite);
      suite.Close(0);
    }
    std::vector<OutboxRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(rows[0].service, c.service) << c.what;
    EXPECT_EQ(rows[0].name, c.name) << c.what;
    EXPECT_EQ(rows[0].params, c.params) << c.what;
    EXPECT_EQ(rows[0].payload, c.payload) << c.what;
    EXPECT_EQ(rows[0].state, OutboxState::Waiting) << c.what;
  }
}

// The collection API's events: "user" first, then each call's category and fields after the session's
// annotations, custom_01 only once set, the error limit, and session_end at the close.
TEST_F(MeasurementTest, GameAnalyticsEventsCarryTheSessionsAnnotationsAndComeAfterUser) {
  const int64_t before = std::time(nullptr);
  std::string installId, sessionId;
  {
    Measurement suite;
    Open(suite);
    auto& ga = suite.GameAnalytics();
    ga.NewDesignEvent("BeforeTheSession", 1);  // the service's own client drops it: no session yet
    ga.ConfigureAvailableCustomDimensions01({"ConfigVersion_0.1"});
    ga.SetMaxErrorCount(2);
    ga.Initialize();
    ga.Initialize();  // once per launch
    ga.NewProgressionEvent(GameAnalyticsClient::ProgressionStatus::Start, "05");
    ga.SetCustomDimension01("ConfigVersion_9");  // not in its list: ignored
    ga.NewDesignEvent("LevelStarted:LevelId:05", 0);
    ga.SetCustomDimension01("ConfigVersion_0.1");
    ga.NewDesignEvent("ConfigVersion_0.1", 2.5);
    ga.NewProgressionEvent(GameAnalyticsClient::ProgressionStatus::Complete, "05");
    ga.NewProgressionEvent(GameAnalyticsClient::ProgressionStatus::Fail, "12");
    ga.NewErrorEvent(GameAnalyticsClient::ErrorSeverity::Warning, "first");
    ga.NewErrorEvent(GameAnalyticsClient::ErrorSeverity::Critical, std::string(9000, 'x'));
    ga.NewErrorEvent(GameAnalyticsClient::ErrorSeverity::Error, "over the limit");
    installId = suite.InstallId();
    sessionId = suite.SessionId();
    suite.Close(0);
  }
  const int64_t after = std::time(nullptr);
  std::vector<OutboxRow> rows = Rows();

  struct Expected {
    const char* name;
    Json fields;  // category and the call's own fields, in order
    bool custom01;
  };
  const std::vector<Expected> expected = {
      {"user", {{"category", "user"}}, false},
      {"Start:05", {{"category", "progression"}, {"event_id", "Start:05"}}, false},
      {"LevelStarted:LevelId:05", {{"category", "design"}, {"event_id", "LevelStarted:LevelId:05"}, {"value", 0.0}},
       false},
      {"ConfigVersion_0.1", {{"category", "design"}, {"event_id", "ConfigVersion_0.1"}, {"value", 2.5}}, true},
      {"Complete:05", {{"category", "progression"}, {"event_id", "Complete:05"}}, true},
      {"Fail:12", {{"category", "progression"}, {"event_id", "Fail:12"}}, true},
      {"error", {{"category", "error"}, {"severity", "warning"}, {"message", "first"}}, true},
      {"error", {{"category", "error"}, {"severity", "critical"}, {"message", std::string(8192, 'x')}}, true},
      {"session_end", {{"category", "session_end"}, {"length", 0}}, true},
  };
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_TRUE(test_support::IsUuidV4(installId)) << installId;
  EXPECT_TRUE(test_support::IsUuidV4(sessionId)) << sessionId;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(rows[i].service, "GameAnalytics");
    EXPECT_EQ(rows[i].name, e.name);
    Json event = Json::parse(rows[i].payload);
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["v"], 2);
    EXPECT_EQ(event["user_id"], installId);
    ASSERT_TRUE(event["client_ts"].is_number_integer());
    EXPECT_GE(event["client_ts"].get<int64_t>(), before);
    EXPECT_LE(event["client_ts"].get<int64_t>(), after);
    EXPECT_EQ(event["sdk_version"], "rest api v2");
    ASSERT_TRUE(event["os_version"].is_string());
    EXPECT_TRUE(isKernelVersion(event["os_version"].get<std::string>()))
        << event["os_version"];
    EXPECT_TRUE(event["manufacturer"].is_string() && !event["manufacturer"].get<std::string>().empty());
    EXPECT_TRUE(event["device"].is_string() && !event["device"].get<std::string>().empty());
    EXPECT_EQ(event["platform"], "linux");
    EXPECT_EQ(event["session_id"], sessionId);
    EXPECT_EQ(event["session_num"], 7);
    EXPECT_EQ(event["build"], "9.8.7");
    if (e.custom01)
      EXPECT_EQ(event.value("custom_01", ""), "ConfigVersion_0.1");
    else
      EXPECT_FALSE(event.contains("custom_01"));
    // The annotations, then the category and its fields, nothing else.
    Json tail = Json::object();
    bool inTail = false;
    for (const auto& [key, value] : event.items()) {
      inTail |= key == "category";
      if (inTail) tail[key] = value;
    }
    if (e.fields["category"] == "session_end") {
      // A session of no measurable length: whole seconds, as an integer.
      ASSERT_TRUE(tail["length"].is_number_integer()) << tail;
      EXPECT_GE(tail["length"].get<int64_t>(), 0);
      tail["length"] = 0;
    }
    EXPECT_EQ(tail, e.fields);
  }
}

// The same data folder keeps its install id from launch to launch; each launch is a session of its own.
TEST_F(MeasurementTest, TheInstallIdLastsWithTheOutboxAndEachLaunchIsANewSession) {
  std::string firstInstall, firstSession;
  {
    Measurement suite;
    Open(suite);
    firstInstall = suite.InstallId();
    firstSession = suite.SessionId();
    suite.Close(0);
  }
  {
    Measurement suite;
    Open(suite);
    EXPECT_EQ(suite.InstallId(), firstInstall);
    EXPECT_NE(suite.SessionId(), firstSession);
    suite.GameAnalytics().Initialize();
    suite.Close(0);
  }
  std::vector<OutboxRow> rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(Json::parse(rows.front().payload)["user_id"], firstInstall);
  EXPECT_NE(rows.front().session, firstSession);
}

// The Firebase ready callback is the suite's start-up: it runs on the main thread once Open has run, whether the
// outbox opened, could not open, or was not asked for.
TEST_F(MeasurementTest, FirebaseReportsReadyOnceTheSuiteHasOpenedEvenWithoutAnOutbox) {
  fs::create_directories(m_Dir / "a folder");
  struct Case {
    const char* what;
    fs::path file;
  };
  // The outbox itself falls back to memory (and says so) when its file cannot be used; either way the game runs on.
  const std::vector<Case> cases = {
      {"an outbox file", m_Dir / "analytics.sqlite3"},
      {"no outbox file", ""},
      {"an outbox whose file cannot be used", m_Dir / "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Measurement suite;
    int ready = 0;
    suite.Firebase().CheckAndFixDependencies([&] { ++ready; });
    suite.EarlyUpdate();
    EXPECT_EQ(ready, 0) << "ready before the suite opened";
    MeasurementSettings settings = m_Settings;
    settings.outboxFile = c.file;
    std::string error;
    const bool opened = suite.Open(settings, error);
    EXPECT_EQ(opened, error.empty()) << error;
    EXPECT_EQ(ready, 0) << "the callback runs at a frame, not inside Open";
    suite.EarlyUpdate();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(suite.Firebase().IsReady());
    // The calls still reach the record, so the game runs on.
    suite.GameAnalytics().Initialize();
    suite.AppMetrica().ReportEvent("level_start", {{"level", int64_t(1)}});
    suite.AppMetrica().SendEventsBuffer();
    ASSERT_EQ(suite.Calls().size(), 2u);
    EXPECT_EQ(suite.Calls().back().name, "level_start");
    suite.Close(0);
    EXPECT_FALSE(suite.IsOpen());
  }
}

}  // namespace
