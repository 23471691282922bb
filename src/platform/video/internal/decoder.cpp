#include "platform/video/internal/decoder.h"

#include <cstring>
#include <functional>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine::video::internal {

namespace {

std::string avError(int i_Code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(i_Code, text, sizeof text);
  return text;
}

// The player reports a bad file in one line of its own; FFmpeg's messages would add lines of their own.
void quietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// One open clip: the container, the video stream's decoder and the converter to RGBA. Audio streams are never
// decoded (clips play muted).
class Source {
 public:
  ~Source() {
    av_freep(&m_Rgba[0]);
    sws_freeContext(m_Sws);
    av_frame_free(&m_Frame);
    av_packet_free(&m_Packet);
    avcodec_free_context(&m_Codec);
    avformat_close_input(&m_Format);
  }

  // Empty on success, else the reason. Reading gives up as soon as *i_Stop is set, so that stopping a player
  // never waits for a slow open.
  std::string Open(const std::string& i_Path, const std::atomic<bool>* i_Stop) {
    quietLibrary();
    m_Format = avformat_alloc_context();
    if (!m_Format) return "out of memory";
    if (i_Stop) {
      m_Format->interrupt_callback.callback = [](void* stop) -> int {
        return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
      };
      m_Format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(i_Stop);
    }
    AVDictionary* options = nullptr;
    // Only the file protocol: a name that looks like an address must not make the library reach the network.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&m_Format, ("file:" + i_Path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return "cannot open (" + avError(rc) + ")";
    if ((rc = avformat_find_stream_info(m_Format, nullptr)) < 0) return "unreadable (" + avError(rc) + ")";
    const AVCodec* codec = nullptr;
    m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_Stream < 0 || !codec) return m_Stream == AVERROR_DECODER_NOT_FOUND ? "unsupported video codec" : "no video stream";
    AVStream* stream = m_Format->streams[m_Stream];
    for (unsigned i = 0; i < m_Format->nb_streams; ++i)
      if (int(i) != m_Stream) m_Format->streams[i]->discard = AVDISCARD_ALL;
    m_Codec = avcodec_alloc_context3(codec);
    if (!m_Codec || avcodec_parameters_to_context(m_Codec, stream->codecpar) < 0) return "unsupported video codec";
    m_Codec->thread_count = 1;  // the worker is the one thread a clip gets
    if ((rc = avcodec_open2(m_Codec, codec, nullptr)) < 0) return "unsupported video codec (" + avError(rc) + ")";
    if (m_Codec->width <= 0 || m_Codec->height <= 0 || m_Codec->width > 4096 || m_Codec->height > 4096)
      return "bad or unsupported picture size";
    m_Packet = av_packet_alloc();
    m_Frame = av_frame_alloc();
    m_TimeBase = av_q2d(stream->time_base);
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    m_Info.width = m_Codec->width;
    m_Info.height = m_Codec->height;
    m_Info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    m_Info.frameCount = stream->nb_frames > 0 ? stream->nb_frames : 0;
    if (stream->duration > 0) m_Info.length = double(stream->duration) * m_TimeBase;
    else if (m_Format->duration > 0) m_Info.length = double(m_Format->duration) / AV_TIME_BASE;
    m_Start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return {};
  }

  const ClipInfo& info() const { return m_Info; }

  // 1: a frame in o_Frame; 0: the end of the clip; -1: failure with o_Error. Packets that fail to decode are
  // skipped (a damaged middle shows the frames around it); the end of the file flushes the decoder.
  int Next(Frame& o_Frame, std::string& o_Error) {
    for (;;) {
      int rc = avcodec_receive_frame(m_Codec, m_Frame);
      if (rc == 0) return convert(o_Frame, o_Error) ? 1 : -1;
      if (rc == AVERROR_EOF) return 0;
      if (rc != AVERROR(EAGAIN)) {
        o_Error = "cannot decode (" + avError(rc) + ")";
        return -1;
      }
      if (m_Draining) return 0;
      rc = av_read_frame(m_Format, m_Packet);
      if (rc < 0) {
        m_Draining = true;
        avcodec_send_packet(m_Codec, nullptr);
        continue;
      }
      if (m_Packet->stream_index == m_Stream) avcodec_send_packet(m_Codec, m_Packet);
      av_packet_unref(m_Packet);
    }
  }

  // Back to the first frame for the next lap; false when the container cannot seek.
  bool Rewind() {
    if (av_seek_frame(m_Format, m_Stream, m_Start, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(m_Codec);
    m_Draining = false;
    m_Index = 0;
    return true;
  }

 private:
  bool convert(Frame& o_Frame, std::string& o_Error) {
    int w = m_Frame->width, h = m_Frame->height;
    if (w != m_Info.width || h != m_Info.height) {
      av_frame_unref(m_Frame);
      o_Error = "picture size changes inside the clip";
      return false;
    }
    m_Sws = sws_getCachedContext(m_Sws, w, h, AVPixelFormat(m_Frame->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
    if (!m_Sws) {
      av_frame_unref(m_Frame);
      o_Error = "unsupported pixel format";
      return false;
    }
    // swscale writes whole vector words, past a row's last pixel: it converts into a padded picture of its own,
    // copied out row by row.
    if (!m_Rgba[0] && av_image_alloc(m_Rgba, m_RgbaStride, w, h, AV_PIX_FMT_RGBA, 64) < 0) {
      av_frame_unref(m_Frame);
      o_Error = "out of memory";
      return false;
    }
    sws_scale(m_Sws, m_Frame->data, m_Frame->linesize, 0, h, m_Rgba, m_RgbaStride);
    auto rgba = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
      std::memcpy(rgba->data() + size_t(y) * w * 4, m_Rgba[0] + size_t(y) * m_RgbaStride[0], size_t(w) * 4);
    double frameLength = 1.0 / m_Info.frameRate;
    int64_t pts = m_Frame->best_effort_timestamp;
    o_Frame.rgba = std::move(rgba);
    o_Frame.index = m_Index++;
    // Containers without timestamps still play at the stream's rate.
    o_Frame.clipTime = pts != AV_NOPTS_VALUE ? double(pts - m_Start) * m_TimeBase : double(o_Frame.index) * frameLength;
    o_Frame.duration = m_Frame->pkt_duration > 0 ? double(m_Frame->pkt_duration) * m_TimeBase : frameLength;
    av_frame_unref(m_Frame);
    return true;
  }

  AVFormatContext* m_Format = nullptr;
  AVCodecContext* m_Codec = nullptr;
  AVPacket* m_Packet = nullptr;
  AVFrame* m_Frame = nullptr;
  SwsContext* m_Sws = nullptr;
  uint8_t* m_Rgba[4] = {};
  int m_RgbaStride[4] = {};
  int m_Stream = -1;
  double m_TimeBase = 0;
  int64_t m_Start = 0;
  int64_t m_Index = 0;
  bool m_Draining = false;
  ClipInfo m_Info;
};

}  // namespace

Decoder::Decoder(std::string i_Path, bool i_Loop) : m_Path(std::move(i_Path)), m_Loop(i_Loop) {
  m_Thread = std::thread([this] { run(); });
}

Decoder::~Decoder() {
  {
    std::lock_guard lock(m_Mutex);
    m_Stop = true;
  }
  m_Space.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
}

std::string Decoder::error() const {
  std::lock_guard lock(m_Mutex);
  return m_Error;
}

ClipInfo Decoder::info() const {
  std::lock_guard lock(m_Mutex);
  return m_Info;
}

bool Decoder::Peek(Frame& o_Frame) const {
  std::lock_guard lock(m_Mutex);
  if (m_Queue.empty()) return false;
  o_Frame = m_Queue.front();
  return true;
}

void Decoder::Pop() {
  {
    std::lock_guard lock(m_Mutex);
    if (!m_Queue.empty()) m_Queue.pop_front();
  }
  m_Space.notify_all();
}

bool Decoder::push(Frame i_Frame) {
  std::unique_lock lock(m_Mutex);
  m_Space.wait(lock, [&] { return m_Stop || m_Queue.size() < k_QueueFrames; });
  if (m_Stop) return false;
  m_Queue.push_back(std::move(i_Frame));
  ++m_Decoded;
  return true;
}

void Decoder::fail(std::string i_Why) {
  std::lock_guard lock(m_Mutex);
  m_Error = std::move(i_Why);
}

void Decoder::run() {
  Source source;
  if (std::string why = source.Open(m_Path, &m_Stop); !why.empty()) return fail(std::move(why));
  {
    std::lock_guard lock(m_Mutex);
    m_Info = source.info();
  }
  int lap = 0;
  int64_t lapFrames = 0;
  std::string why;
  while (!m_Stop) {
    Frame frame;
    int got = source.Next(frame, why);
    if (got < 0) return fail(std::move(why));
    if (got == 0) {
      if (lapFrames == 0) return fail(m_Decoded == 0 ? "no picture could be decoded" : "no picture on rewind");
      if (!m_Loop) break;
      if (!source.Rewind()) return fail("cannot seek back to the start to loop");
      ++lap;
      lapFrames = 0;
      continue;
    }
    frame.lap = lap;
    ++lapFrames;
    if (!push(std::move(frame))) return;
    m_Ready = true;
  }
  m_Ended = true;
}

int64_t Decoder::DecodeAll(const std::string& i_Path, std::string& o_Error) {
  Source source;
  if (o_Error = source.Open(i_Path, nullptr); !o_Error.empty()) return -1;
  int64_t frames = 0;
  Frame frame;
  for (int got; (got = source.Next(frame, o_Error)) != 0; ++frames)
    if (got < 0) return -1;
  return frames;
}

}  // namespace engine::video::internal
