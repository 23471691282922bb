#include "platform/services/http.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>

#include "loopback.h"

namespace engine::services {
namespace {

using testing_support::Gate;
using testing_support::Loopback;
using testing_support::RefusingPort;
using testing_support::TempDirTest;

// Routes are registered before the server thread starts, so a handler table is never changed while
// requests are served. Tests append a path to m_Server.url, because the port is known only after
// Start.
class HttpTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    auto& s = m_Server.server();
    s.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
      res.set_header("X-Answer-Kind", "plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such thing", "text/plain");
    });
    s.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // No Content-Length: only counting what arrives can stop it.
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
        // The provider is called again with the count of bytes already sent, until done() ends the
        // body. For 1001 it writes ten pieces of 100 and one of 1, so a 1000-byte cap is crossed
        // only by the last byte.
        if (offset >= total) {
          sink.done();
          return true;
        }
        std::string piece(std::min<size_t>(100, total - offset), 'y');
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Token") + "|" + req.body,
                      "text/plain");
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      m_Gate.Wait();
      res.set_content("late", "text/plain");
    });
    m_Server.Start();
  }
  void TearDown() override {
    // Open comes first: Stop joins the serving thread, which waits for running handlers, and one
    // still held in /stall would block that join forever.
    m_Gate.Open();
    m_Server.Stop();
    TempDirTest::TearDown();
  }

  Loopback m_Server;
  Gate m_Gate;
};

// The 1000-byte default is the cap the size tables and their "answer over 1000 bytes" texts count
// on; change them together.
HttpResponse Get(const std::string& url, size_t maxBytes = 1000, double timeout = 10) {
  HttpRequest request;
  request.url = url;
  request.maxResponseBytes = maxBytes;
  request.timeoutSeconds = timeout;
  return HttpSend(request);
}

TEST_F(HttpTest, AnswersComeBackWithStatusBodyAndHeaders) {
  // Sizes 1000 and 1001 sit on either side of the cap, once with a declared length and once
  // chunked. An answer over the cap loses its status and its partial body, while a 404 is a real
  // answer: it keeps its body and has no error.
  struct Case {
    std::string path;
    int status;
    std::string body, error;
  } cases[] = {
      {"/ok", 200, "hello", ""},
      {"/missing", 404, "no such thing", ""},
      {"/nowhere", 404, "", ""},
      {"/size/1000", 200, std::string(1000, 'x'), ""},  // exactly at the cap
      {"/size/1001", 0, "", "answer over 1000 bytes"},
      {"/size/5000000", 0, "", "answer over 1000 bytes"},
      {"/chunked/1000", 200, std::string(1000, 'y'), ""},
      {"/chunked/1001", 0, "", "answer over 1000 bytes"},
      {"/chunked/5000000", 0, "", "answer over 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResponse r = Get(m_Server.url(c.path));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.body, c.body);
    // Ok() is narrower than "no error": the 404 rows have an empty error and still must not be Ok.
    EXPECT_EQ(r.Ok(), c.status == 200);
  }
  HttpResponse r = Get(m_Server.url("/ok"));
  // Header names match in any letter case, and an absent header reads as an empty string.
  EXPECT_EQ(r.Header("x-answer-kind"), "plain");
  EXPECT_EQ(r.Header("X-ANSWER-KIND"), "plain");
  EXPECT_EQ(r.Header("X-Absent"), "");
}

TEST_F(HttpTest, PostSendsBodyTypeAndHeaders) {
  HttpRequest request;
  request.method = "POST";
  request.url = m_Server.url("/echo");
  request.body = R"({"a":1})";
  request.headers = {{"X-Token", "abc"}};
  HttpResponse r = HttpSend(request);
  EXPECT_EQ(r.status, 200) << r.error;
  // The request sets no Content-Type, so the first part shows the type HttpSend supplies for a
  // body by itself.
  EXPECT_EQ(r.body, R"(application/json|abc|{"a":1})");
}

TEST_F(HttpTest, StalledServerEndsInTimeout) {
  // The handler stays blocked until TearDown, so nothing but the 0.3 s limit can end this call.
  HttpResponse r = Get(m_Server.url("/stall"), 1000, 0.3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "timed out");
  m_Gate.WaitForVisitor();  // the request did reach the server: the wait was the server's
}

TEST_F(HttpTest, CancellingEndsAnExchangeInFlight) {
  std::atomic<bool> cancel{false};
  HttpRequest request;
  request.url = m_Server.url("/stall");
  // Far longer than the test should run, so that a timeout cannot pass for the cancellation.
  request.timeoutSeconds = 600;
  request.cancel = &cancel;
  // Waiting for the handler puts the cancellation in the middle of the exchange; setting the flag
  // at once could stop the request before it was sent.
  std::thread canceller([&] {
    m_Gate.WaitForVisitor();
    cancel = true;
  });
  HttpResponse r = HttpSend(request);
  // The thread uses cancel by reference, so it has to end before that local goes away.
  canceller.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "cancelled");
}

TEST_F(HttpTest, NoAnswerSaysWhy) {
  RefusingPort refusing;
  HttpResponse r = Get(refusing.url("/ok"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "connection refused");

  struct Case {
    std::string url, errorStart;
  } cases[] = {
      {"ftp://127.0.0.1/x", "bad address: unsupported scheme \"ftp\""},
      {"http:///x", "bad address: no host"},
      {"127.0.0.1/x", "bad address: no scheme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    HttpResponse bad = Get(c.url);
    EXPECT_EQ(bad.status, 0);
    // Only the start of the message is fixed. An error shorter than errorStart still fails, since
    // substr then returns the whole shorter text.
    EXPECT_EQ(bad.error.substr(0, c.errorStart.size()), c.errorStart) << bad.error;
  }
}

TEST_F(HttpTest, FileAddressesReadLocalFiles) {
  const auto file = dir() / "values 1.json";  // the space is taken literally
  std::ofstream(file) << R"({"k":1})";
  std::ofstream(dir() / "big.json") << std::string(1001, 'z');

  // A file that can be read answers as 200, like a web server would. The host part may be empty or
  // localhost, and the same size cap holds: big.json is one byte over it. A folder counts as
  // unreadable.
  struct Case {
    std::string url;
    int status;
    std::string body, errorStart;
  } cases[] = {
      {"file://" + file.string(), 200, R"({"k":1})", ""},
      {"file://localhost" + file.string(), 200, R"({"k":1})", ""},
      {"file://" + (dir() / "big.json").string(), 0, "", "answer over 1000 bytes"},
      {"file://" + (dir() / "absent.json").string(), 0, "", "cannot read " + (dir() / "absent.json").string()},
      {"file://" + dir().string(), 0, "", "cannot read"},
      {"file://otherhost" + file.string(), 0, "", "bad address: a file:// address names no host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    HttpResponse r = Get(c.url);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error.substr(0, c.errorStart.size()), c.errorStart) << r.error;
    // An empty errorStart matches any text in the check above, so the good rows need this one to
    // prove there was no error.
    if (c.errorStart.empty()) {
      EXPECT_EQ(r.error, "");
    }
  }
  // The file exists and is readable, so the method alone causes the refusal.
  HttpRequest post;
  post.method = "POST";
  post.url = "file://" + file.string();
  EXPECT_EQ(HttpSend(post).error, "a file:// address takes GET only");
}

TEST(CheckAddress, TakesOnlyAddressesHttpSendCanUse) {
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"http://example.test", true},
      {"https://example.test:8443/v1/values?x=1", true},
      {"HTTPS://Example.test/", true},
      {"http://[::1]:8080/x", true},
      {"file:///tmp/values.json", true},
      {"file://localhost/tmp/values.json", true},
      {"", false},
      {"example.test/values", false},
      {"ftp://example.test/", false},
      {"http://", false},
      {"http://:80/", false},
      {"http://host:0/", false},
      {"http://host:70000/", false},
      {"http://host:8a/", false},
      {"http://user@host/", false},
      {"http://ho st/", false},
      {"file://", false},
      {"file://server/share/x", false},
      {"file://relative.json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why = CheckAddress(c.url);
    EXPECT_EQ(why.empty(), c.ok) << why;
  }
}

}  // namespace
}  // namespace engine::services

namespace engine::services {
namespace {

// A certificate no authority signed, made for the test: a server showing it must be refused.
void WriteSelfSigned(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  ASSERT_TRUE(key);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago to an hour ahead, so the dates give no reason to refuse it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  // This points into the certificate: entries added through it change the subject directly, and it
  // must not be freed on its own.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject is what makes it self-signed. The name is copied, so the subject has
  // to be complete by now.
  X509_set_issuer_name(cert, name);
  // The signature covers the fields set above; a change after this line would invalidate it.
  X509_sign(cert, key, EVP_sha256());
  FILE* out = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(out, cert);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

class HttpsTest : public TempDirTest {};

TEST_F(HttpsTest, AnUntrustedCertificateIsRefused) {
  WriteSelfSigned(dir() / "cert.pem", dir() / "key.pem");
  httplib::SSLServer server((dir() / "cert.pem").c_str(), (dir() / "key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  // Written on a server thread and read only after the join below, so a plain bool is enough.
  bool reached = false;
  server.Get("/values", [&](const httplib::Request&, httplib::Response& res) {
    reached = true;
    res.set_content("{}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(port) + "/values";
  request.timeoutSeconds = 10;
  HttpResponse r = HttpSend(request);
  server.stop();
  serving.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "server certificate not trusted");
  // The refusal has to come during the handshake, before the request itself is sent.
  EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace engine::services
