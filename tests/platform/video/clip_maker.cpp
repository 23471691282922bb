/*
 * Builds a finished MP4 from nothing but a size and a frame count: a picture is painted as packed
 * RGB, converted to YUV 4:2:0, encoded and muxed before the next one begins. The drain step hands
 * a picture to the encoder and moves the resulting packets into the container; a last call with
 * null flushes the encoder before the trailer. The first failure leaves its text in one string,
 * which ends the loop and is returned after a shared cleanup.
 */
#include "tests/platform/video/clip_maker.h"

#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace clip_maker {

// Frames 0 and 1 give (30, 200, 20) and (67, 170, 91). Since 37 and 200 share no factor, red alone
// repeats only after 200 frames.
Rgb ColourOf(int i_Frame) {
  return {uint8_t(30 + (i_Frame * 37) % 200), uint8_t(200 - (i_Frame % 5) * 30), uint8_t(20 + (i_Frame * 71) % 210)};
}

std::string Write(const std::filesystem::path& i_File, int i_Width, int i_Height, int i_Frames, int i_Fps,
                  bool i_Moving) {
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "mp4", i_File.c_str()) < 0) return "no mp4 muxer";
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = sws_getContext(i_Width, i_Height, AV_PIX_FMT_RGB24, i_Width, i_Height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  std::string error;
  auto drain = [&](AVFrame* f) {
    if (avcodec_send_frame(enc, f) < 0) return false;
    while (avcodec_receive_packet(enc, packet) == 0) {
      if (packet->duration <= 0) packet->duration = 1;  // else the container guesses the last frame's length
      // Packets arrive timed in frames. The muxer may change the stream's time base when it writes
      // the header, so it is read here and not earlier.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return true;
  };
  if (!codec || !stream || !enc || !frame || !packet || !sws) {
    error = "cannot set up the encoder";
  } else {
    enc->width = i_Width;
    enc->height = i_Height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, i_Fps};
    enc->framerate = {i_Fps, 1};
    enc->gop_size = 10;
    enc->max_b_frames = 0;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 2;
    // MP4 keeps the codec's setup data in its header, and the encoder must know that before it is
    // opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    frame->format = enc->pix_fmt;
    frame->width = i_Width;
    frame->height = i_Height;
    // The order matters: opening the encoder fills in the setup data, which is copied to the
    // stream, which the header then describes.
    if (avcodec_open2(enc, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, enc) < 0 ||
        av_frame_get_buffer(frame, 0) < 0 || avio_open(&format->pb, i_File.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(format, nullptr) < 0) {
      error = "cannot open " + i_File.string();
    } else {
      // swscale reads whole vector words, past the last pixel.
      const size_t bytes = size_t(i_Width) * i_Height * 3;
      std::vector<uint8_t> rgb(bytes + 64);
      for (int i = 0; i < i_Frames && error.empty(); ++i) {
        Rgb c = ColourOf(i);
        for (size_t p = 0; p < bytes; p += 3) rgb[p] = c[0], rgb[p + 1] = c[1], rgb[p + 2] = c[2];
        if (i_Moving)
          for (int y = 0; y < i_Height; ++y)
            for (int x = 0; x < i_Width; ++x) {
              uint8_t* px = &rgb[(size_t(y) * i_Width + x) * 3];
              bool square = std::abs(x - (i * 7) % i_Width) < 40 && std::abs(y - (i * 11) % i_Height) < 40;
              // Stripes 9 pixels wide that shift by 3 pixels a frame; sums above 255 wrap around.
              px[0] = square ? 255 : uint8_t(px[0] + ((x + 3 * i) / 9 % 2) * 60);
              px[1] = square ? 255 : uint8_t(px[1] ^ uint8_t((x * y + i * 13) >> 4));
              px[2] = square ? 40 : uint8_t(px[2] + ((y + 5 * i) / 13 % 3) * 30);
            }
        const uint8_t* src[1] = {rgb.data()};
        int srcStride[1] = {i_Width * 3};
        // The encoder may still hold the last picture's buffer, in which case this gives the frame
        // a new one.
        av_frame_make_writable(frame);
        sws_scale(sws, src, srcStride, 0, i_Height, frame->data, frame->linesize);
        frame->pts = i;
        if (!drain(frame)) error = "cannot encode frame " + std::to_string(i);
      }
      if (error.empty() && (!drain(nullptr) || av_write_trailer(format) < 0)) error = "cannot finish the file";
    }
  }
  // Reached on success and failure alike; these calls accept null. The file is closed first
  // because its handle lives in the format context, which also owns the stream.
  sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  if (format && format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return error;
}

}  // namespace clip_maker
