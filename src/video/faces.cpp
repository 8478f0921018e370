#include "video/faces.h"

#include "render/picture.h"
#include "render/reframe.h"
#include "video/media.h"
#include "video/pipeline.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace orvana::VideoPipeline {

namespace {

// Installed by opencv-data.
constexpr const char* cascadeFile = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";

// The histogram's pictures: small, since only their colours count.
constexpr int histogramWidth = 64, histogramHeight = 36;
// Half the summed difference of two normalised histograms (0 the same
// colours, 1 none in common) above which the picture changed shot.
constexpr double shotJump = 0.5;

using Histogram = std::array<double, 512>;  // 8 levels each of red, green and blue

// The top three bits of each colour form the bin number, red highest. A pixel with red 255, green
// 128 and blue 0 gives 7, 4 and 0, so bin 7 * 64 + 4 * 8 + 0 = 480. Counts are divided by the
// number of pixels, so the bins sum to 1, which distance() relies on.
Histogram histogram(const PixelBuffer& b) {
    Histogram h{};
    const PixelView v = const_cast<PixelBuffer&>(b).view();
    double n = 0;
    for (int y = 0; y < v.height; ++y) {
        const unsigned char* row = v.data + static_cast<std::ptrdiff_t>(y) * v.stride;
        for (int x = 0; x < v.width; ++x) {
            const unsigned char* p = row + 4 * x;  // B G R A
            h[static_cast<std::size_t>((p[2] >> 5) << 6 | (p[1] >> 5) << 3 | (p[0] >> 5))] += 1;
            n += 1;
        }
    }
    if (n > 0)
        for (double& c : h) c /= n;
    return h;
}

// When 60 % of the pixels move from one bin to another, the differences add up to 0.6 + 0.6 = 1.2,
// and halving gives 0.6, which is above shotJump.
double distance(const Histogram& a, const Histogram& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
    return d / 2;
}

cv::CascadeClassifier detector() {
    cv::CascadeClassifier c;
    if (!c.load(cascadeFile))
        throw std::runtime_error(std::string("The face detector's data is missing (") + cascadeFile +
                                 "); install the package opencv-data.");
    return c;
}

// Boxes are divided by the picture's size, so they hold at any resolution: in 640×360, a face 64
// pixels square at (320, 90) becomes 0.5, 0.25, 0.1 and about 0.18. A null or empty picture has no
// faces.
std::vector<FaceBox> detect(cv::CascadeClassifier& c, const unsigned char* grey, int width, int height,
                            int stride) {
    std::vector<FaceBox> out;
    if (!grey || width <= 0 || height <= 0) return out;
    // This wraps the caller's memory without copying it. The equalised picture goes into a
    // separate matrix, so the caller's pixels stay unchanged despite the cast.
    cv::Mat m(height, width, CV_8U, const_cast<unsigned char*>(grey), static_cast<std::size_t>(stride));
    cv::Mat even;
    cv::equalizeHist(m, even);
    std::vector<cv::Rect> found;
    // Faces down to a twentieth of the picture's shorter side.
    const int smallest = std::max(20, std::min(width, height) / 20);
    // The search window grows by 10 % per pass, and a face needs three overlapping hits to count,
    // which drops stray matches.
    c.detectMultiScale(even, found, 1.1, 3, 0, cv::Size(smallest, smallest));
    for (const auto& r : found)
        out.push_back({double(r.x) / width, double(r.y) / height, double(r.width) / width, double(r.height) / height});
    std::sort(out.begin(), out.end(),
              [](const FaceBox& a, const FaceBox& b) { return a.width * a.height > b.width * b.height; });
    return out;
}

// The mouth's patch of a face: the middle half of the box's lower third,
// made this small so that the detector's wobble of a pixel or two and the
// picture's noise count little, and levelled to its own mean so that a
// change of light is no movement.
constexpr int mouthWidth = 16, mouthHeight = 8;
using Mouth = std::array<float, mouthWidth * mouthHeight>;

std::optional<Mouth> mouthOf(const cv::Mat& grey, const FaceBox& f) {
    const int x0 = static_cast<int>(std::lround((f.x + f.width * 0.25) * grey.cols));
    const int x1 = static_cast<int>(std::lround((f.x + f.width * 0.75) * grey.cols));
    const int y0 = static_cast<int>(std::lround((f.y + f.height * 2 / 3) * grey.rows));
    const int y1 = static_cast<int>(std::lround((f.y + f.height) * grey.rows));
    const cv::Rect r = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (r.width < 4 || r.height < 2) return std::nullopt;
    cv::Mat small;
    cv::resize(grey(r), small, cv::Size(mouthWidth, mouthHeight), 0, 0, cv::INTER_AREA);
    Mouth m{};
    double sum = 0;
    for (int y = 0; y < mouthHeight; ++y)
        for (int x = 0; x < mouthWidth; ++x) sum += m[static_cast<std::size_t>(y * mouthWidth + x)] = small.at<unsigned char>(y, x);
    const auto mean = static_cast<float>(sum / static_cast<double>(m.size()));
    for (float& v : m) v -= mean;
    return m;
}

double moved(const Mouth& a, const Mouth& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
    return d / static_cast<double>(a.size()) / 255;
}

// A face seen lately, with its mouth, to measure a later picture's against.
struct Seen {
    double time = 0;
    FaceBox face;
    std::optional<Mouth> mouth;
};

// A face the detector missed in the picture before (small faces come and
// go) is measured against the last picture it was seen in, if that is this
// recent: a speaking mouth still differs, and a listener's still does not.
constexpr double seenLately = 0.45;  // seconds

// Each face's mouth movement since it was last seen: against the face seen
// lately that is nearest, within half its width, and of about its size.
// `seen` becomes the faces seen lately, these included.
void measureMouths(const cv::Mat& grey, double time, std::vector<FaceBox>& faces, std::vector<Seen>& seen) {
    std::erase_if(seen, [&](const Seen& s) { return time - s.time > seenLately; });
    std::vector<Seen> now;
    std::vector<bool> matched(seen.size(), false);
    for (FaceBox& f : faces) {
        Seen s{time, f, mouthOf(grey, f)};
        std::optional<std::size_t> match;
        double nearest = INFINITY;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const Seen& b = seen[i];
            const double d = std::hypot(f.centreX() - b.face.centreX(), f.centreY() - b.face.centreY());
            const bool similar = f.width < 1.5 * b.face.width && b.face.width < 1.5 * f.width;
            if (!matched[i] && similar && d < f.width / 2 && d < nearest) {
                nearest = d;
                match = i;
            }
        }
        if (match) {
            matched[*match] = true;
            if (s.mouth && seen[*match].mouth) f.mouth = moved(*s.mouth, *seen[*match].mouth);
        }
        s.face = f;
        now.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!matched[i]) now.push_back(std::move(seen[i]));
    seen = std::move(now);
}

}  // namespace

// Reads the cascade file anew on each call; analyseFaces keeps one classifier for its whole run
// instead.
std::vector<FaceBox> findFaces(const unsigned char* grey, int width, int height, int stride) {
    cv::CascadeClassifier c = detector();
    return detect(c, grey, width, height, stride);
}

namespace {

// Analyses source seconds from…to of the pictures in `file`, read by `clock`.
FaceAnalysis analyse(const std::filesystem::path& file, media::Clock clock, double from, double to,
                     const std::stop_token& stop, const std::function<void(double)>& progress,
                     const FaceOptions& options) {
    FaceAnalysis result;
    result.start = result.analysedUntil = std::max(0.0, from);
    cv::CascadeClassifier cascade = detector();
    const SourceInfo sourceInfo = info(file);
    const Orientation orientation = Reframe::orientation(sourceInfo.transform);

    media::PictureReader reader(file, stop, result.start, clock);
    const AVStream* stream = reader.in->streams[reader.index];
    const double o = reader.origin;
    const double every = 1.0 / std::max(0.1, options.samplesPerSecond);
    double nextSample = result.start;
    PicturePlacer small, tiny;
    PixelBuffer picture, colours;
    cv::Mat grey;
    std::optional<Histogram> last;
    std::vector<Seen> seen;  // the faces seen lately in this shot
    const double length = std::max(1e-6, to - result.start);

    try {
        media::decodeStream(reader.in, reader.index, reader.decoder.get(), [&](media::Frame f) {
            const double t = media::frameTime(f.get(), stream, o);
            if (!std::isfinite(t) || t < result.start - 1e-4) return true;
            if (t >= to) return false;
            if (f->width <= 0 || f->height <= 0) return true;
            const Size upright = uprightSize(f->width, f->height, orientation);

            colours.resize(histogramWidth, histogramHeight);
            tiny.place(colours.view(), *f, orientation, {0, 0, histogramWidth, histogramHeight}, false);
            Histogram h = histogram(colours);
            if (last && distance(*last, h) > shotJump) {
                result.shotChanges.push_back(t);
                nextSample = t;  // look at the new shot's first picture
                seen.clear();    // no mouth moves across a cut
            }
            last = h;

            if (t >= nextSample - 1e-4) {
                const int w = std::min(options.width, static_cast<int>(upright.width)) & ~1;
                const int hgt = std::max(2, static_cast<int>(std::lround(upright.height * w / upright.width)) & ~1);
                picture.resize(w, hgt);
                small.place(picture.view(), *f, orientation, {0, 0, double(w), double(hgt)}, false);
                PixelView v = picture.view();
                cv::Mat bgra(hgt, w, CV_8UC4, v.data, static_cast<std::size_t>(v.stride));
                cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
                std::vector<FaceBox> faces =
                    detect(cascade, grey.data, grey.cols, grey.rows, static_cast<int>(grey.step));
                if (options.mouths) measureMouths(grey, t, faces, seen);
                result.samples.push_back({t, std::move(faces)});
                while (nextSample <= t + 1e-4) nextSample += every;
            }
            result.analysedUntil = t;
            if (progress) progress(std::clamp((t - result.start) / length, 0.0, 1.0));
            return !stop.stop_requested();
        });
        // The whole stretch was read: the last picture lasts to its end.
        if (!stop.stop_requested()) result.analysedUntil = std::max(result.analysedUntil, to);
    } catch (const std::exception&) {
        // A read failure half way keeps what was found before it.
    }
    return result;
}

}  // namespace

FaceAnalysis analyseFaces(const std::filesystem::path& video, double from, double to, std::stop_token stop,
                          const std::function<void(double)>& progress, const FaceOptions& options) {
    return analyse(video, media::Clock::container, from, to, stop, progress, options);
}

FaceAnalysis analyseFaces(const std::filesystem::path& video, const std::filesystem::path& copy, double from,
                          double to, std::stop_token stop, const std::function<void(double)>& progress,
                          const FaceOptions& options) {
    if (copy.empty()) return analyseFaces(video, from, to, std::move(stop), progress, options);
    FaceAnalysis found;
    found.start = found.analysedUntil = std::max(0.0, from);
    try {
        found = analyse(copy, media::Clock::sourceTimes, from, to, stop, progress, options);
    } catch (const std::exception&) {
        if (stop.stop_requested()) return found;
        // A copy that cannot be opened: the video itself is read, as the
        // player does.
    }
    if (stop.stop_requested() || found.analysedUntil >= to) return found;
    // The copy could not be read on from here (damaged since it was
    // made): the rest comes from the video.
    const double restFrom = found.analysedUntil > found.start ? found.analysedUntil + 1e-3 : found.start;
    const double whole = std::max(1e-6, to - found.start);
    FaceAnalysis rest = analyse(
        video, media::Clock::container, restFrom, to, stop,
        [&](double f) {
            if (progress) progress(std::clamp((restFrom - found.start + f * (to - restFrom)) / whole, 0.0, 1.0));
        },
        options);
    found.samples.insert(found.samples.end(), rest.samples.begin(), rest.samples.end());
    found.shotChanges.insert(found.shotChanges.end(), rest.shotChanges.begin(), rest.shotChanges.end());
    found.analysedUntil = rest.analysedUntil;
    return found;
}

// Planning ends at analysedUntil rather than at the requested end, so an analysis cut short does
// not claim pictures it never saw.
std::vector<CameraShot> cameraShots(const FaceAnalysis& a) {
    return Camera::plan(a.samples, a.shotChanges, a.start, a.analysedUntil);
}

}  // namespace orvana::VideoPipeline
