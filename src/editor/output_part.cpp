/*
 * Runs the export and writes the subtitle texts for the Export tab, and edits the project's
 * quality and codec. An export saves the project, pauses the preview and hands a copy of the work
 * to the export controller, whose signals are passed on as this part's own. When the file is made,
 * the lines that did not change meanwhile are marked as known in the project. The subtitle texts
 * are built on each read from the project as Cuts::asOutput gives it, and subtitlesChanged tells
 * views when to read again.
 */
#include "editor/output_part.h"

#include "editor/app_settings.h"
#include "editor/editor_model.h"
#include "editor/export_controller.h"
#include "editor/qt_values.h"
#include "model/subtitles.h"
#include "render/fonts.h"

#include <QPointer>

#include <algorithm>

namespace orvana {

OutputPart::OutputPart(EditorModel& editor, ExportController* exports)
    : QObject(&editor), editor_(editor), exports_(exports) {
    // From here the controller is this part's child and is deleted with it.
    exports_->setParent(this);
    connect(&editor_, &EditorModel::assigned, this, &OutputPart::projectAssigned);
    connect(exports_, &ExportController::fractionChanged, this, &OutputPart::exportFractionChanged);
    connect(exports_, &ExportController::videoChanged, this, &OutputPart::exportedVideoChanged);
    connect(exports_, &ExportController::finished, this, &OutputPart::exportFinished);
    // The SRT text follows the user's choice of speaker labels.
    connect(&AppSettings::changes(), &AppSettings::srtSpeakerLabelsChanged, this, &OutputPart::subtitlesChanged);
    connect(exports_, &ExportController::failed, this,
            [this](const QString& message) { editor_.setErrorText(message.toStdString()); });
}

void OutputPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    // The name counts because fileStem is announced by the same signal.
    if (before.quality != now.quality || before.codec != now.codec || before.name != now.name) emit settingsChanged();
    if (before.lines != now.lines || before.trimStart != now.trimStart || before.trimEnd != now.trimEnd ||
        before.cuts != now.cuts || before.speakers != now.speakers)
        emit subtitlesChanged();
}

QString OutputPart::quality() const { return qs(rawText(editor_.project().quality)); }
void OutputPart::setQuality(const QString& raw) {
    auto v = qualityFromRaw(raw.toStdString());
    // An unknown name or the present value leaves the project alone, so no empty undo step comes
    // of it.
    if (v && *v != editor_.project().quality) editor_.editProject([&](Project& p) { p.quality = *v; }, {"Quality", {}});
}
QString OutputPart::codec() const { return qs(rawText(editor_.project().codec)); }
void OutputPart::setCodec(const QString& raw) {
    auto v = codecFromRaw(raw.toStdString());
    if (v && *v != editor_.project().codec) editor_.editProject([&](Project& p) { p.codec = *v; }, {"Video Format", {}});
}
QString OutputPart::fileStem() const { return qs(editor_.project().fileStem()); }

QString OutputPart::subtitleSRT() const {
    // Lines and trim are both taken from the converted project; mixing in the editor's own trim
    // would shift the text once there are cuts.
    const Project out = Cuts::asOutput(editor_.project());
    return qs(SubtitleWriter::srt(out.lines, out.trimStart, out.trimEnd, out.speakers, AppSettings().srtSpeakerLabels()));
}
QString OutputPart::subtitleVTT() const {
    const Project out = Cuts::asOutput(editor_.project());
    return qs(SubtitleWriter::vtt(out.lines, out.trimStart, out.trimEnd, SubtitleWriter::Timing::lines, out.speakers));
}
QString OutputPart::subtitleASS() const {
    FontLibrary fonts;
    const Project& p = editor_.project();
    const auto& prepared = editor_.prepared();
    // Until a video is prepared there is no source information, and the canvas is asked for
    // without it.
    const auto source = prepared ? std::optional(prepared->info) : std::nullopt;
    return qs(SubtitleWriter::ass(Cuts::asOutput(p), VideoPipeline::subtitleCanvas(p, source), assFont(fonts, p.style.font)));
}

void OutputPart::exportVideo() { exportVideo(std::nullopt, {}); }

void OutputPart::exportVideo(std::optional<std::filesystem::path> folder,
                             std::function<void(std::optional<std::filesystem::path>)> done) {
    // A call while an export runs ends here, and its `done` is not called.
    if (exports_->running()) return;
    editor_.saveNow();
    editor_.pause();
    editor_.setErrorText(std::nullopt);
    // The lines are copied as they are at the start, because the user can go on editing during the
    // export. The guarded pointer covers an editor that is gone by the end.
    auto finished = [guard = QPointer(&editor_), lines = editor_.project().lines,
                     done = std::move(done)](std::optional<std::filesystem::path> file) {
        if (file && guard) {
            Project p = guard->project();
            std::vector<Uuid> ids;
            // Whole lines are compared, not ids: a line whose text was corrected during the export
            // no longer equals its copy and is not marked, since the file shows the older text.
            for (const CaptionLine& l : lines)
                if (std::find(p.lines.begin(), p.lines.end(), l) != p.lines.end()) ids.push_back(l.id);
            p.markKnown(ids);
            // Assigned only when the marking changed something, so that a repeated export does not
            // set off the assigned signal for nothing.
            if (p.known != guard->project().known) guard->assign(std::move(p), nullptr);
        }
        // Outside the check above, so the caller hears of a failed export and of one that outlived
        // the editor too.
        if (done) done(std::move(file));
    };
    exports_->start(editor_.project(), editor_.videoFile(), std::move(folder), std::move(finished));
}

void OutputPart::cancelExport() { exports_->cancel(); }

void OutputPart::stop() { exports_->stop(); }

std::optional<double> OutputPart::exportFraction() const { return exports_->fraction(); }

const std::optional<std::filesystem::path>& OutputPart::exportedVideo() const { return exports_->video(); }

QString OutputPart::exportProgressText() const { return exports_->progressLine(); }

QVariant OutputPart::exportFractionValue() const {
    const auto f = exportFraction();
    return f ? QVariant(*f) : QVariant();
}

QString OutputPart::exportedVideoValue() const {
    const auto& file = exportedVideo();
    return file ? QString::fromStdString(file->string()) : QString();
}

}  // namespace orvana
