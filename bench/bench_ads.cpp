// The ad kit's VAST handling: one answer read in memory (inline, and the Wrapper that starts a chain), and a load
// resolved against an ad server on loopback, an inline ad and a chain of three Wrapper ads to it (one exchange per
// hop, so the chain costs about four inline loads). The media download is not part of it.
//   build/release/bench/bench_ads
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/services/http.h"
#include "platform/services/internal/vast.h"

namespace {

using namespace engine::services;

// An answer the size of a real one: several tracking events, three renditions, CDATA throughout.
std::string InlineAnswer(const std::string& base) {
  std::string tracking;
  // CDATA keeps the bare & of the query legal XML. In the closing run of brackets, the first ]
  // ends the [CACHEBUSTING] macro and the other two, with the >, end the CDATA section, so all
  // three are needed.
  for (const char* event :
       {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "skip", "close", "closeLinear"}) {
    tracking += std::string("<Tracking event=\"") + event + "\"><![CDATA[" + base + "/t/" + event +
                "?ad=1234&cb=[CACHEBUSTING]]]></Tracking>\n";
  }
  std::string media;
  for (const char* size : {"360x640", "720x1280", "1080x1920"}) {
    media += std::string("<MediaFile delivery=\"progressive\" type=\"video/mp4\" bitrate=\"800\">") + "<![CDATA[" +
             base + "/media/" + size + ".mp4]]></MediaFile>\n";
  }
  // The base is pasted in as given, so it must carry scheme, host and port but no trailing slash:
  // every path added to it begins with one.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VAST version=\"4.2\"><Ad id=\"1234\"><InLine>"
         "<AdSystem version=\"1\">bench</AdSystem><AdTitle>bench</AdTitle>"
         "<Impression id=\"a\"><![CDATA[" + base + "/t/imp?ad=1234]]></Impression>"
         "<Creatives><Creative id=\"c1\" sequence=\"1\"><Linear skipoffset=\"00:00:05\"><Duration>00:00:15.000</Duration>"
         "<TrackingEvents>\n" + tracking + "</TrackingEvents>"
         "<VideoClicks><ClickThrough><![CDATA[https://example.com/store]]></ClickThrough>"
         "<ClickTracking><![CDATA[" + base + "/t/click]]></ClickTracking></VideoClicks>"
         "<MediaFiles>\n" + media + "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

std::string WrapperAnswer(const std::string& base, const std::string& next) {
  return "<VAST version=\"4.2\"><Ad><Wrapper><AdSystem>bench</AdSystem>"
         "<Impression><![CDATA[" + base + "/t/wrapper-imp]]></Impression>"
         "<VASTAdTagURI><![CDATA[" + base + next + "]]></VASTAdTagURI>"
         "<Creatives><Creative><Linear><TrackingEvents>"
         "<Tracking event=\"start\"><![CDATA[" + base + "/t/wrapper-start]]></Tracking>"
         "</TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>";
}

void BM_ReadInline(benchmark::State& state) {
  // The address is only text here: ReadVast is handed the string and the benchmark starts no
  // server.
  const std::string xml = InlineAnswer("http://127.0.0.1:1");
  for (auto _ : state) {
    internal::VastRead read = internal::ReadVast(xml);
    // A failed read would return early and look like a fast one, so it ends the run instead of
    // being timed.
    if (read.error) std::abort();
    benchmark::DoNotOptimize(read);
  }
  // Gives a bytes-per-second figure beside the time, so results stay comparable if the answer's
  // size changes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_ReadInline);

void BM_ReadWrapper(benchmark::State& state) {
  const std::string xml = WrapperAnswer("http://127.0.0.1:1", "/vast/next");
  for (auto _ : state) {
    internal::VastRead read = internal::ReadVast(xml);
    if (read.error) std::abort();
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadWrapper);

// The loopback ad server, ready for requests once its constructor returns. Binding comes first
// because the port it yields is written into the answers; the handlers follow, and only then does
// the thread begin to listen.
class Server {
 public:
  Server() {
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    if (m_Port <= 0) std::abort();
    const std::string base = "http://127.0.0.1:" + std::to_string(m_Port);
    const std::string inlineXml = InlineAnswer(base);
    // The handler holds its own copy of the XML: it runs on the server's side long after this
    // constructor's locals are gone.
    m_Server.Get("/vast/inline", [inlineXml](const httplib::Request&, httplib::Response& res) {
      res.set_content(inlineXml, "application/xml");
    });
    for (int i = 1; i <= 3; ++i) {
      // w1 leads to w2, w2 to w3, and w3 to the inline ad. For i = 1 the next path is "/vast/w2";
      // for i = 3 it is "/vast/inline", which ends the chain.
      const std::string xml = WrapperAnswer(base, i == 3 ? "/vast/inline" : "/vast/w" + std::to_string(i + 1));
      m_Server.Get("/vast/w" + std::to_string(i), [xml](const httplib::Request&, httplib::Response& res) {
        res.set_content(xml, "application/xml");
      });
    }
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own. The
    // constructor then waits for it to run, so that the first request meets a live server.
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    while (!m_Server.is_running()) std::this_thread::yield();
  }
  ~Server() {
    // Stopping comes before joining, since the thread returns only when listening ends. The join
    // in turn must finish before the members are destroyed, because the thread uses m_Server.
    m_Server.stop();
    m_Thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

 private:
  httplib::Server m_Server;
  std::thread m_Thread;
  int m_Port = 0;
};

// As the kit's load worker does it: one bounded HttpSend per hop.
void Resolve(benchmark::State& state, const char* path, int hops) {
  // The server and the tag are set up outside the timed loop, so only the exchanges and the
  // reading are measured.
  Server server;
  const std::string tag = server.url(path) + "?ad_unit=bench&placement=&consent=1&format=rewarded";
  const internal::VastFetch fetch = [](const std::string& url) {
    HttpRequest request;
    request.url = url;
    // These bounds hold for each hop, not for the chain: 8 seconds and 256u << 10 = 262144 bytes
    // per answer.
    request.timeoutSeconds = 8;
    request.maxResponseBytes = 256u << 10;
    return HttpSend(request);
  };
  for (auto _ : state) {
    internal::VastResolved ad = internal::ResolveVast(tag, AdFormat::Rewarded, fetch);
    // hops counts the wrappers followed, not the requests: 0 for the inline ad, 3 for w1, which
    // takes four requests. Checking it keeps a chain cut short from passing as a full one.
    if (ad.error || ad.hops != hops) std::abort();
    benchmark::DoNotOptimize(ad);
  }
}
void BM_ResolveInline(benchmark::State& state) {
  Resolve(state, "/vast/inline", 0);
}
void BM_ResolveThreeWrappers(benchmark::State& state) {
  Resolve(state, "/vast/w1", 3);
}
// Real time, because the calling thread mostly waits on sockets while another thread answers; its
// CPU time alone would leave that out.
BENCHMARK(BM_ResolveInline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ResolveThreeWrappers)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
