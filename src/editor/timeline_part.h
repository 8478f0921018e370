// The timeline under the preview, its part of the editor: the sound's
// waveform peaks, the quiet stretches of the sound, and where a dragged
// time snaps to. The peaks are made once per video on a worker at idle
// priority and kept in the cache beside the preview copy (video/waveform.h);
// the quiet stretches come from the pause finder over the peaks' loudness
// and the words, found again when first asked after the words changed.
// The edits the timeline makes are the captions' and the format's
// commands; this part holds what only the timeline reads.
//
// Threading: the main thread, like the editor. Making the peaks runs on
// this part's worker, stopped and joined when it goes.
#pragma once

#include "editor/background.h"
#include "model/cuts.h"
#include "video/waveform.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvana {

class EditorModel;

class TimelinePart : public QObject {
    Q_OBJECT

    // The sound's peaks are here to draw; false while they are made and
    // for a video without sound.
    Q_PROPERTY(bool hasPeaks READ hasPeaks NOTIFY peaksChanged)
    // The peaks are being made (or read from the cache).
    Q_PROPERTY(bool makingPeaks READ makingPeaks NOTIFY peaksChanged)
    // Seconds of one frame of the video: the finest the timeline zooms to
    // and the step of its keys.
    Q_PROPERTY(double frameSeconds READ frameSeconds NOTIFY frameChanged)

public:
    explicit TimelinePart(EditorModel& editor);
    ~TimelinePart() override;

    [[nodiscard]] bool hasPeaks() const { return peaks_ && peaks_->hasSound(); }
    [[nodiscard]] bool makingPeaks() const { return making_; }
    // The peaks once made (null before); read-only, shared with views.
    [[nodiscard]] const std::shared_ptr<const Waveform::Peaks>& peaks() const { return peaks_; }
    [[nodiscard]] double frameSeconds() const;

    // The quiet stretches between words longer than a quarter of a second,
    // in source seconds; none without peaks.
    [[nodiscard]] const std::vector<Cut>& silences() const;
    // `seconds` moved onto the nearest snapping target (Snapping::targets,
    // the line `exceptLineID` left out, the trim's ends unless `trim`)
    // within `within` seconds, or as it is.
    Q_INVOKABLE double snapped(double seconds, const QString& exceptLineID, double within, bool trim = true) const;
    // The targets themselves, sorted, for a drag that snaps many times.
    [[nodiscard]] std::vector<double> snapTargets(const std::optional<Uuid>& exceptLine, bool trim) const;

    // Starts making the peaks (or reading them from the cache) unless they
    // are here or on their way.
    void load();

signals:
    void peaksChanged();
    void frameChanged();

private:
    void projectAssigned(const Project& before);

    EditorModel& editor_;
    std::shared_ptr<const Waveform::Peaks> peaks_;
    bool making_ = false;
    JobKind peaksJob_;
    mutable std::optional<std::vector<Cut>> silences_;  // found when first asked after the words changed
    // Last, so that its worker is stopped and joined before anything above goes.
    BackgroundJobs<TimelinePart> background_{this};
};

}  // namespace orvana
