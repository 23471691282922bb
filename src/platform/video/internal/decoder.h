#pragma once
// The worker behind a VideoPlayer: opens a file, decodes its video stream on its own thread and hands RGBA frames
// to the main thread through a queue of a few frames. The worker waits while the queue is full, so memory stays flat
// however long a clip loops; the main thread never waits for the worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::video::internal {

struct Frame {
  std::shared_ptr<const std::vector<uint8_t>> rgba;  // width × height × 4, rows from the top
  int64_t index = 0;    // within the clip, from 0
  double clipTime = 0;  // seconds from the clip's start
  double duration = 0;
  int lap = 0;          // how many times the clip had looped before this frame
};

struct ClipInfo {
  int width = 0, height = 0;
  double frameRate = 0;
  int64_t frameCount = 0;  // 0 when the container does not say
  double length = 0;       // seconds, 0 when unknown
};

class Decoder {
 public:
  static constexpr size_t k_QueueFrames = 3;

  // Starts the worker on the file at once; results arrive through the calls below.
  Decoder(std::string i_Path, bool i_Loop);
  ~Decoder();  // stops and joins the worker
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void SetLoop(bool i_Loop) { m_Loop = i_Loop; }

  // Not empty once opening or decoding failed: the reason, without the file's name.
  std::string error() const;
  // Filled once the first frame is decoded.
  bool ready() const { return m_Ready; }
  ClipInfo info() const;
  // The worker reached the end of the clip (not looping) and every frame it made has been taken or is queued.
  bool ended() const { return m_Ended; }

  // The queued frame at the front, without taking it; false when the queue is empty.
  bool Peek(Frame& o_Frame) const;
  void Pop();
  // Frames decoded so far, every lap counted.
  int64_t decodedFrames() const { return m_Decoded; }

  // Decodes a whole clip on the calling thread with no queue, for measurements: frames decoded, or -1 with o_Error.
  static int64_t DecodeAll(const std::string& i_Path, std::string& o_Error);

 private:
  void run();
  bool push(Frame i_Frame);  // false when stopping
  void fail(std::string i_Why);

  const std::string m_Path;
  std::atomic<bool> m_Loop;
  std::atomic<bool> m_Stop{false};
  std::atomic<bool> m_Ready{false};
  std::atomic<bool> m_Ended{false};
  std::atomic<int64_t> m_Decoded{0};
  mutable std::mutex m_Mutex;
  std::condition_variable m_Space;
  std::deque<Frame> m_Queue;
  std::string m_Error;
  ClipInfo m_Info;
  std::thread m_Thread;
};

}  // namespace engine::video::internal
