#include "platform/services/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"

namespace engine::services {
namespace {

const std::string k_Refused;  // an expected address of "" means: opens nothing

struct Case {
  std::string url;
  std::string desktop;  // what opens on a desktop
};

// The addresses the game builds, their near misses, and what must never open.
const std::vector<Case> k_Cases = {
    // The consent screen's links and other plain web pages pass unchanged.
    {"https://example.com/terms", "https://example.com/terms"},
    {"https://example.com/privacy", "https://example.com/privacy"},
    {"http://example.com", "http://example.com"},
    {"https://sub.example-site.org:8443/a/b?x=1&y=%2F#top", "https://sub.example-site.org:8443/a/b?x=1&y=%2F#top"},
    {"HTTPS://Example.com/Path", "HTTPS://Example.com/Path"},
    // The store link: no store application on a desktop, so the store's web page for the same package.
    {"market://details?id=com.crowdsumo.game", "https://play.google.com/store/apps/details?id=com.crowdsumo.game"},
    {"Market://details?id=com.Example_2.sumo", "https://play.google.com/store/apps/details?id=com.Example_2.sumo"},
    // Store identifiers that would smuggle something into the store's address.
    {"market://details?id=com.x&hl=de", k_Refused},
    {"market://details?id=com.x#frag", k_Refused},
    {"market://details?id=com.x/../../evil", k_Refused},
    {"market://details?id=com.x%26y", k_Refused},
    {"market://details?id=com.x?id=y", k_Refused},
    {"market://details?id=com x", k_Refused},
    {"market://details?id=", k_Refused},
    {"market://details?id=com", k_Refused},
    {"market://details?id=com..x", k_Refused},
    {"market://details?id=1com.x", k_Refused},
    {"market://details?id=com.x.", k_Refused},
    {"market://search?q=sumo", k_Refused},
    {"market:details?id=com.x", k_Refused},
    // Other schemes.
    {"javascript:alert(1)", k_Refused},
    {"JavaScript://example.com/%0Aalert(1)", k_Refused},
    {"file:///etc/passwd", k_Refused},
    {"file://", k_Refused},
    {"file://localhost/etc/passwd", k_Refused},
    {"data:text/html,<script>alert(1)</script>", k_Refused},
    {"ftp://example.com/", k_Refused},
    {"intent://details?id=com.x#Intent;end", k_Refused},
    // Empty and malformed.
    {"", k_Refused},
    {"example.com/terms", k_Refused},
    {"://example.com", k_Refused},
    {"1http://example.com", k_Refused},
    {"https:", k_Refused},
    {"https://", k_Refused},
    {"https:///terms", k_Refused},
    {"http:/example.com", k_Refused},
    {"https://user:pass@example.com/", k_Refused},
    {"https://example.com@evil.com/", k_Refused},
    {"https://exa mple.com/", k_Refused},
    {"https://example.com/terms\n", k_Refused},
    {"https://example.com/\x01", k_Refused},
    {"https://ex\xc3\xa4mple.com/", k_Refused},
    {"https://example.com/a<b>", k_Refused},
    {"https://example.com/a\"b", k_Refused},
    {"https://example.com/a\\b", k_Refused},
    {"https://example.com/%zz", k_Refused},
    {"https://example.com/%2", k_Refused},
    {"https://example.com/#a#b", k_Refused},
    {"https://example..com/", k_Refused},
    {"https://-example.com/", k_Refused},
    {"https://example_site.com/", k_Refused},
    {"https://[::1]/", k_Refused},
    {"https://example.com:/", k_Refused},
    {"https://example.com:0/", k_Refused},
    {"https://example.com:65536/", k_Refused},
    {"https://example.com:8x/", k_Refused},
    {"https://example.com/" + std::string(UrlOpener::k_MaxLength, 'a'), k_Refused},
};

TEST(UrlOpenerRules, DesktopOpensOnlyWhatTheGameBuilds) {
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.url);
    const UrlResolution r = UrlOpener::Resolve(c.url, UrlHost::Desktop);
    EXPECT_EQ(r.address, c.desktop);
    EXPECT_EQ(r.allowed(), !c.desktop.empty());
  }
}

TEST(UrlOpenerRules, APhoneKeepsTheStoreAddressAndRefusesTheSame) {
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.url);
    const UrlResolution r = UrlOpener::Resolve(c.url, UrlHost::Phone);
    if (c.desktop.empty()) {
      EXPECT_FALSE(r.allowed());
    } else if (c.url.substr(0, 7) == "market:" || c.url.substr(0, 7) == "Market:") {
      EXPECT_EQ(r.address, "market://details?id=" + c.url.substr(c.url.find('=') + 1));
    } else {
      EXPECT_EQ(r.address, c.url);
    }
  }
}

TEST(UrlOpenerRules, ARefusalIsOneLineNamingTheAddress) {
  const struct {
    std::string url;
    std::string says;
  } cases[] = {
      {"javascript:alert(1)", "not opening \"javascript:alert(1)\": the javascript scheme is not opened"},
      {"file:///etc/passwd", "not opening \"file:///etc/passwd\": the file scheme opens only the game's data folder"},
      {"", "not opening \"\": empty address"},
      {"https://example.com/terms\n<b>", "not opening \"https://example.com/terms\\x0a<b>\": a space, control"},
      {"market://details?id=com.x&hl=de", "not opening \"market://details?id=com.x&hl=de\": the store identifier"},
      {"https://example.com@evil.com/", "user information"},
      {"https://example.com/a b", "a space, control or non-ASCII character"},
      {"https://example.com/" + std::string(5000, 'a'), "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 60));
    const std::string line = UrlOpener::Resolve(c.url, UrlHost::Desktop).refusal;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_LT(line.size(), 300u);
  }
}

class UrlOpenerTest : public ::testing::Test {
 protected:
  Runtime m_Runtime{RuntimeOptions{}};
};

TEST_F(UrlOpenerTest, OpenURLGoesThroughTheOpenerOnceInstalled) {
  Application::OpenURL("https://example.com/before");
  EXPECT_TRUE(UrlOpener::Current().Opened().empty()) << "no opener yet: recorded by the application only";
  EXPECT_EQ(Application::LastOpenedURL(), "https://example.com/before");

  UrlOpener::Install();
  Application::OpenURL("market://details?id=com.crowdsumo.game");
  Application::OpenURL("javascript:alert(1)");
  Application::OpenURL("https://example.com/privacy");
  Application::OpenURL("file:///tmp");
  EXPECT_EQ(Application::LastOpenedURL(), "file:///tmp") << "the application's record keeps every request";
  EXPECT_EQ(UrlOpener::Current().Opened(),
            (std::deque<std::string>{"https://play.google.com/store/apps/details?id=com.crowdsumo.game",
                                     "https://example.com/privacy"}));
}

TEST_F(UrlOpenerTest, TheRecordKeepsTheNewestAddresses) {
  UrlOpener& opener = UrlOpener::Current();
  const std::size_t n = UrlOpener::k_MaxRecorded + 5;
  for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(opener.Open("https://example.com/" + std::to_string(i)));
  ASSERT_EQ(opener.Opened().size(), UrlOpener::k_MaxRecorded);
  EXPECT_EQ(opener.Opened().front(), "https://example.com/5");
  EXPECT_EQ(opener.Opened().back(), "https://example.com/" + std::to_string(n - 1));
}

// The window's backend is the system's browser, which a test must not start; this one keeps what reaches it.
TEST_F(UrlOpenerTest, OnlyCheckedAddressesReachTheBackend) {
  std::vector<std::string> reached;
  bool backendWorks = true;
  Application::SetURLBackend([&](const std::string& url, std::string& error) {
    reached.push_back(url);
    if (!backendWorks) error = "no browser";
    return backendWorks;
  });
  UrlOpener::Install();
  Application::OpenURL("market://details?id=com.crowdsumo.game");
  Application::OpenURL("data:text/html,hi");
  Application::OpenURL("https://example.com/terms");
  EXPECT_EQ(reached, (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.crowdsumo.game",
                                               "https://example.com/terms"}));

  backendWorks = false;
  EXPECT_FALSE(UrlOpener::Current().Open("https://example.com/privacy"));
  EXPECT_FALSE(UrlOpener::Current().Open("file:///etc"));
  EXPECT_EQ(reached.size(), 3u);
  Application::SetURLBackend(nullptr);
}

// The developer tools open the data folder in the file manager; no other file, and nothing beside or inside it.
TEST(UrlOpenerRules, TheFileSchemeOpensTheDataFolderOnly) {
  const std::string folder = "/home/p/.local/share/crowd sumo";
  const struct {
    std::string url;
    std::string opens;
  } cases[] = {
      {"file://" + folder, "file:///home/p/.local/share/crowd%20sumo"},
      {"FILE://" + folder, "file:///home/p/.local/share/crowd%20sumo"},
      {"file://" + folder + "/", k_Refused},
      {"file://" + folder + "/../../.ssh", k_Refused},
      {"file://" + folder + "/prefs.sqlite3", k_Refused},
      {"file:///home/p/.local/share/crowd", k_Refused},
      {"file:///etc/passwd", k_Refused},
      {"file://", k_Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlOpener::Resolve(c.url, UrlHost::Desktop, folder).address, c.opens);
  }
  EXPECT_FALSE(UrlOpener::Resolve("file://", UrlHost::Desktop, "").allowed()) << "no data folder: nothing opens";
  EXPECT_FALSE(UrlOpener::Resolve("file://relative", UrlHost::Desktop, "relative").allowed());
}

}  // namespace
}  // namespace engine::services
