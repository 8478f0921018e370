// Making preview media: read → scale and turn upright → encode, on three
// threads joined by Channels, with a record of the source beside the copy.
#include "video/preview_media.h"

#include "model/error.h"
#include "model/files.h"
#include "model/uuid.h"
#include "render/picture.h"
#include "render/reframe.h"
#include "video/channel.h"
#include "video/media.h"
#include "video/stages.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <nlohmann/json.hpp>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace orvana::PreviewMedia {

namespace fs = std::filesystem;

namespace {

// Raised by the record when a new version of the copy differs in a way
// older copies cannot serve (their pictures, times or format).
constexpr int recordVersion = 1;

constexpr const char* copyName = "preview.mp4";
// A copy being written is named "preview.<letters>.part.mp4", a name of
// its maker's own.
constexpr std::string_view partPrefix = "preview.", partSuffix = ".part.mp4";
constexpr const char* recordName = "source.json";

// What identifies a source file as it is now.
struct Stamp {
    std::uintmax_t size = 0;
    long long modified = 0;  // nanoseconds since the epoch
    unsigned long long inode = 0, device = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

std::optional<Stamp> stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{static_cast<std::uintmax_t>(st.st_size),
                 static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
                 static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_dev)};
}

struct Record {
    Stamp source;
    bool ready = false;
    std::string error;
};

std::optional<Record> readRecord(const fs::path& folder) {
    std::ifstream in(folder / recordName, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        const auto j = nlohmann::json::parse(in);
        if (j.value("version", 0) != recordVersion) return std::nullopt;
        Record r;
        r.source.size = j.at("size").get<std::uintmax_t>();
        r.source.modified = j.at("modified").get<long long>();
        r.source.inode = j.at("inode").get<unsigned long long>();
        r.source.device = j.at("device").get<unsigned long long>();
        r.ready = j.at("state").get<std::string>() == "ready";
        r.error = j.value("error", "");
        return r;
    } catch (const std::exception&) {
        return std::nullopt;  // damaged: as good as none
    }
}

// Written whole or not at all (a temporary file renamed into place).
void writeRecord(const fs::path& folder, const Record& r) {
    nlohmann::json j{{"version", recordVersion},
                     {"size", r.source.size},
                     {"modified", r.source.modified},
                     {"inode", r.source.inode},
                     {"device", r.source.device},
                     {"state", r.ready ? "ready" : "failed"},
                     {"error", r.error}};
    const fs::path temp = folder / (std::string(recordName) + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << '\n';
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw std::runtime_error("cannot write " + (folder / recordName).string() + ": " +
                                     std::generic_category().message(errno ? errno : EIO));
        }
    }
    fs::rename(temp, folder / recordName);
}

// Waits for the folder's lock (flock on its descriptor): one maker of a
// copy at a time, in this process or in another (a second window, the
// command line). Released when the descriptor is closed.
void lockFolder(const files::Descriptor& dir, const fs::path& folder, const std::stop_token& stop) {
    std::mutex m;
    std::condition_variable_any never;
    std::unique_lock lock(m);
    for (;;) {
        if (::flock(dir.get(), LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + folder.string());
        // Another maker holds it: looked at again a little later, or at once on a stop.
        never.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
        if (stop.stop_requested()) throw Cancelled();
    }
}

// Removes the part files that makers stopped by a crash left. Only while
// the folder's lock is held, so none of them is being written.
void removeStaleParts(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > partPrefix.size() + partSuffix.size() && name.starts_with(partPrefix) &&
            name.ends_with(partSuffix)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// Which way stored pictures are turned to stand upright, as the compositor turns them.
Orientation orientationOf(const VideoPipeline::SourceInfo& info) { return Reframe::orientation(info.transform); }

bool swaps(Orientation o) {
    return o == Orientation::leftMirrored || o == Orientation::right || o == Orientation::rightMirrored ||
           o == Orientation::left;
}

// Copies one 8-bit plane of `ws`×`hs` stored samples into its upright
// place: upright sample (x, y) takes the stored sample under it, as
// Orientation describes. Walks tiles so that a quarter turn reads and
// writes within the cache.
void turnPlane(const std::uint8_t* src, int srcStride, int ws, int hs, std::uint8_t* dst, int dstStride, Orientation o) {
    const int wu = swaps(o) ? hs : ws, hu = swaps(o) ? ws : hs;
    // The stored sample of upright (x, y) is at origin + x·dx + y·dy.
    std::ptrdiff_t originAt = 0, dx = 1, dy = srcStride;
    auto at = [&](int sx, int sy) { return static_cast<std::ptrdiff_t>(sy) * srcStride + sx; };
    switch (o) {
        case Orientation::up: originAt = 0, dx = 1, dy = srcStride; break;
        case Orientation::upMirrored: originAt = at(ws - 1, 0), dx = -1, dy = srcStride; break;
        case Orientation::down: originAt = at(ws - 1, hs - 1), dx = -1, dy = -srcStride; break;
        case Orientation::downMirrored: originAt = at(0, hs - 1), dx = 1, dy = -srcStride; break;
        case Orientation::leftMirrored: originAt = 0, dx = srcStride, dy = 1; break;
        case Orientation::right: originAt = at(0, hs - 1), dx = -srcStride, dy = 1; break;
        case Orientation::rightMirrored: originAt = at(ws - 1, hs - 1), dx = -srcStride, dy = -1; break;
        case Orientation::left: originAt = at(ws - 1, 0), dx = srcStride, dy = -1; break;
    }
    constexpr int tile = 64;
    for (int y0 = 0; y0 < hu; y0 += tile) {
        const int y1 = std::min(hu, y0 + tile);
        for (int x0 = 0; x0 < wu; x0 += tile) {
            const int x1 = std::min(wu, x0 + tile);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* s = src + originAt + y * dy + x0 * dx;
                std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStride + x0;
                for (int x = x0; x < x1; ++x, s += dx) *d++ = *s;
            }
        }
    }
}

struct Decoded {
    media::Frame frame;
    int64_t pts = 0;  // in the copy's time base: source time from the source's origin
};

// Scales decoded pictures to the copy's size in 8-bit 4:2:0 BT.709 and
// turns them upright. One thread at a time.
class Shaper {
public:
    Shaper(Size upright, Orientation o)
        : o_(o),
          width_(static_cast<int>(upright.width)),
          height_(static_cast<int>(upright.height)),
          storedWidth_(swaps(o) ? height_ : width_),
          storedHeight_(swaps(o) ? width_ : height_),
          stored_(storedWidth_, storedHeight_),
          upright_(width_, height_) {}
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;
    ~Shaper() { sws_freeContext(sws_); }

    media::Frame shape(const AVFrame* in) {
        const auto format = static_cast<AVPixelFormat>(in->format);
        const int flags = in->width > storedWidth_ ? SWS_AREA : SWS_BICUBIC;
        sws_ = sws_getCachedContext(sws_, in->width, in->height, format, storedWidth_, storedHeight_,
                                    AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
        if (!sws_) throw std::runtime_error("this picture format cannot be converted");
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
            // Read with the picture's own matrix and range, as the compositor
            // reads it (untagged HD is BT.709, smaller pictures BT.601);
            // write limited-range BT.709.
            const int space = in->colorspace == AVCOL_SPC_UNSPECIFIED
                                  ? (in->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG)
                                  : in->colorspace;
            const int fullRange = in->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                                  format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
            sws_setColorspaceDetails(sws_, sws_getCoefficients(space), fullRange, sws_getCoefficients(SWS_CS_ITU709),
                                     0, 0, 1 << 16, 1 << 16);
        } else {
            sws_setColorspaceDetails(sws_, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                                     0, 0, 1 << 16, 1 << 16);
        }
        media::Frame stored = stored_.make();
        media::check(sws_scale(sws_, in->data, in->linesize, 0, in->height, stored->data, stored->linesize));
        if (o_ == Orientation::up) return stored;
        media::Frame upright = upright_.make();
        for (int i = 0; i < 3; ++i) {
            const int w = i ? storedWidth_ / 2 : storedWidth_, h = i ? storedHeight_ / 2 : storedHeight_;
            turnPlane(stored->data[i], stored->linesize[i], w, h, upright->data[i], upright->linesize[i], o_);
        }
        return upright;
    }

private:
    Orientation o_;
    int width_, height_, storedWidth_, storedHeight_;
    // The same few buffers go round instead of fresh pages for every frame.
    VideoPipeline::YuvFrames stored_, upright_;
    SwsContext* sws_ = nullptr;
};

// A failure that lies in the source (damaged, unreadable), recorded so
// that the same source is not tried again.
struct SourceFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

media::CodecContext openEncoder(const Settings& s, Size size, AVRational timeBase, AVRational rate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(s.encoder.c_str());
    if (!codec) throw std::runtime_error("the encoder " + s.encoder + " is not available");
    media::CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    ctx->width = static_cast<int>(size.width);
    ctx->height = static_cast<int>(size.height);
    ctx->time_base = timeBase;
    if (rate.num > 0 && rate.den > 0) ctx->framerate = rate;
    VideoPipeline::encodeYuv420Bt709(ctx.get());
    ctx->gop_size = std::max(1, s.keyInterval);
    ctx->keyint_min = 1;
    ctx->max_b_frames = 0;
    ctx->refs = 1;
    av_opt_set(ctx->priv_data, "preset", s.preset.c_str(), 0);
    if (!s.tune.empty()) av_opt_set(ctx->priv_data, "tune", s.tune.c_str(), 0);
    av_opt_set_int(ctx->priv_data, "crf", s.crf, 0);
    // Every frame that is not a key frame refers to the one before it
    // alone; no frame is held back for reordering.
    av_opt_set(ctx->priv_data, "x264-params", "bframes=0:ref=1:scenecut=0:open-gop=0", 0);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("the encoder " + s.encoder + " would not start");
    return ctx;
}

// The source's pictures: its first video stream and a decoder for it.
struct SourcePictures {
    media::Input in;
    int index = -1;
    const AVStream* stream = nullptr;
    media::CodecContext decoder;
    double origin = 0;  // the source's clock: its container's start
    // Where the pictures should end, source time: a stream that stops well
    // before this was cut off. NaN when the file does not say.
    double end = NAN;

    SourcePictures(const fs::path& source, const VideoPipeline::SourceInfo& info, Size copySize, std::stop_token stop)
        : in(source, std::move(stop)) {
        in.completeStreamInfo(true);
        index = in.firstVideoStream();
        if (index < 0) throw CaptionError::notAVideo();
        in.readOnly(index);
        stream = in->streams[index];
        decoder = media::openDecoder(stream);
        if (!decoder) throw CaptionError::notAVideo();
        // Decoding the source is most of the work. Where the copy is at
        // most two thirds of the source's size, the deblocking and
        // sample-adaptive offset filters are left out: what they smooth is
        // averaged away when the picture is shrunk, and decoding a phone's
        // 4K HEVC takes a twentieth less.
        const Size upright = transformedSize(info.naturalSize, info.transform);
        if (std::min(copySize.width, copySize.height) * 1.5 <= std::min(std::abs(upright.width), std::abs(upright.height)))
            decoder->skip_loop_filter = AVDISCARD_ALL;
        origin = media::origin(in.get());
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            end = static_cast<double>(stream->duration + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0)) *
                      av_q2d(stream->time_base) -
                  origin;
    }

    // The copy's time base: the source stream's own.
    [[nodiscard]] AVRational timeBase() const {
        AVRational tb = stream->time_base;
        return tb.num > 0 && tb.den > 0 ? tb : AVRational{1, 90000};
    }
};

// The copy's file: the encoder and the MP4 it writes into.
struct CopyWriter {
    media::CodecContext encoder;
    VideoPipeline::OutputContext out;
    AVStream* stream = nullptr;

    CopyWriter(const fs::path& file, const Settings& settings, Size size, AVRational timeBase, AVRational rate)
        : encoder(openEncoder(settings, size, timeBase, rate)) {
        AVFormatContext* raw = nullptr;
        const std::string url = "file:" + fs::absolute(file).string();
        media::check(avformat_alloc_output_context2(&raw, nullptr, "mp4", url.c_str()));
        out.reset(raw);
        stream = avformat_new_stream(out.get(), nullptr);
        if (!stream) throw std::bad_alloc();
        media::check(avcodec_parameters_from_context(stream->codecpar, encoder.get()));
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = rate;
        media::check(avio_open2(&out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr));
        media::check(avformat_write_header(out.get(), nullptr));
    }

    void write(const AVFrame* picture) {
        media::check(avcodec_send_frame(encoder.get(), picture));
        VideoPipeline::writeEncoded(encoder.get(), out.get(), stream);
    }

    // Drains the encoder and closes the file whole.
    void finish() {
        write(nullptr);
        media::check(av_write_trailer(out.get()));
        media::check(avio_closep(&out->pb));
    }
};

// Decodes every picture of the source into `decoded`, stamped with its
// source time in the copy's time base, each moment once; reports the share
// read. Throws SourceFault for a source that cannot be read, is damaged or
// ends early.
void readPictures(SourcePictures& src, AVRational timeBase, double length, VideoPipeline::Channel<Decoded>& decoded,
                  VideoPipeline::Halt& halt, VideoPipeline::JobContext& job) {
    media::Packet packet = media::makePacket();
    media::Frame frame = media::makeFrame();
    int64_t lastPts = AV_NOPTS_VALUE;
    double lastTime = NAN;
    auto receive = [&]() -> bool {
        for (;;) {
            int r = avcodec_receive_frame(src.decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) throw SourceFault("a picture of the video cannot be decoded: " + media::errorText(r));
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                throw SourceFault("a picture of the video is damaged");
            const double t = media::frameTime(frame.get(), src.stream, src.origin);
            media::Frame taken = media::makeFrame();
            av_frame_move_ref(taken.get(), frame.get());
            if (!std::isfinite(t)) continue;
            const auto pts = static_cast<int64_t>(std::llround(t / av_q2d(timeBase)));
            if (lastPts != AV_NOPTS_VALUE && pts <= lastPts) continue;  // a repeated moment
            lastPts = pts;
            lastTime = t;
            job.publish(t / length);
            if (!decoded.push({std::move(taken), pts}, halt.token())) return false;
        }
    };
    bool going = true;
    while (going && !halt.requested()) {
        int r = av_read_frame(src.in.get(), packet.get());
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            if (halt.requested()) break;
            throw SourceFault("the video cannot be read: " + media::errorText(r));
        }
        if (packet->stream_index == src.index) {
            r = avcodec_send_packet(src.decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (r < 0 && r != AVERROR(EAGAIN))
                throw SourceFault("a picture of the video cannot be decoded: " + media::errorText(r));
            going = receive();
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (!going || halt.requested()) return;
    media::check(avcodec_send_packet(src.decoder.get(), nullptr));
    receive();
    if (!std::isfinite(lastTime)) throw SourceFault("the video holds no picture that can be decoded");
    if (std::isfinite(src.end) && lastTime < src.end - 1.0)
        throw SourceFault("the video ends early, at " + std::to_string(static_cast<int>(lastTime)) + " s of " +
                          std::to_string(static_cast<int>(src.end)) + " s; it may be damaged");
}

// Writes the copy of `source` to job.output(): read → scale and turn
// upright → encode, on three threads. Sets `sourceFault` when what failed
// was the source.
void transcode(const fs::path& source, const VideoPipeline::SourceInfo& info, VideoPipeline::JobContext& job,
               const Settings& settings, bool& sourceFault) {
    VideoPipeline::Halt halt(job.stopToken());
    const Size size = pictureSize(info);
    SourcePictures src(source, info, size, halt.token());
    const AVRational timeBase = src.timeBase();
    CopyWriter writer(job.output(), settings, size, timeBase, src.stream->avg_frame_rate);

    VideoPipeline::Channel<Decoded> decoded(4);
    VideoPipeline::Channel<media::Frame> shaped(3);
    VideoPipeline::Stages stages([&] {
        decoded.close();
        shaped.close();
        halt.request();
    });

    stages.start([&] {
        try {
            readPictures(src, timeBase, std::max(info.duration, 1e-3), decoded, halt, job);
        } catch (const SourceFault&) {
            sourceFault = true;
            halt.fail(std::current_exception());
        } catch (...) {
            halt.fail(std::current_exception());
        }
        decoded.close();
    });

    stages.start([&] {
        try {
            Shaper shaper(size, orientationOf(info));
            while (auto d = decoded.pop(halt.token())) {
                media::Frame picture = shaper.shape(d->frame.get());
                picture->pts = d->pts;
                if (!shaped.push(std::move(picture), halt.token())) break;
            }
        } catch (...) {
            halt.fail(std::current_exception());
        }
        shaped.close();
    });

    try {
        while (auto f = shaped.pop(halt.token())) writer.write(f->get());
    } catch (...) {
        halt.fail(std::current_exception());
    }
    stages.finish();
    halt.rethrow();
    if (job.stopRequested()) return;
    writer.finish();
}

}  // namespace

fs::path defaultRoot() { return files::programCache() / "Preview"; }

fs::path folder(const fs::path& root, const std::string& projectID) { return root / projectID; }

fs::path file(const fs::path& folder) { return folder / copyName; }

Size pictureSize(const VideoPipeline::SourceInfo& info) {
    const Size upright = transformedSize(info.naturalSize, info.transform);
    const double w = std::abs(upright.width), h = std::abs(upright.height);
    const double shorter = std::min(w, h);
    const double k = shorter > shortSide ? shortSide / shorter : 1.0;
    auto even = [](double v) { return std::max(2.0, 2 * std::round(v / 2)); };
    return {even(w * k), even(h * k)};
}

std::uint64_t expectedBytes(const VideoPipeline::SourceInfo& info) {
    const Size size = pictureSize(info);
    const double fps = std::isfinite(info.fps) && info.fps > 1 ? info.fps : 30;
    const double perSecond = std::max(size.width * size.height * fps * 0.04, 64e3);
    return static_cast<std::uint64_t>(std::ceil(std::max(info.duration, 0.0) * perSecond));
}

State state(const fs::path& folder, const fs::path& source) {
    const auto record = readRecord(folder);
    const auto now = stampOf(source);
    if (!record || !now || !(record->source == *now)) return State::missing;
    if (!record->ready) return State::failed;
    std::error_code ec;
    return fs::file_size(file(folder), ec) > 0 && !ec ? State::ready : State::missing;
}

std::optional<fs::path> find(const fs::path& folder, const fs::path& source) {
    if (state(folder, source) == State::ready) return file(folder);
    return std::nullopt;
}

void make(const fs::path& source, const fs::path& folder, std::stop_token stop, const VideoPipeline::Progress& progress,
          const Settings& settings) {
    const auto before = stampOf(source);
    if (!before) {
        std::error_code ec;
        (void)fs::status(source, ec);
        throw std::runtime_error(source.string() + ": " + (ec ? ec.message() : std::string("not a regular file")));
    }
    const files::Descriptor dir = files::privateFolder(folder);
    lockFolder(dir, folder, stop);
    // Made meanwhile by the maker that held the lock.
    switch (state(folder, source)) {
    case State::ready:
        if (progress) progress(1.0);
        return;
    case State::failed:
        throw std::runtime_error(readRecord(folder).value_or(Record{}).error);
    case State::missing:
        break;
    }
    removeStaleParts(folder);
    std::error_code ignored;
    fs::remove(folder / recordName, ignored);
    fs::remove(file(folder), ignored);

    const fs::path part = folder / (std::string(partPrefix) + Uuid::random().text().substr(0, 12) + std::string(partSuffix));
    bool sourceFault = false;
    try {
        const VideoPipeline::SourceInfo info = VideoPipeline::info(source);
        VideoPipeline::run([&](VideoPipeline::JobContext& job) { transcode(source, info, job, settings, sourceFault); },
                           part, stop, progress);
        if (stampOf(source) != before) throw std::runtime_error("the video changed while its preview copy was made");
        fs::rename(part, file(folder));
        writeRecord(folder, {*before, true, {}});
    } catch (const Cancelled&) {
        fs::remove(part, ignored);
        throw;
    } catch (const std::exception& e) {
        // Only this call's own part file: the copy's place was emptied
        // above, under the lock, and nobody else writes there meanwhile.
        fs::remove(part, ignored);
        // A fault of the source stays one until the source changes; a
        // failure to write may pass.
        if (const auto* c = dynamic_cast<const CaptionError*>(&e); c && c->kind() == CaptionError::Kind::notAVideo)
            sourceFault = true;
        if (sourceFault) {
            try {
                writeRecord(folder, {*before, false, e.what()});
            } catch (const std::exception&) {
            }
        }
        throw;
    }
}

void reserve(const fs::path& folder) { (void)files::privateFolder(folder); }

void remove(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace orvana::PreviewMedia
