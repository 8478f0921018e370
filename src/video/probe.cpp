// Probing a source and clamping a trim range to it.
#include "video/pipeline.h"

#include "model/error.h"
#include "video/media.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>

namespace orvana::VideoPipeline {

namespace {

double seconds(AVRational r) { return r.den != 0 ? av_q2d(r) : 0; }

double nominalFrameRate(const AVStream* s) {
    if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) return av_q2d(s->avg_frame_rate);
    if (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0) return av_q2d(s->r_frame_rate);
    return 0;
}

// FFmpeg's display matrix is the container's 3×3 matrix as stored in the
// file, [a b u; c d v; tx ty w], with a…d, tx and ty in 16.16 fixed point.
// It maps stored pixels to display pixels the same way as our
// AffineTransform, so the entries carry over unchanged.
AffineTransform displayTransform(const AVStream* s) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return {};
    const auto* m = reinterpret_cast<const int32_t*>(data);
    auto fixed = [](int32_t v) { return v / 65536.0; };
    return {fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7])};
}

}  // namespace

SourceInfo info(const std::filesystem::path& video) {
    media::Input in(video, {}, true);
    in.completeStreamInfo(true);
    int v = in.firstVideoStream();
    if (v < 0) throw CaptionError::notAVideo();
    const AVStream* s = in->streams[v];

    double duration = std::nan("");
    if (in->duration != AV_NOPTS_VALUE) duration = static_cast<double>(in->duration) / AV_TIME_BASE;
    else if (s->duration != AV_NOPTS_VALUE) duration = static_cast<double>(s->duration) * seconds(s->time_base);
    if (!std::isfinite(duration) || duration <= 0) throw CaptionError::notAVideo();

    SourceInfo info;
    info.duration = duration;
    info.naturalSize = {static_cast<double>(s->codecpar->width), static_cast<double>(s->codecpar->height)};
    if (info.naturalSize.width <= 0 || info.naturalSize.height <= 0) throw CaptionError::notAVideo();
    info.transform = displayTransform(s);
    info.fps = nominalFrameRate(s);
    info.hasAudio = in.firstAudioStream() >= 0;
    return info;
}

PreparedVideo prepare(const std::filesystem::path& video, double trimStart, double trimEnd) {
    PreparedVideo p{.source = video, .info = info(video)};
    double duration = p.info.duration;
    // A trim that is not a number (a damaged project) means "from the start"
    // and "to the end".
    if (std::isnan(trimStart)) trimStart = 0;
    if (std::isnan(trimEnd)) trimEnd = duration;
    p.start = std::min(std::max(trimStart, 0.0), std::max(duration - 0.05, 0.0));
    p.end = std::min(std::max(trimEnd, p.start + 0.05), duration);
    return p;
}

std::int32_t frameRate(const SourceInfo& info) {
    if (!std::isfinite(info.fps) || info.fps <= 1) return 30;
    return static_cast<std::int32_t>(std::clamp(std::round(info.fps), 15.0, 60.0));
}

}  // namespace orvana::VideoPipeline
