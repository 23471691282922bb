/*
 * Encodes RGBA pictures into an MP4 clip through FFmpeg. Open builds the encoder and muxer and
 * writes the file header; each AddFrame then scales and converts one picture, hands it to the
 * encoder and lets drain move the finished packets into the file; Finish flushes what the encoder
 * still holds and completes the file. All output goes to a temporary file that is renamed to the
 * target as the last step of Finish, so a clip that is abandoned or fails never appears under the
 * target name. Errors come back as text in the error parameter.
 */
#include "platform/video/video_encoder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

namespace {

std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace

// Owns each FFmpeg object of one clip. Open fills it step by step and can return at any point, so
// the destructor has to cope with members that are still null.
struct VideoEncoder::State {
  std::string target, temp;
  EncoderOptions options;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  bool headerWritten = false, finished = false;

  ~State() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      // avio_closep nulls the pointer, so after Finish has closed the file this is skipped instead
      // of closing it twice.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (!finished && !temp.empty()) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
    }
  }
};

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : m_State(std::move(state)) {}
VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const std::string& path, const EncoderOptions& o,
                                                 std::string& error) {
  // The even sizes come from YUV 4:2:0, which stores colour at half size each way: 1280x720
  // carries 640x360 colour samples, while a height of 721 would leave half a row.
  if (o.width < 16 || o.height < 16 || o.width % 2 || o.height % 2 || o.width > 4096 || o.height > 4096) {
    error = "a clip is 16 to 4096 pixels each way, in even numbers, not " + std::to_string(o.width) + "x" +
            std::to_string(o.height);
    return nullptr;
  }
  if (o.framesPerSecond < 1 || o.framesPerSecond > 120 || o.bitRate < 10'000) {
    error = "a clip needs 1 to 120 frames a second and at least 10 kbit/s";
    return nullptr;
  }
  // x264 reports its settings and statistics at the info level: a page of text for each clip.
  if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  auto s = std::make_unique<State>();
  s->options = o;
  s->target = path;
  // Same folder as the target, so the rename stays on one file system; the pid keeps two runs apart.
  s->temp = path + ".part" + std::to_string(::getpid());

  // MPEG-4 Part 2 is used both when the caller rules H.264 out and when the library has no H.264
  // encoder.
  const AVCodec* codec = o.allowH264 ? avcodec_find_encoder(AV_CODEC_ID_H264) : nullptr;
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) {
    error = "this libavcodec encodes neither H.264 nor MPEG-4 Part 2";
    return nullptr;
  }
  int rc = avformat_alloc_output_context2(&s->format, nullptr, "mp4", s->temp.c_str());
  if (rc < 0 || !s->format) {
    error = "cannot start an MP4 file: " + avError(rc);
    return nullptr;
  }
  s->stream = avformat_new_stream(s->format, nullptr);
  s->codec = avcodec_alloc_context3(codec);
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->stream || !s->codec || !s->frame || !s->packet) {
    error = "out of memory starting " + path;
    return nullptr;
  }
  AVCodecContext* c = s->codec;
  c->width = o.width;
  c->height = o.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame, so a frame's number serves as its timestamp: at 30 frames a second,
  // frame 45 is shown at 1.5 s.
  c->time_base = AVRational{1, o.framesPerSecond};
  c->framerate = AVRational{o.framesPerSecond, 1};
  c->bit_rate = o.bitRate;
  c->gop_size = o.framesPerSecond * 2;  // a key frame every two seconds, so a looping player seeks cheaply
  c->max_b_frames = 2;
  // MP4 keeps the codec's setup data in the file header, not in the stream. The flag has to be set
  // before avcodec_open2, which produces that data.
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (codec->id == AV_CODEC_ID_H264) {
    av_opt_set(c->priv_data, "preset", "medium", 0);
    // Phones' hardware decoders take main profile at this size.
    av_opt_set(c->priv_data, "profile", "main", 0);
  }
  if ((rc = avcodec_open2(c, codec, nullptr)) < 0) {
    error = std::string("cannot open the ") + codec->name + " encoder: " + avError(rc);
    return nullptr;
  }
  // Must follow avcodec_open2, because the setup data copied here exists only once the encoder is
  // open.
  if ((rc = avcodec_parameters_from_context(s->stream->codecpar, c)) < 0) {
    error = "cannot describe the clip's stream: " + avError(rc);
    return nullptr;
  }
  // Only a request: avformat_write_header may choose a finer time base, which is why drain
  // rescales each packet.
  s->stream->time_base = c->time_base;
  s->stream->avg_frame_rate = c->framerate;
  if ((rc = avio_open(&s->format->pb, s->temp.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "cannot write " + s->temp + ": " + avError(rc);
    s->temp.clear();  // not ours to remove
    return nullptr;
  }
  if ((rc = avformat_write_header(s->format, nullptr)) < 0) {
    error = "cannot write the header of " + path + ": " + avError(rc);
    return nullptr;
  }
  s->headerWritten = true;
  s->frame->format = c->pix_fmt;
  s->frame->width = c->width;
  s->frame->height = c->height;
  if ((rc = av_frame_get_buffer(s->frame, 0)) < 0) {
    error = "out of memory for a frame of " + path;
    return nullptr;
  }
  return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(s)));
}

const char* VideoEncoder::codecName() const {
  return avcodec_get_name(m_State->codec->codec_id);
}

bool VideoEncoder::AddFrame(const uint8_t* rgba, int width, int height, int stride, std::string& error) {
  State& s = *m_State;
  if (s.finished) {
    error = "the clip " + s.target + " is already finished";
    return false;
  }
  if (!rgba || width < 1 || height < 1 || stride < width * 4) {
    error = "a frame needs RGBA pixels and a stride of at least 4 bytes a pixel";
    return false;
  }
  // The converter is reused while the input size stays the same and rebuilt when it changes. A
  // picture of another shape is stretched to the clip's size, without borders.
  s.scale = sws_getCachedContext(s.scale, width, height, AV_PIX_FMT_RGBA, s.codec->width, s.codec->height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scale) {
    error = "cannot convert " + std::to_string(width) + "x" + std::to_string(height) + " RGBA frames";
    return false;
  }
  // The encoder may still hold the last frame's buffers for reference.
  int rc = av_frame_make_writable(s.frame);
  if (rc < 0) {
    error = "out of memory for a frame: " + avError(rc);
    return false;
  }
  const uint8_t* src[1] = {rgba};
  const int srcStride[1] = {stride};
  sws_scale(s.scale, src, srcStride, 0, height, s.frame->data, s.frame->linesize);
  s.frame->pts = m_Frames;
  // The encoder does not refuse a frame for being full here, since drain emptied it after the
  // previous one.
  if ((rc = avcodec_send_frame(s.codec, s.frame)) < 0) {
    error = "cannot encode frame " + std::to_string(m_Frames) + ": " + avError(rc);
    return false;
  }
  ++m_Frames;
  return drain(error);
}

// Writes out each packet that is ready. EAGAIN means the encoder wants more frames first, which is
// normal because B-frames delay output; EOF comes once Finish has flushed it.
bool VideoEncoder::drain(std::string& error) {
  State& s = *m_State;
  for (;;) {
    int rc = avcodec_receive_packet(s.codec, s.packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      error = "the encoder failed: " + avError(rc);
      return false;
    }
    // From frame ticks to the muxer's ticks: with 1/30 and a stream time base of 1/15360,
    // timestamp 45 becomes 23040.
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    s.packet->stream_index = s.stream->index;
    rc = av_interleaved_write_frame(s.format, s.packet);
    av_packet_unref(s.packet);
    if (rc < 0) {
      error = "cannot write " + s.temp + ": " + avError(rc);
      return false;
    }
  }
}

bool VideoEncoder::Finish(std::string& error) {
  State& s = *m_State;
  if (s.finished) return true;
  if (m_Frames == 0) {
    error = "no frames for " + s.target;
    return false;
  }
  // A null frame starts the flush. The encoder takes no more frames afterwards, so a Finish that
  // fails beyond this point cannot be repeated with success.
  int rc = avcodec_send_frame(s.codec, nullptr);
  if (rc < 0) {
    error = "cannot end the clip: " + avError(rc);
    return false;
  }
  if (!drain(error)) return false;
  if ((rc = av_write_trailer(s.format)) < 0) {
    error = "cannot write the end of " + s.target + ": " + avError(rc);
    return false;
  }
  // Closing writes out the last buffered bytes, so a full disk may show only here; it must succeed
  // before the rename.
  if ((rc = avio_closep(&s.format->pb)) < 0) {
    error = "cannot close " + s.temp + ": " + avError(rc);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(s.temp, s.target, ec);
  if (ec) {
    error = "cannot move the clip into place as " + s.target + ": " + ec.message();
    return false;
  }
  // Set only after the rename, so that after any earlier failure the destructor still removes the
  // temporary file.
  s.finished = true;
  return true;
}

}  // namespace engine::video
