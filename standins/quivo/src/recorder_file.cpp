// Recording files through FFmpeg's libraries: each container with an encoder FFmpeg carries itself
// (Motion JPEG in AVI, WMV 8 in ASF, Sorenson H.263 in FLV, MPEG-4 Part 2 in MP4), so the same
// minimal build serves both targets.
#include "recorder_file.h"

#include <cwctype>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quivo {

VideoContainer ContainerOfExtension(const std::wstring& extension) {
  std::wstring e;
  for (wchar_t c : extension) e.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
  if (e == L"avi") return VideoContainer::kAvi;
  if (e == L"wmv") return VideoContainer::kWmv;
  if (e == L"flv") return VideoContainer::kFlv;
  if (e == L"mp4") return VideoContainer::kMp4;
  return VideoContainer::kNone;
}

namespace {

struct ContainerRow {
  VideoContainer container;
  const char* muxer;
  AVCodecID codec;
  AVPixelFormat pixels;
};
// Motion JPEG takes full-range samples; the others the usual studio range.
constexpr ContainerRow kContainers[] = {
    {VideoContainer::kAvi, "avi", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P},
    {VideoContainer::kWmv, "asf", AV_CODEC_ID_WMV2, AV_PIX_FMT_YUV420P},
    {VideoContainer::kFlv, "flv", AV_CODEC_ID_FLV1, AV_PIX_FMT_YUV420P},
    {VideoContainer::kMp4, "mp4", AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P},
};

const ContainerRow* RowOf(VideoContainer c) {
  for (const ContainerRow& r : kContainers)
    if (r.container == c) return &r;
  return nullptr;
}

}  // namespace

struct RecorderFile::Codec {
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool headerWritten = false;

  ~Codec() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

std::unique_ptr<RecorderFile> RecorderFile::Open(const std::filesystem::path& path, VideoContainer container,
                                                 int width, int height, int framesPerSecond) {
  // What FFmpeg has to say goes to the standard error stream only for real errors.
  av_log_set_level(AV_LOG_ERROR);
  const ContainerRow* row = RowOf(container);
  if (!row || width < 1 || height < 1 || width > kMaxRecordingSide || height > kMaxRecordingSide ||
      framesPerSecond < 1)
    return nullptr;
  const std::string name = path.u8string();  // FFmpeg takes UTF-8 names on every system
  std::unique_ptr<RecorderFile> file(new RecorderFile);
  file->codec_ = std::make_unique<Codec>();
  Codec& c = *file->codec_;
  if (avformat_alloc_output_context2(&c.format, nullptr, row->muxer, name.c_str()) < 0 || !c.format) return nullptr;
  const AVCodec* codec = avcodec_find_encoder(row->codec);
  if (!codec) return nullptr;
  c.stream = avformat_new_stream(c.format, nullptr);
  c.encoder = avcodec_alloc_context3(codec);
  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.stream || !c.encoder || !c.frame || !c.packet) return nullptr;
  AVCodecContext& e = *c.encoder;
  e.width = width;
  e.height = height;
  e.time_base = AVRational{1, framesPerSecond};
  e.framerate = AVRational{framesPerSecond, 1};
  e.pix_fmt = row->pixels;
  e.gop_size = framesPerSecond;  // a key frame every second, so a player can seek
  e.max_b_frames = 0;
  // About a bit and a half per pixel a second at 15 frames: documents stay legible.
  e.bit_rate = static_cast<int64_t>(width) * height * 24;
  if (c.format->oformat->flags & AVFMT_GLOBALHEADER) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c.encoder, codec, nullptr) < 0) return nullptr;  // e.g. a size the codec cannot code
  if (avcodec_parameters_from_context(c.stream->codecpar, c.encoder) < 0) return nullptr;
  c.stream->time_base = e.time_base;
  c.stream->avg_frame_rate = e.framerate;
  c.stream->r_frame_rate = e.framerate;
  c.frame->format = e.pix_fmt;
  c.frame->width = width;
  c.frame->height = height;
  if (av_frame_get_buffer(c.frame, 0) < 0) return nullptr;
  if (avio_open(&c.format->pb, name.c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;  // a missing folder
  if (avformat_write_header(c.format, nullptr) < 0) return nullptr;
  c.headerWritten = true;
  return file;
}

RecorderFile::~RecorderFile() { Finish(); }

bool RecorderFile::Drain() {
  Codec& c = *codec_;
  for (;;) {
    const int got = avcodec_receive_packet(c.encoder, c.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
    c.packet->stream_index = c.stream->index;
    // The muxer takes the packet's data over and leaves the packet blank.
    if (av_interleaved_write_frame(c.format, c.packet) < 0) return false;
  }
}

bool RecorderFile::WriteFrame(const Picture& picture) {
  if (finished_ || failed_) return false;
  if (picture.width < 1 || picture.height < 1 || (picture.channels != 1 && picture.channels != 3) ||
      picture.pixels.size() != picture.Stride() * static_cast<size_t>(picture.height))
    return false;
  Codec& c = *codec_;
  const AVPixelFormat in = picture.channels == 3 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_GRAY8;
  c.scaler = sws_getCachedContext(c.scaler, picture.width, picture.height, in, c.encoder->width,
                                  c.encoder->height, c.encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!c.scaler || av_frame_make_writable(c.frame) < 0) {
    failed_ = true;
    return false;
  }
  const uint8_t* src[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {static_cast<int>(picture.Stride()), 0, 0, 0};
  sws_scale(c.scaler, src, srcStride, 0, picture.height, c.frame->data, c.frame->linesize);
  c.frame->pts = frames_;
  if (avcodec_send_frame(c.encoder, c.frame) < 0 || !Drain()) {
    failed_ = true;
    return false;
  }
  ++frames_;
  return true;
}

bool RecorderFile::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  Codec& c = *codec_;
  bool ok = !failed_;
  if (c.headerWritten) {
    if (avcodec_send_frame(c.encoder, nullptr) < 0 || !Drain()) ok = false;
    if (av_write_trailer(c.format) < 0) ok = false;
  }
  if (c.format && c.format->pb && avio_closep(&c.format->pb) < 0) ok = false;
  failed_ = !ok;
  return ok;
}

}  // namespace quivo
