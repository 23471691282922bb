// The measurement services on real parts: what one Append costs the calling (main) thread, how many events per
// second the writer commits to a real file, and the upload of 10,000 waiting events to a collector on loopback that
// answers 200 (the GameAnalytics form: gzip and HMAC included).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/services/outbox.h"
#include "platform/services/uploader.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::services;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "bench-services-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    m_Dir = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
  }
  fs::path File() const { return m_Dir / "analytics.sqlite3"; }

 private:
  fs::path m_Dir;
};

OutboxEvent Event(int i) {
  std::string payload = R"({"category":"design","event_id":"Level:Complete:)" + std::to_string(i % 100) +
                        R"(","v":2,"user_id":"0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d","client_ts":1766726203,)"
                        R"("sdk_version":"rest api v2","os_version":"linux 6.1","platform":"linux","session_num":3})";
  return {"GameAnalytics", "Level:Complete", R"([["level","05"]])", std::move(payload)};
}

std::unique_ptr<Outbox> Open(const fs::path& file, OutboxLimits limits = {}) {
  std::string error;
  auto box = Outbox::Open(file, limits, error);
  if (!box) std::abort();
  return box;
}

// One iteration is one Append on the calling thread; the writer commits behind it.
void BM_Append(benchmark::State& state) {
  TempFolder folder;
  auto box = Open(folder.File(), {1000000, 1u << 30});
  const OutboxEvent event = Event(1);
  for (auto _ : state) box->Append(event);
  box->Flush();
}
BENCHMARK(BM_Append);

// One iteration appends 10,000 events and waits until they are committed.
void BM_CommitThroughput(benchmark::State& state) {
  TempFolder folder;
  auto box = Open(folder.File(), {1000000, 1u << 30});
  const OutboxEvent event = Event(1);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) box->Append(event);
    box->Flush();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CommitThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration uploads 10,000 committed events and waits until the outbox has none left.
void BM_Upload10k(benchmark::State& state) {
  httplib::Server server;
  server.Post(R"(/v2/\w+/init)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"enabled":true,"server_ts":)" + std::to_string(std::time(nullptr)) + "}", "application/json");
  });
  server.Post(R"(/v2/\w+/events)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  const UploaderEndpoint endpoint{"GameAnalytics", "http://127.0.0.1:" + std::to_string(port),
                                  UploaderEndpoint::Form::GameAnalytics, "5c6bcb5402204249437fb5a7a80a4959",
                                  "16813a12f718bc5c620f56944e1abc3ea13ccbac"};
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder folder;
    auto box = Open(folder.File());
    for (int i = 0; i < 10000; ++i) box->Append(Event(i));
    box->Flush();
    state.ResumeTiming();
    Uploader uploader(*box, {endpoint});
    uploader.Start();
    while (box->NextDueMs("GameAnalytics") >= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    uploader.Stop(0);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  server.stop();
  serving.join();
}
BENCHMARK(BM_Upload10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
