#pragma once
// A real HTTP server on 127.0.0.1 for the services' tests, on a port the system picks, and a gate that holds a
// handler until the test lets it go (a stalled server that still ends cleanly).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace engine::services::testing_support {

class Loopback {
 public:
  Loopback() = default;
  ~Loopback() { Stop(); }

  httplib::Server& server() { return m_Server; }
  // Binds at once (connections queue from here on), then serves on a thread.
  void Start() {
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(m_Port, 0);
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    // A stop before the server runs would be ignored and leave it accepting forever.
    while (!m_Server.is_running()) std::this_thread::yield();
  }
  void Stop() {
    if (!m_Thread.joinable()) return;
    m_Server.stop();
    m_Thread.join();
  }
  int port() const { return m_Port; }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

 private:
  httplib::Server m_Server;
  std::thread m_Thread;
  int m_Port = 0;
};

// Blocks handlers until Open; a test opens it before its server stops.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(m_Mutex);
    ++m_Waiting;
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return m_Open; });
  }
  // Until a handler sits in Wait: the stall really happened.
  void WaitForVisitor() {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Waiting > 0; });
  }
  void Open() {
    std::lock_guard lock(m_Mutex);
    m_Open = true;
    m_Changed.notify_all();
  }
  int Visitors() {
    std::lock_guard lock(m_Mutex);
    return m_Waiting;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_Open = false;
  int m_Waiting = 0;
};

// A port bound but never listening: a connection there is refused, and no other test can take the port meanwhile.
class RefusingPort {
 public:
  RefusingPort() {
    m_Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(m_Socket); }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

 private:
  int m_Socket = -1;
  int m_Port = 0;
};

class TempDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    m_Dir = std::filesystem::temp_directory_path() / ("crowdsumo-services-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(std::uniform_int_distribution<unsigned>()(seed)));
    std::filesystem::create_directories(m_Dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
  }
  const std::filesystem::path& dir() const { return m_Dir; }

 private:
  std::filesystem::path m_Dir;
};

}  // namespace engine::services::testing_support
