/*
 * Gets the waveform peaks on a worker, from the cache or from the video, and derives from them on
 * demand the silences that dragged times snap to. The worker hands its result back to the part,
 * which then drops the silences found so far. A project change that touches the words or the trim
 * drops them too. The next call of silences(), directly or through snapped() and snapTargets(),
 * finds them again.
 */
#include "editor/timeline_part.h"

#include "editor/editor_model.h"
#include "model/timing.h"
#include "speech/pauses.h"
#include "video/preview_media.h"

#include <QDebug>

#include <cmath>

namespace orvana {

namespace {

// Every word heard, fillers too, as the pause finder wants them.
std::vector<Word> allWords(const Project& p) {
    std::vector<Word> out = p.fillers;
    for (const CaptionLine& l : p.lines) out.insert(out.end(), l.words.begin(), l.words.end());
    return out;
}

}  // namespace

TimelinePart::TimelinePart(EditorModel& editor) : editor_(editor) {
    connect(&editor_, &EditorModel::assigned, this, &TimelinePart::projectAssigned);
    connect(&editor_, &EditorModel::readyChanged, this, &TimelinePart::frameChanged);
}

TimelinePart::~TimelinePart() = default;

// Lines, fillers and the trim are all that silences() reads from the project, so other edits, such
// as one of the cuts, keep the list already found.
void TimelinePart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    if (before.lines != now.lines || before.fillers != now.fillers || before.trimStart != now.trimStart ||
        before.trimEnd != now.trimEnd)
        silences_.reset();
}

// Falls back to a thirtieth of a second when no video is prepared or its rate is zero, negative or
// not finite. At 25 frames a second the result is 0.04.
double TimelinePart::frameSeconds() const {
    const double fps = editor_.prepared() ? editor_.prepared()->info.fps : 0;
    return fps > 0 && std::isfinite(fps) ? 1 / fps : 1.0 / 30;
}

const std::vector<Cut>& TimelinePart::silences() const {
    if (!silences_) {
        // Stored empty before the peaks are looked at, so a call without sound is remembered too
        // and later calls return at once.
        silences_.emplace();
        if (hasPeaks()) {
            const Project& p = editor_.project();
            PauseFinder::Levels levels{0, std::vector<double>(peaks_->loudness.begin(), peaks_->loudness.end())};
            PauseFinder::Settings settings;
            settings.longerThan = 0.25;
            settings.margin = 0;
            *silences_ = PauseFinder::find(levels, allWords(p), p.trimStart, p.trimEnd, settings);
        }
    }
    return *silences_;
}

double TimelinePart::snapped(double seconds, const QString& exceptLineID, double within, bool trim) const {
    std::optional<Uuid> except;
    // Text that does not parse as an id leaves this empty, and then no line is left out.
    if (!exceptLineID.isEmpty()) except = Uuid::parse(exceptLineID.toStdString());
    return Snapping::nearest(snapTargets(except, trim), seconds, within).value_or(seconds);
}

std::vector<double> TimelinePart::snapTargets(const std::optional<Uuid>& exceptLine, bool trim) const {
    return Snapping::targets(editor_.project(), silences(), exceptLine, trim);
}

void TimelinePart::load() {
    if (peaks_ || making_) return;
    // Set before the signal, so a view that reads makingPeaks in its handler sees true, and a
    // load() called from there returns at once.
    making_ = true;
    emit peaksChanged();
    const auto& root = editor_.services().peaksRoot;
    std::filesystem::path folder = root.empty() ? std::filesystem::path() : PreviewMedia::folder(root, editor_.project().id.text());
    // The project's cache folder is made here, as the preview copy's queue
    // makes it; the peaks go into it only while it is there, so a project
    // deleted meanwhile (its folder removed) leaves nothing behind.
    try {
        if (!folder.empty()) PreviewMedia::reserve(folder);
    } catch (const std::exception& e) {
        qWarning() << "the waveform will not be kept:" << e.what();
        // An empty folder means no cache: the worker then neither looks for kept peaks nor saves
        // the new ones.
        folder.clear();
    }
    peaksJob_.begin();
    background_.start(peaksJob_, [video = editor_.videoFile(), folder](const auto& context) {
        runAtIdlePriority();
        std::shared_ptr<const Waveform::Peaks> peaks;
        try {
            if (!folder.empty())
                if (auto kept = Waveform::load(folder, video)) peaks = std::make_shared<const Waveform::Peaks>(std::move(*kept));
            if (!peaks) {
                peaks = std::make_shared<const Waveform::Peaks>(Waveform::compute(video, context.stop()));
                if (!folder.empty() && std::filesystem::is_directory(folder)) {
                    try {
                        Waveform::save(*peaks, folder, video);
                    } catch (const std::exception& e) {
                        // Made again next time; a folder removed with its project is no failure.
                        if (std::filesystem::is_directory(folder)) qWarning() << "the waveform could not be kept:" << e.what();
                    }
                }
            }
        } catch (const std::exception&) {
            // No video to read, or stopped: the timeline draws no waveform.
            peaks.reset();
        }
        context.finish([peaks](TimelinePart* part, bool current) {
            if (!part || !current) return;
            part->making_ = false;
            part->peaks_ = peaks ? peaks : std::make_shared<const Waveform::Peaks>();
            // Silences asked for while the peaks were being made were remembered as an empty list.
            // They have to go before peaksChanged makes anyone ask again.
            part->silences_.reset();
            emit part->peaksChanged();
        });
    });
}

}  // namespace orvana
