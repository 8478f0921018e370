// The export pipeline: decode → compose → encode on three threads joined
// by Channels, with the sound (SoundTrack) written alongside the encoder.
// exportVideo settles what to make (planExport), opens the encoder, the
// source and the output file, and runs the three stages (decodeSource,
// composeFrames, encodeFrames) until the trailer is written.
#include "video/export.h"

#include "model/error.h"
#include "render/compositor.h"
#include "render/reframe.h"
#include "render/scene.h"
#include "video/channel.h"
#include "video/media.h"
#include "video/sound_track.h"
#include "video/stages.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace orvana::VideoPipeline {

namespace {

struct SourceFrame {
    media::Frame frame;
    double time = 0;  // source seconds
};

// `uhdLookahead`: frames x264 looks ahead above 1080p; `uhdParams`: x265's
// settings there.
media::CodecContext openVideoEncoder(const std::string& name, const std::string& missing, Size canvas, int fps,
                                     const std::string& preset, int crf, bool hevc, int uhdLookahead = 0,
                                     const std::string& uhdParams = {}) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw CaptionError::exportFailed(missing);
    media::CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    ctx->width = static_cast<int>(canvas.width);
    ctx->height = static_cast<int>(canvas.height);
    ctx->time_base = {1, fps};
    ctx->framerate = {fps, 1};
    encodeYuv420Bt709(ctx.get());
    av_opt_set(ctx->priv_data, "preset", preset.c_str(), 0);
    av_opt_set_int(ctx->priv_data, "crf", crf, 0);
    const bool large = canvas.width * canvas.height > 2.0 * 1920 * 1080;
    if (hevc) {
        const std::string params = large && !uhdParams.empty() ? "log-level=error:" + uhdParams : "log-level=error";
        av_opt_set(ctx->priv_data, "x265-params", params.c_str(), 0);
    } else if (large && uhdLookahead > 0) {
        av_opt_set_int(ctx->priv_data, "rc-lookahead", uhdLookahead, 0);
        ctx->thread_count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw CaptionError::exportFailed(missing);
    return ctx;
}

// How many frames of this size a queue between two stages holds: `most`,
// or fewer for large pictures, so that a queue of 4:2:0 frames stays
// within `budget` bytes; at least one.
std::size_t queueLength(int width, int height, std::size_t most, double budget) {
    const double frameBytes = std::max(1.0, 1.5 * width * height);
    return std::clamp<std::size_t>(static_cast<std::size_t>(budget / frameBytes), 1, most);
}

// What an export makes, settled before any file is opened.
struct Plan {
    PreparedVideo prepared;
    Size canvas;
    int fps = 30;
    // The kept pieces, joined on frame boundaries so that pictures and sound
    // are cut at the same instants.
    Cuts::Timeline timeline;
    CaptionInstruction instruction;
    bool hevc = false;
    long long frames = 1;  // output frames, at least one
};

// Throws what prepare() throws, and CaptionError::exportFailed when the
// cuts leave nothing.
Plan planExport(const Project& project, const std::filesystem::path& videoURL) {
    PreparedVideo prepared = prepare(videoURL, project.trimStart, project.trimEnd);
    const Size canvas = canvasFor(project, prepared.info, exportShortSide(project.quality));
    const int fps = frameRate(prepared.info);
    Cuts::Timeline timeline = Cuts::timeline(prepared.start, prepared.end, project.cuts, fps);
    if (timeline.pieces.empty()) throw CaptionError::exportFailed("its cuts leave nothing of the video.");
    CaptionInstruction instruction(RenderScene(project), Reframe::orientation(prepared.info.transform));
    const long long frames = std::max<long long>(1, static_cast<long long>(std::ceil(timeline.length() * fps - 1e-6)));
    return Plan{std::move(prepared), canvas, fps, std::move(timeline), std::move(instruction),
                project.codec == VideoCodec::hevc, frames};
}

media::CodecContext openEncoder(const Plan& plan, const EncoderSettings& enc) {
    return plan.hevc ? openVideoEncoder(enc.hevc, "HEVC is not available on this device. Choose H.264.", plan.canvas,
                                        plan.fps, enc.hevcPreset, enc.hevcCrf, true, 0, enc.hevcUhdParams)
                     : openVideoEncoder(enc.h264, "the video encoder is not available.", plan.canvas, plan.fps,
                                        enc.h264Preset, enc.h264Crf, false, enc.h264UhdLookahead);
}

// Whether a write into the output should give up: the job was stopped.
int stopped(void* token) { return static_cast<const std::stop_token*>(token)->stop_requested() ? 1 : 0; }

// The output file, its header written: the pictures' stream and, when the
// source has sound, the sound's. Every write into it gives up once `stop`
// is requested (FFmpeg checks between writes), so a Cancel ends the job
// within a write even while the index is moved to the front of hours of
// video at the end, which no frame loop watches.
struct Output {
    std::unique_ptr<std::stop_token> stop;  // FFmpeg keeps a pointer to it; it outlives `file`
    OutputContext file;
    AVStream* video = nullptr;  // owned by `file`
};

Output openOutput(const std::filesystem::path& to, const Plan& plan, AVCodecContext* encoder, SoundTrack& sound,
                  std::stop_token stop) {
    AVFormatContext* rawOut = nullptr;
    const std::string url = "file:" + std::filesystem::absolute(to).string();
    media::check(avformat_alloc_output_context2(&rawOut, nullptr, "mp4", url.c_str()));
    Output out{std::make_unique<std::stop_token>(std::move(stop)), OutputContext(rawOut)};
    out.file->interrupt_callback = {stopped, out.stop.get()};
    out.video = avformat_new_stream(out.file.get(), nullptr);
    if (!out.video) throw std::bad_alloc();
    media::check(avcodec_parameters_from_context(out.video->codecpar, encoder));
    out.video->time_base = encoder->time_base;
    out.video->avg_frame_rate = {plan.fps, 1};
    if (plan.hevc) out.video->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');  // what common players expect
    if (sound.present()) {
        AVStream* aStream = avformat_new_stream(out.file.get(), nullptr);
        if (!aStream) throw std::bad_alloc();
        media::check(avcodec_parameters_from_context(aStream->codecpar, sound.encoder()));
        aStream->time_base = sound.encoder()->time_base;
        sound.setStream(aStream);
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    int r = avio_open2(&out.file->pb, url.c_str(), AVIO_FLAG_WRITE, &out.file->interrupt_callback, nullptr);
    if (r < 0) {
        av_dict_free(&options);
        media::check(r);
    }
    r = avformat_write_header(out.file.get(), &options);
    av_dict_free(&options);
    media::check(r);
    return out;
}

// The decoding thread: the source's pictures with their source times, up to
// one past `end`. Closes `decoded` when done; a failure halts the job.
void decodeSource(media::PictureReader& reader, double end, Channel<SourceFrame>& decoded, Halt& halt) {
    try {
        const AVStream* s = reader.in->streams[reader.index];
        const double o = media::origin(reader.in.get());
        media::decodeStream(reader.in, reader.index, reader.decoder.get(), [&](media::Frame f) {
            double t = media::frameTime(f.get(), s, o);
            if (!std::isfinite(t)) return true;
            bool pastEnd = t > end;
            if (!decoded.push({std::move(f), t}, halt.token())) return false;
            return !pastEnd;  // one frame past the end is enough
        });
    } catch (...) {
        halt.fail(std::current_exception());
    }
    decoded.close();
}

// The composing thread: every output frame, the source picture of its
// moment with the captions drawn over it, straight into the encoder's
// picture. Closes `composed` when done; a failure halts the job.
void composeFrames(const Plan& plan, Channel<SourceFrame>& decoded, Channel<media::Frame>& composed, Halt& halt) {
    try {
        CaptionCompositor compositor;
        YuvFrames yuvFrames(static_cast<int>(plan.canvas.width), static_cast<int>(plan.canvas.height));
        std::optional<SourceFrame> current, next;
        bool sourceEnded = false;
        // Source times within this of a frame's moment count as on time.
        constexpr double slack = 1e-4;
        for (long long n = 0; n < plan.frames && !halt.requested(); ++n) {
            // The source moment this output frame shows; captions
            // keep source times, so they are drawn for it too.
            const double at = plan.timeline.toSource(static_cast<double>(n) / plan.fps);
            const double t = at - plan.prepared.start;
            // The source frame on screen at `at`: the last one that started by then.
            for (;;) {
                if (!next && !sourceEnded) {
                    next = decoded.pop(halt.token());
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
            // Composed straight into the encoder's picture.
            media::Frame yuv = yuvFrames.make();
            YuvView view;
            for (int i = 0; i < 3; ++i) {
                view.planes[i] = yuv->data[i];
                view.strides[i] = yuv->linesize[i];
            }
            view.width = yuv->width;
            view.height = yuv->height;
            compositor.render(view, picture, plan.instruction, t);
            yuv->pts = n;
            if (!composed.push(std::move(yuv), halt.token())) break;
        }
    } catch (...) {
        halt.fail(std::current_exception());
    }
    composed.close();
}

// Encoding and writing, on the job's own thread, the sound written half a
// second ahead of the pictures, and the job's progress published frame by
// frame. When every frame came, flushes the encoder and writes the rest of
// the sound. Returns how many frames were sent to the encoder.
long long encodeFrames(const Plan& plan, AVCodecContext* encoder, const Output& out, SoundTrack& sound,
                       Channel<media::Frame>& composed, Halt& halt, JobContext& job) {
    auto writePackets = [&] {
        writeEncoded(encoder, out.file.get(), out.video,
                     [&](double seconds) { sound.writeUntil(seconds + 0.5, out.file.get()); });
    };
    long long sent = 0;
    while (auto f = composed.pop(halt.token())) {
        media::check(avcodec_send_frame(encoder, f->get()));
        writePackets();
        ++sent;
        job.publish(static_cast<double>(sent) / static_cast<double>(plan.frames));
    }
    if (!halt.requested() && sent == plan.frames) {
        media::check(avcodec_send_frame(encoder, nullptr));
        writePackets();
        sound.writeUntil(std::numeric_limits<double>::infinity(), out.file.get());
    }
    return sent;
}

}  // namespace

double exportShortSide(ExportQuality quality) { return quality == ExportQuality::uhd ? 2160 : 1080; }

Size canvasFor(const Project& project, const SourceInfo& info, double shortSide) {
    return Reframe::canvasSize(project.aspect, shortSide, transformedSize(info.naturalSize, info.transform));
}

Size subtitleCanvas(const Project& project, const std::optional<SourceInfo>& source) {
    const double shortSide = exportShortSide(ExportQuality::hd);
    if (!source) return Reframe::canvasSize(project.aspect, shortSide, Size{1920, 1080});
    return canvasFor(project, *source, shortSide);
}

PixelBuffer composeFrame(const Project& project, const std::filesystem::path& videoURL, double time,
                         double shortSide) {
    const PreparedVideo prepared = prepare(videoURL, project.trimStart, project.trimEnd);
    const Size canvas = canvasFor(project, prepared.info, shortSide);
    const auto timeline = Cuts::timeline(prepared.start, prepared.end, project.cuts);
    // Cuts that leave nothing (a file written by hand) show the trim's start.
    const double at = timeline.pieces.empty() ? prepared.start : timeline.toSource(time);

    media::PictureReader reader(videoURL, {}, at);
    media::Input& in = reader.in;
    const int index = reader.index;
    AVCodecContext* decoder = reader.decoder.get();
    // The last frame that started by `at`, or the first one after it.
    media::Frame shown;
    const double o = media::origin(in.get());
    media::decodeStream(in, index, decoder, [&](media::Frame f) {
        double t = media::frameTime(f.get(), in->streams[index], o);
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
    const Plan plan = planExport(project, videoURL);
    media::CodecContext encoder = openEncoder(plan, enc);

    std::error_code ignored;
    std::filesystem::remove(to, ignored);

    run(
        [&](JobContext& job) {
            // Every thread of the pipeline stops when the caller stops the
            // job or any stage fails.
            Halt halt(job.stopToken());
            media::PictureReader reader(videoURL, halt.token(), plan.prepared.start);
            SoundTrack sound(videoURL, plan.timeline, halt.token(), enc.audioBitRate);
            const Output out = openOutput(job.output(), plan, encoder.get(), sound, job.stopToken());

            // A few frames between the stages smooth out their uneven pace;
            // a 4K picture takes 12 MB, so queues of them are kept shorter
            // (the encoder holds a dozen of its own at that size).
            Channel<SourceFrame> decoded(queueLength(reader.decoder->width, reader.decoder->height, 6, 40e6));
            Channel<media::Frame> composed(
                queueLength(static_cast<int>(plan.canvas.width), static_cast<int>(plan.canvas.height), 3, 24e6));
            // From here on, every way out of the job (a return, or a throw
            // at any point, even while the threads are still being started)
            // wakes the threads from their queues and joins them.
            Stages stages([&] {
                decoded.close();
                composed.close();
                halt.request();
            });
            stages.start([&] { decodeSource(reader, plan.prepared.end, decoded, halt); });
            stages.start([&] { composeFrames(plan, decoded, composed, halt); });
            const long long sent = encodeFrames(plan, encoder.get(), out, sound, composed, halt, job);
            stages.finish();

            halt.rethrow();
            if (job.stopRequested()) return;
            if (sent != plan.frames) throw std::runtime_error("the picture pipeline ended early");
            media::check(av_write_trailer(out.file.get()));
        },
        to, stop, progress);
}

}  // namespace orvana::VideoPipeline
