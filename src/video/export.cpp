// The export pipeline: decode → compose → encode on three threads, with
// the sound decoded, trimmed and encoded alongside the encoder.
#include "video/export.h"

#include "model/error.h"
#include "render/compositor.h"
#include "render/reframe.h"
#include "render/scene.h"
#include "video/media.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace orvana::VideoPipeline {

namespace {

// A short queue between two pipeline threads. push() waits while it is
// full and pop() while it is empty; both give up when the queue is closed
// (by either side, or on failure) or the stop token fires, even with items
// still queued: once stopped, nothing more is worth encoding.
template <class T>
class Channel {
public:
    explicit Channel(std::size_t capacity) : capacity_(capacity) {}

    bool push(T item, std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return closed_ || items_.size() < capacity_; })) return false;
        if (closed_ || stop.stop_requested()) return false;
        items_.push_back(std::move(item));
        cv_.notify_all();
        return true;
    }

    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return closed_ || !items_.empty(); })) return std::nullopt;
        if (items_.empty() || stop.stop_requested()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        cv_.notify_all();
        return item;
    }

    // No more items will come; those queued can still be taken.
    void close() {
        std::lock_guard lock(m_);
        closed_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;  // guards items_ and closed_
    std::condition_variable_any cv_;
    std::deque<T> items_;
    bool closed_ = false;
    std::size_t capacity_;
};

// Frames for the encoder, their planes taken from pools so that the same
// few buffers go round instead of fresh pages being mapped for every frame
// (the encoder copies each picture in, so a frame's buffers come back as
// soon as it has been sent).
class YuvFrames {
public:
    YuvFrames(int width, int height) : width_(width), height_(height) {
        for (int i = 0; i < 3; ++i) {
            const int w = i == 0 ? width : (width + 1) / 2;
            const int h = i == 0 ? height : (height + 1) / 2;
            linesize_[i] = FFALIGN(w, 64);
            pools_[i] = av_buffer_pool_init(static_cast<std::size_t>(linesize_[i]) * h + 64, nullptr);
            if (!pools_[i]) throw std::bad_alloc();
        }
    }
    YuvFrames(const YuvFrames&) = delete;
    YuvFrames& operator=(const YuvFrames&) = delete;
    ~YuvFrames() {
        for (AVBufferPool*& pool : pools_) av_buffer_pool_uninit(&pool);  // frees once the last buffer returns
    }

    media::Frame make() const {
        media::Frame frame = media::makeFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width_;
        frame->height = height_;
        frame->color_range = AVCOL_RANGE_MPEG;
        frame->colorspace = AVCOL_SPC_BT709;
        frame->color_primaries = AVCOL_PRI_BT709;
        frame->color_trc = AVCOL_TRC_BT709;
        for (int i = 0; i < 3; ++i) {
            frame->buf[i] = av_buffer_pool_get(pools_[i]);
            if (!frame->buf[i]) throw std::bad_alloc();
            frame->data[i] = frame->buf[i]->data;
            frame->linesize[i] = linesize_[i];
        }
        return frame;
    }

private:
    int width_, height_;
    AVBufferPool* pools_[3] = {};
    int linesize_[3] = {};
};

struct SourceFrame {
    media::Frame frame;
    double time = 0;  // source seconds
};

struct OutputFormatCloser {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputFormatCloser>;

struct FifoFreer {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

// Seconds from the container's start, the time base all source times use.
double origin(const AVFormatContext* ic) {
    return ic->start_time != AV_NOPTS_VALUE ? static_cast<double>(ic->start_time) / AV_TIME_BASE : 0;
}

double frameTime(const AVFrame* f, const AVStream* s, double origin) {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return std::nan("");
    return static_cast<double>(ts) * av_q2d(s->time_base) - origin;
}

void seekTo(AVFormatContext* ic, int stream, double seconds) {
    if (seconds <= 0) return;
    const AVStream* s = ic->streams[stream];
    auto ts = static_cast<int64_t>(std::floor((seconds + origin(ic)) / av_q2d(s->time_base)));
    // A failed seek leaves the reader at the start, which only costs time.
    av_seek_frame(ic, stream, ts, AVSEEK_FLAG_BACKWARD);
}

// The pictures of a source: its first video stream with a decoder, the
// reader placed at the last key frame before `from` (source seconds).
struct PictureReader {
    media::Input in;
    int index = -1;
    media::CodecContext decoder;

    PictureReader(const std::filesystem::path& source, std::stop_token stop, double from)
        : in(source, std::move(stop)) {
        in.completeStreamInfo(true);
        index = in.firstVideoStream();
        if (index < 0) throw CaptionError::notAVideo();
        in.readOnly(index);
        decoder = media::openDecoder(in->streams[index]);
        if (!decoder) throw CaptionError::notAVideo();
        seekTo(in.get(), index, from);
    }
};

// `uhdLookahead`: frames x264 looks ahead above 1080p (x265's presets are
// left as they are).
media::CodecContext openVideoEncoder(const std::string& name, const std::string& missing, Size canvas, int fps,
                                     const std::string& preset, int crf, bool hevc, int uhdLookahead = 0) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw CaptionError::exportFailed(missing);
    media::CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    ctx->width = static_cast<int>(canvas.width);
    ctx->height = static_cast<int>(canvas.height);
    ctx->time_base = {1, fps};
    ctx->framerate = {fps, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->sample_aspect_ratio = {1, 1};
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MPEG-4 keeps parameter sets in the header
    ctx->thread_count = 0;
    av_opt_set(ctx->priv_data, "preset", preset.c_str(), 0);
    av_opt_set_int(ctx->priv_data, "crf", crf, 0);
    const bool large = canvas.width * canvas.height > 2.0 * 1920 * 1080;
    if (hevc) av_opt_set(ctx->priv_data, "x265-params", "log-level=error", 0);
    else if (large && uhdLookahead > 0) av_opt_set_int(ctx->priv_data, "rc-lookahead", uhdLookahead, 0);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw CaptionError::exportFailed(missing);
    return ctx;
}

// The sound of the trimmed stretch, read from its own handle on the source
// so it can keep pace with the pictures without a queue: decoded,
// resampled for AAC, cut to the trim, encoded and written in step with the
// video packets.
class SoundTrack {
public:
    SoundTrack(const std::filesystem::path& source, double start, double end, std::stop_token stop, int bitRate)
        : in_(source, stop), start_(start), stop_(std::move(stop)) {
        in_.completeStreamInfo(false);
        index_ = in_.firstAudioStream();
        if (index_ < 0) return;
        AVStream* s = in_->streams[index_];
        decoder_ = media::openDecoder(s, 1);
        if (!decoder_) return;
        in_.readOnly(index_);

        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) throw CaptionError::exportFailed("the sound encoder is not available.");
        encoder_.reset(avcodec_alloc_context3(aac));
        if (!encoder_) throw std::bad_alloc();
        int rate = decoder_->sample_rate > 0 ? decoder_->sample_rate : 48000;
        bool supported = false;
        for (const int* r = aac->supported_samplerates; r && *r; ++r) supported = supported || *r == rate;
        encoder_->sample_rate = supported ? rate : 48000;
        int channels = std::clamp(decoder_->ch_layout.nb_channels, 1, 2);
        av_channel_layout_default(&encoder_->ch_layout, channels);
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->bit_rate = channels == 1 ? bitRate / 2 : bitRate;
        encoder_->time_base = {1, encoder_->sample_rate};
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        media::check(avcodec_open2(encoder_.get(), aac, nullptr));
        fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
        if (!fifo_) throw std::bad_alloc();
        total_ = std::llround((end - start) * encoder_->sample_rate);
        seekTo(in_.get(), index_, start - 1);
        packet_ = media::makePacket();
    }

    [[nodiscard]] bool present() const { return encoder_ != nullptr; }
    [[nodiscard]] AVCodecContext* encoder() const { return encoder_.get(); }

    void setStream(AVStream* s) { stream_ = s; }

    // Writes sound up to `seconds` of output time (to the end when infinite).
    void writeUntil(double seconds, AVFormatContext* out) {
        if (!present() || finished_) return;
        const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
        while (!finished_ && static_cast<double>(written_) / encoder_->sample_rate < seconds) {
            if (stop_.stop_requested()) return;
            if (av_audio_fifo_size(fifo_.get()) >= frameSize) {
                encodeFromFifo(frameSize, out);
            } else if (!sourceDone_) {
                readMore();
            } else {
                if (av_audio_fifo_size(fifo_.get()) > 0) encodeFromFifo(av_audio_fifo_size(fifo_.get()), out);
                media::check(avcodec_send_frame(encoder_.get(), nullptr));
                drain(out);
                finished_ = true;
            }
        }
    }

private:
    // Decodes one more packet's worth of sound into the FIFO (trimmed).
    void readMore() {
        int r = av_read_frame(in_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            avcodec_send_packet(decoder_.get(), nullptr);
            receiveDecoded();
            resample(nullptr);  // what the resampler still holds
            sourceDone_ = true;
            return;
        }
        if (r < 0 && stop_.stop_requested()) {
            sourceDone_ = true;
            return;
        }
        media::check(r);
        if (packet_->stream_index == index_) {
            r = avcodec_send_packet(decoder_.get(), packet_.get());
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) media::check(r);
            receiveDecoded();
        }
        av_packet_unref(packet_.get());
    }

    void receiveDecoded() {
        media::Frame frame = media::makeFrame();
        for (;;) {
            int r = avcodec_receive_frame(decoder_.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
            if (r == AVERROR_INVALIDDATA) continue;
            media::check(r);
            resample(frame.get());
            av_frame_unref(frame.get());
        }
    }

    void resample(const AVFrame* in) {
        if (in && !swr_) {
            SwrContext* raw = nullptr;
            media::check(swr_alloc_set_opts2(&raw, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP, encoder_->sample_rate,
                                             const_cast<AVChannelLayout*>(&in->ch_layout), static_cast<AVSampleFormat>(in->format),
                                             in->sample_rate, 0, nullptr));
            swr_.reset(raw);
            media::check(swr_init(swr_.get()));
            double t0 = frameTime(in, in_->streams[index_], origin(in_.get()));
            // Source time of the next resampled sample.
            nextTime_ = std::isfinite(t0) ? t0 : start_;
            if (nextTime_ > start_) appendSilence(std::llround((nextTime_ - start_) * encoder_->sample_rate));
        }
        if (!swr_) return;
        media::Frame out = media::makeFrame();
        out->format = AV_SAMPLE_FMT_FLTP;
        out->sample_rate = encoder_->sample_rate;
        media::check(av_channel_layout_copy(&out->ch_layout, &encoder_->ch_layout));
        int room = swr_get_out_samples(swr_.get(), in ? in->nb_samples : 0);
        if (room <= 0) return;
        out->nb_samples = room;
        media::check(av_frame_get_buffer(out.get(), 0));
        int n = swr_convert(swr_.get(), out->data, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                            in ? in->nb_samples : 0);
        media::check(n);
        // Keep only samples inside the trim.
        int skip = 0;
        if (nextTime_ < start_) {
            auto before = std::llround((start_ - nextTime_) * encoder_->sample_rate);
            skip = static_cast<int>(std::min<long long>(before, n));
        }
        nextTime_ += static_cast<double>(n) / encoder_->sample_rate;
        long long keep = std::min<long long>(n - skip, total_ - queued_);
        if (keep <= 0) {
            if (queued_ >= total_) sourceDone_ = true;
            return;
        }
        void* planes[8] = {};
        for (int c = 0; c < encoder_->ch_layout.nb_channels && c < 8; ++c)
            planes[c] = out->data[c] + static_cast<std::ptrdiff_t>(skip) * sizeof(float);
        media::check(av_audio_fifo_write(fifo_.get(), planes, static_cast<int>(keep)));
        queued_ += keep;
        if (queued_ >= total_) sourceDone_ = true;
    }

    void appendSilence(long long samples) {
        samples = std::min(samples, total_ - queued_);
        if (samples <= 0) return;
        std::vector<float> zeros(static_cast<std::size_t>(samples), 0.0f);
        void* planes[8] = {};
        for (int c = 0; c < encoder_->ch_layout.nb_channels && c < 8; ++c) planes[c] = zeros.data();
        media::check(av_audio_fifo_write(fifo_.get(), planes, static_cast<int>(samples)));
        queued_ += samples;
    }

    void encodeFromFifo(int samples, AVFormatContext* out) {
        media::Frame frame = media::makeFrame();
        frame->nb_samples = samples;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = encoder_->sample_rate;
        media::check(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout));
        media::check(av_frame_get_buffer(frame.get(), 0));
        media::check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), samples));
        frame->pts = written_;
        written_ += samples;
        media::check(avcodec_send_frame(encoder_.get(), frame.get()));
        drain(out);
    }

    void drain(AVFormatContext* out) {
        media::Packet p = media::makePacket();
        for (;;) {
            int r = avcodec_receive_packet(encoder_.get(), p.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            media::check(r);
            p->stream_index = stream_->index;
            av_packet_rescale_ts(p.get(), encoder_->time_base, stream_->time_base);
            media::check(av_interleaved_write_frame(out, p.get()));
        }
    }

    media::Input in_;
    int index_ = -1;
    double start_;
    std::stop_token stop_;
    media::CodecContext decoder_, encoder_;
    media::Resampler swr_;
    std::unique_ptr<AVAudioFifo, FifoFreer> fifo_;
    media::Packet packet_;
    AVStream* stream_ = nullptr;
    double nextTime_ = 0;
    long long total_ = 0, queued_ = 0, written_ = 0;
    bool sourceDone_ = false, finished_ = false;
};

}  // namespace

double exportShortSide(ExportQuality quality) { return quality == ExportQuality::uhd ? 2160 : 1080; }

Size canvasFor(const Project& project, const SourceInfo& info, double shortSide) {
    return Reframe::canvasSize(project.aspect, shortSide, transformedSize(info.naturalSize, info.transform));
}

PixelBuffer composeFrame(const Project& project, const std::filesystem::path& videoURL, double time,
                         double shortSide) {
    const PreparedVideo prepared = prepare(videoURL, project.trimStart, project.trimEnd);
    const Size canvas = canvasFor(project, prepared.info, shortSide);
    if (!std::isfinite(time)) time = 0;
    const double at = std::clamp(prepared.start + time, prepared.start, prepared.end);

    PictureReader reader(videoURL, {}, at);
    media::Input& in = reader.in;
    const int index = reader.index;
    AVCodecContext* decoder = reader.decoder.get();
    // The last frame that started by `at`, or the first one after it.
    media::Frame shown;
    const double o = origin(in.get());
    media::decodeStream(in, index, decoder, [&](media::Frame f) {
        double t = frameTime(f.get(), in->streams[index], o);
        if (shown && std::isfinite(t) && t > at + 1e-4) return false;
        shown = std::move(f);
        return true;
    });

    PixelBuffer out;
    out.resize(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    CaptionCompositor compositor;
    compositor.render(out.view(), shown.get(), CaptionInstruction(RenderScene(project),
                                                                  Reframe::orientation(prepared.info.transform)),
                      at - prepared.start);
    return out;
}

void exportVideo(const Project& project, const std::filesystem::path& videoURL, const std::filesystem::path& to,
                 const Progress& progress, std::stop_token stop, const EncoderSettings& enc) {
    const PreparedVideo prepared = prepare(videoURL, project.trimStart, project.trimEnd);
    const Size canvas = canvasFor(project, prepared.info, exportShortSide(project.quality));
    const int fps = frameRate(prepared.info);
    const CaptionInstruction instruction(RenderScene(project), Reframe::orientation(prepared.info.transform));
    const bool hevc = project.codec == VideoCodec::hevc;

    media::CodecContext encoder =
        hevc ? openVideoEncoder(enc.hevc, "HEVC is not available on this device. Choose H.264.", canvas, fps,
                                enc.hevcPreset, enc.hevcCrf, true)
             : openVideoEncoder(enc.h264, "the video encoder is not available.", canvas, fps, enc.h264Preset,
                                enc.h264Crf, false, enc.h264UhdLookahead);

    std::error_code ignored;
    std::filesystem::remove(to, ignored);

    const double length = prepared.end - prepared.start;
    const long long frames = std::max<long long>(1, static_cast<long long>(std::ceil(length * fps - 1e-6)));

    run(
        [&](JobContext& job) {
            // Every thread of the pipeline stops when the caller stops the
            // job or any stage fails.
            std::stop_source halt;
            std::stop_callback forward(job.stopToken(), [&] { halt.request_stop(); });
            std::mutex failureLock;
            std::exception_ptr failure;
            auto fail = [&](std::exception_ptr e) {
                {
                    std::lock_guard lock(failureLock);
                    if (!failure) failure = e;
                }
                halt.request_stop();
            };

            PictureReader reader(videoURL, halt.get_token(), prepared.start);
            media::Input& in = reader.in;
            const int vIndex = reader.index;
            AVCodecContext* decoder = reader.decoder.get();

            SoundTrack sound(videoURL, prepared.start, prepared.end, halt.get_token(), enc.audioBitRate);

            // The output file.
            AVFormatContext* rawOut = nullptr;
            std::string url = "file:" + std::filesystem::absolute(job.output()).string();
            media::check(avformat_alloc_output_context2(&rawOut, nullptr, "mp4", url.c_str()));
            OutputContext out(rawOut);
            AVStream* vStream = avformat_new_stream(out.get(), nullptr);
            if (!vStream) throw std::bad_alloc();
            media::check(avcodec_parameters_from_context(vStream->codecpar, encoder.get()));
            vStream->time_base = encoder->time_base;
            vStream->avg_frame_rate = {fps, 1};
            if (hevc) vStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');  // what common players expect
            if (sound.present()) {
                AVStream* aStream = avformat_new_stream(out.get(), nullptr);
                if (!aStream) throw std::bad_alloc();
                media::check(avcodec_parameters_from_context(aStream->codecpar, sound.encoder()));
                aStream->time_base = sound.encoder()->time_base;
                sound.setStream(aStream);
            }
            AVDictionary* options = nullptr;
            av_dict_set(&options, "movflags", "+faststart", 0);
            int r = avio_open2(&out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
            if (r < 0) {
                av_dict_free(&options);
                media::check(r);
            }
            r = avformat_write_header(out.get(), &options);
            av_dict_free(&options);
            media::check(r);

            Channel<SourceFrame> decoded(6);
            Channel<media::Frame> composed(3);

            std::jthread decodeThread([&](std::stop_token) {
                try {
                    const AVStream* s = in->streams[vIndex];
                    const double o = origin(in.get());
                    media::decodeStream(in, vIndex, decoder, [&](media::Frame f) {
                        double t = frameTime(f.get(), s, o);
                        if (!std::isfinite(t)) return true;
                        bool pastEnd = t > prepared.end;
                        if (!decoded.push({std::move(f), t}, halt.get_token())) return false;
                        return !pastEnd;  // one frame past the end is enough
                    });
                } catch (...) {
                    fail(std::current_exception());
                }
                decoded.close();
            });

            std::jthread composeThread([&](std::stop_token) {
                try {
                    CaptionCompositor compositor;
                    YuvFrames yuvFrames(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
                    PixelBuffer frame;
                    frame.resize(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
                    std::optional<SourceFrame> current, next;
                    bool sourceEnded = false;
                    // Source times within this of a frame's moment count as on time.
                    constexpr double slack = 1e-4;
                    for (long long n = 0; n < frames && !halt.stop_requested(); ++n) {
                        const double t = static_cast<double>(n) / fps;
                        const double at = prepared.start + t;
                        // The source frame on screen at `at`: the last one that started by then.
                        for (;;) {
                            if (!next && !sourceEnded) {
                                next = decoded.pop(halt.get_token());
                                if (!next) sourceEnded = true;
                            }
                            if (next && next->time <= at + slack) {
                                current = std::move(next);
                                next.reset();
                            } else {
                                break;
                            }
                        }
                        const AVFrame* picture = current ? current->frame.get() : next ? next->frame.get() : nullptr;
                        compositor.render(frame.view(), picture, instruction, t);

                        media::Frame yuv = yuvFrames.make();
                        toYuv420(frame.view(), yuv->data, yuv->linesize);
                        yuv->pts = n;
                        if (!composed.push(std::move(yuv), halt.get_token())) break;
                    }
                } catch (...) {
                    fail(std::current_exception());
                }
                composed.close();
            });

            // Encoding and writing, on the job's own thread.
            auto writePackets = [&] {
                media::Packet p = media::makePacket();
                for (;;) {
                    int rr = avcodec_receive_packet(encoder.get(), p.get());
                    if (rr == AVERROR(EAGAIN) || rr == AVERROR_EOF) return;
                    media::check(rr);
                    double seconds = static_cast<double>(p->dts) * av_q2d(encoder->time_base);
                    sound.writeUntil(seconds + 0.5, out.get());
                    p->stream_index = vStream->index;
                    av_packet_rescale_ts(p.get(), encoder->time_base, vStream->time_base);
                    media::check(av_interleaved_write_frame(out.get(), p.get()));
                }
            };
            long long sent = 0;
            try {
                while (auto f = composed.pop(halt.get_token())) {
                    media::check(avcodec_send_frame(encoder.get(), f->get()));
                    writePackets();
                    ++sent;
                    job.publish(static_cast<double>(sent) / static_cast<double>(frames));
                }
                if (!halt.stop_requested() && sent == frames) {
                    media::check(avcodec_send_frame(encoder.get(), nullptr));
                    writePackets();
                    sound.writeUntil(std::numeric_limits<double>::infinity(), out.get());
                }
            } catch (...) {
                fail(std::current_exception());
            }
            decoded.close();
            composed.close();
            halt.request_stop();
            decodeThread.join();
            composeThread.join();
            if (failure) std::rethrow_exception(failure);
            if (job.stopRequested()) return;
            if (sent != frames) throw std::runtime_error("the picture pipeline ended early");
            media::check(av_write_trailer(out.get()));
        },
        to, stop, progress);
}

}  // namespace orvana::VideoPipeline
