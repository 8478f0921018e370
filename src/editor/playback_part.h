// The live preview, the preview pane's part of the editor: the player with
// the captions drawn in, the play head, the line at the play head, and the
// quick-to-seek copy of the video the player reads once it is made. It
// prepares the trimmed video again when the trim changes (150 ms after the
// last change) and redraws the paused frame when what is drawn changes (at
// once, then at most every 20 ms while it keeps changing, one frame at a
// time); the preview's facts it finds (the prepared video, its canvas, the
// play head) are the editor's, which the other parts read.
//
// Threading: the main thread, like the editor. Preparing the video runs on
// this part's worker, stopped and joined when it goes.
#pragma once

#include "editor/background.h"
#include "editor/job_progress.h"
#include "editor/preview_player.h"
#include "model/project.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <optional>

namespace orvana {

class EditorModel;

class PlaybackPart : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(QSizeF canvas READ canvas NOTIFY canvasChanged)
    Q_PROPERTY(orvana::PreviewPlayer* player READ player CONSTANT)
    // How far the preview copy of the video is, 0…1, while it is being
    // made (undefined otherwise): the preview plays from it once ready.
    Q_PROPERTY(QVariant previewMediaProgress READ previewMediaProgressValue NOTIFY previewMediaChanged)
    // A quiet note when the copy was not made for want of room on the disk
    // or in the cache's budget (the preview plays from the video); empty
    // otherwise.
    Q_PROPERTY(QString previewMediaNote READ previewMediaNote NOTIFY previewMediaChanged)
    // "Preparing smooth playback… 40 % — about 3 min left" while it is
    // made, else empty.
    Q_PROPERTY(QString previewMediaProgressText READ previewMediaProgressText NOTIFY previewMediaChanged)
    Q_PROPERTY(int currentLineIndex READ currentLineIndexValue NOTIFY currentLineIndexChanged)

public:
    explicit PlaybackPart(EditorModel& editor);
    ~PlaybackPart() override;

    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool playing() const;
    [[nodiscard]] double time() const;
    [[nodiscard]] QSizeF canvas() const;
    [[nodiscard]] PreviewPlayer* player() const;
    [[nodiscard]] QVariant previewMediaProgressValue() const;
    [[nodiscard]] QString previewMediaNote() const;
    [[nodiscard]] QString previewMediaProgressText() const;
    // The line shown at the play head (held a little past its end).
    [[nodiscard]] std::optional<std::size_t> currentLineIndex() const;
    [[nodiscard]] int currentLineIndexValue() const;  // -1 when none

    // Plays, or pauses; at the end it plays from the start. Nothing plays
    // when the cuts leave nothing.
    Q_INVOKABLE void togglePlay();
    // Moves the play head to `seconds` of the output, held to it.
    Q_INVOKABLE void seek(double seconds);
    // Plays the output from `from` and pauses once it reaches `to`
    // (seconds), as for hearing one line; a pause, a seek or a play by the
    // user meanwhile ends the span.
    Q_INVOKABLE void playSpan(double from, double to);
    // Moves the play head to where the line with this id starts in the
    // output and makes it the current line while the play head stays in
    // it, ahead of an earlier line still held there (a match the user went
    // to is the line shown as current). Nothing for a line that is gone.
    Q_INVOKABLE void seekToLine(const QString& lineID);

    // Follows the play head, asks for the preview copy and prepares the
    // video; `then` runs once it is prepared (or could not be).
    void load(std::function<void()> then);
    // Stops following the play head.
    void close();

signals:
    void readyChanged();
    void playingChanged();
    void timeChanged();
    void canvasChanged();
    void previewMediaChanged();
    void currentLineIndexChanged();
    // Observation points for tests and benchmarks: the preview's captions
    // were replaced (a refresh), the preview was prepared again (after a
    // load or a trim change; `ok` false when preparing failed).
    void previewRefreshed();
    void previewRebuilt(bool ok);

private:
    void projectAssigned(const Project& before);
    void refresh();
    void rebuild(std::function<void()> then = {});
    void onTimeReport(double seconds);
    void updateCurrentLine();
    [[nodiscard]] PreviewPlayer::Overlay overlay() const;
    // The timeline the player plays (kept pieces in seconds from the trim's
    // start); none without cuts.
    [[nodiscard]] Cuts::Timeline playerTimeline() const;

    EditorModel& editor_;
    QTimer refresh_, rebuild_;
    QElapsedTimer sinceRefresh_;  // since the last refresh; invalid before the first
    bool refreshing_ = false;     // a refresh's seek is on its way
    bool refreshAgain_ = false;   // what is drawn changed meanwhile: refresh once it is done
    JobKind rebuilding_;  // preparing the preview for the trim
    std::optional<int> observer_;
    int currentLine_ = -1;
    std::optional<double> stopAt_;  // where playSpan() pauses
    std::optional<Uuid> chosenLine_;  // seekToLine's line, until the next seek
    JobProgress previewLine_;  // the preview copy's progress, as it is told
    // Last, so that its workers are stopped and joined before anything
    // above goes.
    BackgroundJobs<PlaybackPart> background_{this};
};

}  // namespace orvana
