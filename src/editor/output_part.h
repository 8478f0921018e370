// What the project is made into, the Export tab's part of the editor: the
// video's quality and codec and the file's name, the export with its
// progress, and the subtitle files. It reads the project from the editor
// and changes it through the editor's one assignment path; the subtitle
// texts are made again only when the captions, the trim or the cuts change.
//
// Threading: the main thread, like the editor. The export runs on the
// export controller's worker (editor/export_controller.h).
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <optional>

namespace orvana {

class EditorModel;
class ExportController;
struct Project;

class OutputPart : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString quality READ quality WRITE setQuality NOTIFY settingsChanged)  // "hd", "uhd"
    Q_PROPERTY(QString codec READ codec WRITE setCodec NOTIFY settingsChanged)        // "h264", "hevc"
    Q_PROPERTY(QString fileStem READ fileStem NOTIFY settingsChanged)
    // The export's progress, 0…1, while it runs (undefined otherwise), and
    // the file it made (empty until then).
    Q_PROPERTY(QVariant exportFraction READ exportFractionValue NOTIFY exportFractionChanged)
    // The export's progress with its time left; empty when none runs.
    Q_PROPERTY(QString exportProgressText READ exportProgressText NOTIFY exportFractionChanged)
    Q_PROPERTY(QString exportedVideo READ exportedVideoValue NOTIFY exportedVideoChanged)
    Q_PROPERTY(QString subtitleSRT READ subtitleSRT NOTIFY subtitlesChanged)
    Q_PROPERTY(QString subtitleVTT READ subtitleVTT NOTIFY subtitlesChanged)

public:
    explicit OutputPart(EditorModel& editor, ExportController* exports);

    [[nodiscard]] QString quality() const;
    void setQuality(const QString& raw);
    [[nodiscard]] QString codec() const;
    void setCodec(const QString& raw);
    [[nodiscard]] QString fileStem() const;
    // Subtitle files follow the output's timeline, cuts and all, and name
    // the speakers: WebVTT voice spans, and in SRT the speaker's name where
    // it changes when the user asked for it (AppSettings::srtSpeakerLabels).
    [[nodiscard]] QString subtitleSRT() const;
    [[nodiscard]] QString subtitleVTT() const;
    // The ASS script `orvana-cli subtitles --format ass` writes: the video's
    // font and the export's canvas. Resolves the font each time, so it is
    // read when saving rather than bound like the texts above.
    [[nodiscard]] QString subtitleASS() const;

    // Exports the project as it is now into `folder` (or the exports
    // folder), after saving it and pausing the preview; `done` gets the file
    // or nothing, exactly once per started export, on the main thread, even
    // when the editor is gone by then. An export says "these captions are
    // right": once it is made, its lines that are still as they were are
    // known (not a step of the history). Does nothing while one runs.
    void exportVideo(std::optional<std::filesystem::path> folder,
                     std::function<void(std::optional<std::filesystem::path>)> done = {});
    // The same for views: the result arrives as exportFinished.
    Q_INVOKABLE void exportVideo();
    // The export tab's "Cancel": cancels the export and clears its progress at once.
    Q_INVOKABLE void cancelExport();
    // Stops a running export (the editor is closing).
    void stop();
    [[nodiscard]] std::optional<double> exportFraction() const;
    [[nodiscard]] const std::optional<std::filesystem::path>& exportedVideo() const;
    [[nodiscard]] QVariant exportFractionValue() const;
    [[nodiscard]] QString exportProgressText() const;
    [[nodiscard]] QString exportedVideoValue() const;

signals:
    void settingsChanged();
    void subtitlesChanged();
    void exportFractionChanged();
    void exportedVideoChanged();
    // A started export ended: the file, or an empty string when it failed
    // or was cancelled. Emitted once per started export.
    void exportFinished(const QString& file);

private:
    void projectAssigned(const Project& before);

    EditorModel& editor_;
    ExportController* exports_;  // a child of this part
};

}  // namespace orvana
