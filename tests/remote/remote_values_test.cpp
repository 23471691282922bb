// The remote values without a network: reads over the store, the flush marker, the announcement on game time when the
// fetch is silent, and the reader of the service's answers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/tween/tween.h"
#include "remote/firebase_remote_config.h"
#include "remote_test_support.h"

namespace remote_test {
namespace {

using Base = TovrinSDKSlim::FirebaseRemoteConfigBase;
using Value = Base::ConfigValue;

// The order of the defaults map, which is not the order of the fields.
const std::vector<std::string> k_Keys = {"ConfigVersion",
                                         "MaxContinueAmount",
                                         "ABTestVersion",
                                         "IsAdsEnabled",
                                         "IsBannerEnabled",
                                         "IsInterstitialEnabled",
                                         "InterstitalSessionStartEnabled",
                                         "InterstitialLevelCompleteCounter",
                                         "InterstitialLevelFailedCounter",
                                         "InterstitialMinLevel",
                                         "IsRewardVideosEnabled",
                                         "RewardVideoCoolDown",
                                         "InterstitialCoolDown",
                                         "IsTestSuiteEnabled",
                                         "IsRateUsEnabled"};

// Every key with a value other than its default, stored as the game's own setters store it.
void storeEveryKeyOffItsDefault() {
  for (const std::string& key : k_Keys) {
    // Switches that are on by default get 0 and the others 1, so each stored value differs from
    // its default. The branch below recognises a switch by the prefix "Is";
    // InterstitalSessionStartEnabled is the one switch without it and has to be named.
    const bool onByDefault = key == "IsAdsEnabled" || key == "IsRewardVideosEnabled" || key == "IsRateUsEnabled";
    if (key == "ConfigVersion" || key == "ABTestVersion") {
      PlayerPrefs::SetString(key, "stored");
    } else if (key.rfind("Is", 0) == 0 || key == "InterstitalSessionStartEnabled") {
      PlayerPrefs::SetInt(key, onByDefault ? 0 : 1);
    } else {
      PlayerPrefs::SetInt(key, 9);
    }
  }
}

// Keeps the order and any duplicates, so comparing the result with k_Keys also catches a map that
// was filled twice or in another order.
std::vector<std::string> keysOf(const Base::ConfigValues& values) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  return keys;
}

TEST_F(RemoteTest, AValueReadsWhatIsStoredUnderItsKeyElseItsDefault) {
  struct Case {
    const char* key;
    std::function<void()> store;  // empty: nothing stored
    Value expected;
  };
  const Case cases[] = {
      {"IsBannerEnabled", {}, false},
      {"IsBannerEnabled", [] { PlayerPrefs::SetInt("IsBannerEnabled", 1); }, true},
      {"IsAdsEnabled", [] { PlayerPrefs::SetInt("IsAdsEnabled", 0); }, false},
      {"IsAdsEnabled", [] { PlayerPrefs::SetInt("IsAdsEnabled", 2); }, false},  // only 1 is true
      {"IsRateUsEnabled", {}, true},
      {"MaxContinueAmount", {}, 1},
      {"MaxContinueAmount", [] { PlayerPrefs::SetInt("MaxContinueAmount", 4); }, 4},
      {"MaxContinueAmount", [] { PlayerPrefs::SetString("MaxContinueAmount", "4"); }, 1},  // another type: default
      {"ConfigVersion", {}, std::string("0.1")},
      {"ConfigVersion", [] { PlayerPrefs::SetString("ConfigVersion", "0.3"); }, std::string("0.3")},
      {"ABTestVersion", {}, std::string("")},
  };
  engine::Runtime rt(engine::RuntimeOptions{m_Assets, 0, m_Store});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // All cases share one runtime and one store, so what the previous case stored has to go first.
    PlayerPrefs::DeleteAll();
    if (c.store) c.store();
    // A fresh object per case, filled without a manager: SetDefaults puts the current value of
    // each key into the map, the stored one if there is one of the right type.
    QB::Game::Data::FirebaseRemoteConfig values;
    values.SetDefaults();
    ASSERT_EQ(keysOf(values.ConfigDefaults), k_Keys);
    // The ASSERT above has established the full key list, so the search finds its key and entry
    // can be dereferenced.
    auto entry = std::find_if(values.ConfigDefaults.begin(), values.ConfigDefaults.end(),
                              [&](const auto& e) { return e.first == c.key; });
    EXPECT_EQ(entry->second, c.expected);
  }
}

TEST_F(RemoteTest, TheFlushMarkerDiscardsStoredValuesOncePerNewMarker) {
  {
    // A bare runtime without a manager: the values get stored while no flush marker is written
    // yet.
    engine::Runtime rt(engine::RuntimeOptions{m_Assets, 0, m_Store});
    storeEveryKeyOffItsDefault();
    PlayerPrefs::SetInt("CoinsAmount", 120);  // not a remote value
  }
  {
    Launch first(*this);  // nothing stored under "FlushDeviceConfig": the first run of a build with the marker
    EXPECT_EQ(PlayerPrefs::GetString("FlushDeviceConfig", "?"), "1");
    for (const std::string& key : k_Keys) EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(PlayerPrefs::GetInt("CoinsAmount", 0), 120);
    const Base::ConfigValues& defaults = first.Values().ConfigDefaults;
    ASSERT_EQ(keysOf(defaults), k_Keys) << "built once more after the flush, not appended to";
    // The indexes follow k_Keys: 0 is ConfigVersion, 1 MaxContinueAmount, 3 IsAdsEnabled and 4
    // IsBannerEnabled.
    EXPECT_EQ(defaults[0].second, Value(std::string("0.1")));
    EXPECT_EQ(defaults[3].second, Value(true));   // IsAdsEnabled
    EXPECT_EQ(defaults[4].second, Value(false));  // IsBannerEnabled
    EXPECT_EQ(defaults[1].second, Value(1));      // MaxContinueAmount
    const std::string listing = first.Values().DefaultValuesListing();
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "Firebase-RemoteConfig-DefaultValues (Vars: 15):\n");
    // The leading newline ties the match to the line right after the header. An empty string
    // prints as nothing after "= ", and a bool as True.
    EXPECT_NE(listing.find("\nConfigVersion = 0.1\nMaxContinueAmount = 1\nABTestVersion = \nIsAdsEnabled = True\n"),
              std::string::npos)
        << listing;
    // The header and 15 values, each ended by a newline, make 16.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 16);
    // Stored again after the flush, so that the next launch, which finds its marker "1" already in
    // place, has something to keep.
    storeEveryKeyOffItsDefault();
  }
  {
    Launch second(*this);
    for (const std::string& key : k_Keys) EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(second.Values().MaxContinueAmount.Value(), 9);
    EXPECT_FALSE(second.Values().IsRateUsEnabled.Value());
    EXPECT_EQ(second.Values().ConfigDefaults[1].second, Value(9)) << "the map holds current values";
  }
  {
    // The scene data raises the marker to "2". It differs from the stored "1", so the 9 kept by
    // the second launch is discarded and the default 1 returns.
    Launch raised(*this, {{"FirebaseRemoteConfig", {{"FlushDeviceConfig", "2"}}}});
    EXPECT_EQ(PlayerPrefs::GetString("FlushDeviceConfig", "?"), "2");
    EXPECT_EQ(raised.Values().MaxContinueAmount.Value(), 1);
    EXPECT_TRUE(raised.Values().IsRateUsEnabled.Value());
  }
}

TEST_F(RemoteTest, ASilentFetchIsAnnouncedOnceWithFalseAfterTheTimeoutOfGameTime) {
  struct Case {
    float timeout;
    float timeScale;
  };
  // Game time per frame is k_Frame times the scale, so the waits take 180, 120 and 15 frames.
  for (const Case& c : {Case{3, 1}, Case{1, 0.5f}, Case{0.5f, 2}}) {
    SCOPED_TRACE(std::to_string(c.timeout) + " s at scale " + std::to_string(c.timeScale));
    Launch launch(*this, {{"FirebaseRemoteConfigTimeout", c.timeout}});
    engine::Time::SetTimeScale(c.timeScale);
    // At least 5 s of game time even at scale 0.5, longer than the timeout of each case. A wait
    // that began at launch instead of at the ready event would show here.
    launch.Frames(600);
    EXPECT_TRUE(launch.announced.empty()) << "nothing before the services are ready";
    launch.Ready();
    // Rounded, because the float division can land just below the whole number and a plain cast
    // would then lose a frame.
    const int frames = int(std::lround(c.timeout / (k_Frame * c.timeScale)));
    launch.Frames(frames / 2);
    engine::tween::KillAll();  // what a game reset does to tweens; the wait is not one
    // Together with the first half this makes frames - 1, whichever way the halving rounds: for 15
    // frames, 7 and then 7 are 14.
    launch.Frames(frames - 1 - frames / 2);
    EXPECT_TRUE(launch.announced.empty()) << "still waiting one frame before the end";
    // One frame to reach the timeout and one to spare, since summed float steps may fall just
    // short of it.
    launch.Frames(2);
    ASSERT_EQ(launch.announced, std::vector<bool>{false});
    // The announcement can only fall on a frame, so it may be off by one scaled frame; the 1.01
    // leaves room for float error.
    EXPECT_NEAR(launch.announcedAt[0] - launch.readyAt, c.timeout, k_Frame * c.timeScale * 1.01);
    launch.Ready();  // a second ready report announces nothing more
    // Three more timeouts' worth of frames, in which a wait restarted by the second report would
    // have ended.
    launch.Frames(frames * 3);
    EXPECT_EQ(launch.announced, std::vector<bool>{false});
    EXPECT_EQ(launch.Requests(), 0) << "no address: no request";
  }
}

TEST_F(RemoteTest, TheWaitStopsWithTheClock) {
  Launch launch(*this);
  launch.Ready();
  engine::Time::SetTimeScale(0);
  // At scale 0 a frame adds no game time, so 600 frames leave the wait where it began.
  launch.Frames(600);
  EXPECT_TRUE(launch.announced.empty());
  engine::Time::SetTimeScale(1);
  // This launch sets no timeout, so the manager's own applies; 181 frames are just over 3 s. The
  // frames run at scale 0 must not have counted towards it.
  launch.Frames(181);
  EXPECT_EQ(launch.announced, std::vector<bool>{false});
}

TEST_F(RemoteTest, InterstitialsArePacedByTimeOnlyWhenACoolDownIsSet) {
  struct Case {
    std::optional<int> rewardVideoCoolDown, interstitialCoolDown;
    bool timeBased;
  };
  // An empty optional leaves the key unstored, so its default is read. Either cool-down is enough
  // on its own, but it must be above zero: -1 counts as not set.
  const Case cases[] = {{{}, {}, false}, {0, 0, false}, {5, {}, true}, {{}, 30, true}, {-1, 0, false}};
  // One launch serves all cases, because the cool-downs are read from the store at the time of the
  // call and not kept from the start.
  Launch launch(*this);
  for (const Case& c : cases) {
    PlayerPrefs::DeleteAll();
    if (c.rewardVideoCoolDown) PlayerPrefs::SetInt("RewardVideoCoolDown", *c.rewardVideoCoolDown);
    if (c.interstitialCoolDown) PlayerPrefs::SetInt("InterstitialCoolDown", *c.interstitialCoolDown);
    // In the failure text -99 stands for a key that was not stored.
    EXPECT_EQ(launch.Values().IsInterstitialTimeBased(), c.timeBased)
        << c.rewardVideoCoolDown.value_or(-99) << " " << c.interstitialCoolDown.value_or(-99);
  }
}

TEST(RemoteAnswer, KeepsValuesOfTheirKeysTypeAndNamesEveryKeySetAside) {
  struct Case {
    const char* text;
    bool ok;
    Base::ConfigValues values;
    std::vector<std::string> setAside;  // each named by one message; for ok false, a word of the one message
  };
  // Keys must match exactly, including case and the spelling "Interstital"; unknown ones are
  // dropped without a message. Types are not converted: 0 is no bool and "3" no number. 2147483648
  // is one above the largest int and is set aside, while -2147483648 still fits. A byte \xff is
  // not valid UTF-8, so that whole text fails as JSON.
  const Case cases[] = {
      {R"({})", true, {}, {}},
      {R"({"IsRateUsEnabled": false, "MaxContinueAmount": 3, "ConfigVersion": "0.2"})",
       true,
       {{"IsRateUsEnabled", false}, {"MaxContinueAmount", 3}, {"ConfigVersion", std::string("0.2")}},
       {}},
      {R"({"Unknown": 1, "israteusenabled": false, "InterstitialSessionStartEnabled": true})", true, {}, {}},
      {R"({"InterstitalSessionStartEnabled": true})", true, {{"InterstitalSessionStartEnabled", true}}, {}},
      {R"({"IsRateUsEnabled": 0, "IsAdsEnabled": "true", "IsBannerEnabled": null})",
       true,
       {},
       {"IsRateUsEnabled", "IsAdsEnabled", "IsBannerEnabled"}},
      {R"({"MaxContinueAmount": 2.5, "InterstitialMinLevel": "3", "RewardVideoCoolDown": true})",
       true,
       {},
       {"MaxContinueAmount", "InterstitialMinLevel", "RewardVideoCoolDown"}},
      {R"({"MaxContinueAmount": 2147483648, "InterstitialMinLevel": -2147483648})",
       true,
       {{"InterstitialMinLevel", std::numeric_limits<int>::min()}},
       {"MaxContinueAmount"}},
      {R"({"ConfigVersion": 0.2, "ABTestVersion": ["b"], "InterstitialCoolDown": {"v": 1}, "IsTestSuiteEnabled": true})",
       true,
       {{"IsTestSuiteEnabled", true}},
       {"ConfigVersion", "ABTestVersion", "InterstitialCoolDown"}},
      {R"(["IsRateUsEnabled", false])", false, {}, {"object"}},
      {R"("IsRateUsEnabled")", false, {}, {"object"}},
      {R"({"IsRateUsEnabled": false)", false, {}, {"JSON"}},
      {"", false, {}, {"JSON"}},
      {"IsRateUsEnabled=false", false, {}, {"JSON"}},
      {"{\"ConfigVersion\": \"\xff\"}", false, {}, {"JSON"}},
  };
  // No runtime is opened for this test: ReadAnswer is called on a const object and hands its
  // result back.
  const QB::Game::Data::FirebaseRemoteConfig keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Base::RemoteAnswer answer = keys.ReadAnswer(c.text);
    EXPECT_EQ(answer.ok, c.ok);
    // The cases list values and messages in the order their keys have in the text, and the
    // comparison depends on that order.
    EXPECT_EQ(answer.values, c.values);
    // A refused answer gives exactly one message, a readable one gives one per key set aside.
    // ASSERT, because the loop indexes messages.
    ASSERT_EQ(answer.messages.size(), c.ok ? c.setAside.size() : 1u);
    for (std::size_t i = 0; i < c.setAside.size(); ++i) {
      const std::string& message = answer.messages[c.ok ? i : 0];
      // A key must appear in quotes, so that a longer name containing it does not match; for a
      // refused text the bare word is enough.
      EXPECT_NE(message.find(c.ok ? "\"" + c.setAside[i] + "\"" : c.setAside[i]), std::string::npos) << message;
      // The fetch test counts newlines in stderr to count reports, which works only while a
      // message has none of its own.
      EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
    }
  }

  // The letters alone fill the limit, and the 21 characters around them push the text past it:
  // 65536 + 21 = 65557 bytes.
  std::string big = R"({"ABTestVersion": ")" + std::string(Base::k_MaxAnswerBytes, 'a') + R"("})";
  const Base::RemoteAnswer tooBig = keys.ReadAnswer(big);
  EXPECT_FALSE(tooBig.ok);
  // The text is valid JSON with a known key, yet nothing of it may be kept, not even a shortened
  // value.
  EXPECT_TRUE(tooBig.values.empty());
  ASSERT_EQ(tooBig.messages.size(), 1u);
  EXPECT_NE(tooBig.messages[0].find("65536 bytes"), std::string::npos) << tooBig.messages[0];
}

}  // namespace
}  // namespace remote_test
