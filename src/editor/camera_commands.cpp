// The format part's camera path: finding the speaker in the background,
// and placing the picture by hand.
//
// What the search finds is derived from the video, not something the user
// did: it goes into the project without a step of the history, and keeps
// the shots the user placed by hand. The search runs on a worker at idle
// priority, beside the preview copy's, and is stopped when the project
// closes; destroying the part joins it.
#include "editor/format_part.h"
#include "editor/core_text.h"

#include "editor/editor_model.h"
#include "model/camera.h"
#include "model/speakers.h"
#include "render/picture.h"
#include "render/reframe.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace orvana {

namespace {

constexpr double slack = 1e-3;  // seconds two shot ends may be apart and still meet

// Whether the path's shots cover from…to without a gap.
bool covers(const CameraPath& path, double from, double to) {
    const auto& s = path.shots;
    if (s.empty() || s.front().start > from + slack || s.back().end < to - slack) return false;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i].start > s[i - 1].end + slack) return false;
    return true;
}

}  // namespace

double FormatPart::sourceTime() const {
    return editor_.project().cuts.empty() ? editor_.time() + editor_.project().trimStart : editor_.project().timeline().toSource(editor_.time());
}

double FormatPart::cropWidth() const {
    if (!editor_.prepared() || editor_.project().fill != FillMode::fill) return 1;
    const Size& stored = editor_.prepared()->info.naturalSize;
    const Size upright = uprightSize(static_cast<int>(stored.width), static_cast<int>(stored.height),
                                     Reframe::orientation(editor_.prepared()->info.transform));
    const Rect r = Reframe::videoRect(upright, editor_.canvas(), FillMode::fill, 0.5);
    return r.width > editor_.canvas().width ? editor_.canvas().width / r.width : 1.0;
}

bool FormatPart::canPlacePicture() const {
    return editor_.ready() && editor_.project().fill == FillMode::fill && editor_.project().camera.follow && cropWidth() < 1 - 1e-6 &&
           Camera::shotAt(editor_.project().camera, sourceTime()) != nullptr;
}

bool FormatPart::placedByHand() const {
    if (editor_.project().fill != FillMode::fill || !editor_.project().camera.follow) return false;
    const CameraShot* s = Camera::shotAt(editor_.project().camera, sourceTime());
    return s && s->manual;
}

double FormatPart::pictureCentre() const {
    if (editor_.project().fill != FillMode::fill) return 0.5;
    const double half = cropWidth() / 2;
    // Framed as the preview frames it: on whoever speaks.
    const Project& p = editor_.project();
    return std::clamp(Camera::centreAt(Camera::forTurns(p.camera, Speakers::turns(p.lines)), sourceTime()), half,
                      1 - half);
}

void FormatPart::dragPicture(double from, double dx) {
    if (!std::isfinite(from) || !std::isfinite(dx) || !canPlacePicture()) return;
    const double width = cropWidth();
    // The picture moves right when the crop looks further left.
    double centre = std::clamp(from - dx * width, width / 2, 1 - width / 2);
    centre = std::round(centre * 1e4) / 1e4;
    Project p = editor_.project();
    const CameraShot* shot = Camera::shotAt(p.camera, sourceTime());
    auto& placed = p.camera.shots[static_cast<std::size_t>(shot - p.camera.shots.data())].manual;
    if (placed == centre) return;
    placed = centre;
    editor_.drag(std::move(p), {"Place the Picture", {}});  // one step for the whole drag, when it ends
}

void FormatPart::endPictureDrag() { editor_.endDrag(); }

void FormatPart::resetPicture() {
    if (!placedByHand()) return;
    const double t = sourceTime();
    editor_.editProject(
        [&](Project& p) {
            const CameraShot* shot = Camera::shotAt(p.camera, t);
            p.camera.shots[static_cast<std::size_t>(shot - p.camera.shots.data())].manual.reset();
        },
        {"Reset to Automatic", {}});
}

bool FormatPart::followFaces() const { return editor_.project().camera.follow; }

void FormatPart::setFollowFaces(bool on) {
    if (on != editor_.project().camera.follow)
        editor_.editProject([&](Project& p) { p.camera.follow = on; }, {"Keep the Speaker in Frame", {}});
}

QVariant FormatPart::facesProgressValue() const { return facesProgress_ ? QVariant(*facesProgress_) : QVariant(); }

QString FormatPart::facesProblemValue() const {
    return facesProblem_ ? shownText(*facesProblem_) : QString();
}

void FormatPart::setFacesState(std::optional<double> progress, std::optional<std::string> problem) {
    if (progress == facesProgress_ && problem == facesProblem_) return;
    facesProgress_ = progress;
    if (progress) facesLine_.report(QCoreApplication::translate("FormatPart", "Finding the speaker…"), progress);
    else facesLine_.clear();
    facesProblem_ = std::move(problem);
    emit facesChanged();
}

void FormatPart::findFacesIfNeeded() {
    const Project& p = editor_.project();
    const bool wanted = editor_.open() && editor_.services().analyseFaces && p.fill == FillMode::fill &&
                        p.camera.follow && p.trimEnd > p.trimStart && !covers(p.camera, p.trimStart, p.trimEnd);
    if (!wanted) {
        if (facesSpan_) {
            faces_.requestStop();  // what it finds is dropped
            facesSpan_.reset();
            setFacesState(std::nullopt, std::nullopt);
        } else if (facesProgress_) {
            setFacesState(std::nullopt, facesProblem_);  // no longer waiting for the preview's copy
        }
        return;
    }
    const std::pair span{p.trimStart, p.trimEnd};
    if (facesSpan_ == span) return;  // already being searched
    // The search reads the preview's copy: the same pictures at the same
    // times, upright and at most 1280 pixels on the shorter side, so a 4K
    // phone video is searched at a fraction of the cost of decoding it.
    // While the copy is being made the search waits for it (its end calls
    // here again); without one, or where it cannot be read, it reads the
    // video itself.
    std::filesystem::path copy = editor_.previewPictures();
    const auto& media = editor_.services().previewMedia;
    if (copy.empty() && media && media->progress(p.id)) {
        setFacesState(0.0, std::nullopt);
        return;
    }
    faces_.begin();
    facesSpan_ = span;
    setFacesState(0.0, std::nullopt);
    background_.start(faces_, [analyse = editor_.services().analyseFaces, video = editor_.videoFile(), copy = std::move(copy),
                                           span](const auto& context) {
        runAtIdlePriority();  // the decoder's threads inherit it
        std::optional<VideoPipeline::FaceAnalysis> found;
        std::string problem;
        int shown = -1;  // the percentage last reported
        try {
            found = analyse(video, copy, span.first, span.second, context.stop(), [&](double f) {
                const int percent = static_cast<int>(std::floor(std::clamp(f, 0.0, 1.0) * 100));
                if (percent == shown) return;
                shown = percent;
                context.post([f](FormatPart& m) {
                    if (m.facesProgress_) m.setFacesState(f, std::nullopt);
                });
            });
        } catch (const std::exception& e) {
            problem = e.what();
        } catch (...) {
            problem = "unknown failure";
        }
        context.finish([found = std::move(found), problem, span, stop = context.stop()](FormatPart* m, bool current) {
            if (!m || !current) return;  // a newer search owns the state
            m->facesSpan_.reset();
            if (stop.stop_requested()) {
                m->setFacesState(std::nullopt, std::nullopt);
                return;
            }
            if (!found) {
                qWarning("The speaker could not be found in %s: %s", m->editor_.videoFile().c_str(), problem.c_str());
                m->setFacesState(std::nullopt, "The speaker could not be found, so the crop stays centred.");
                return;
            }
            std::vector<CameraShot> shots = VideoPipeline::cameraShots(*found);
            // A read failure half way: the rest is centred, and not searched
            // again at every opening.
            const double until = shots.empty() ? span.first : shots.back().end;
            if (until < span.second - slack) shots.push_back(CameraShot{until, span.second, 0.1, {}, std::nullopt, {}});
            Project p = m->editor_.project();
            p.camera.shots = Camera::withFound(p.camera, std::move(shots), span.first, span.second);
            m->setFacesState(std::nullopt, std::nullopt);
            m->editor_.assign(std::move(p), nullptr);  // found, not done by the user: no step
            emit m->facesFound();
        });
    });
}

}  // namespace orvana
