// The editor model is the state behind the editor of one open project: the
// project value being edited, the preview player with its live captioned
// preview, the play head, the recognition languages, and six kinds of
// background job (saving, refreshing and rebuilding the preview, the
// speech job that makes or re-times captions, exporting, finding the
// speaker for a Fill crop that follows faces; camera_commands.cpp). Every
// edit assigns a new project value and then
// runs one rule, changed(from), that schedules the save (600 ms after the
// last change) and either refreshes the preview's captions (40 ms after the
// last change) or, when the trim changed, rebuilds the preview (150 ms after
// the last change).
//
// The views read its properties and call its operations; every project
// field the views write is a property whose setter assigns the project, so
// a binding from QML runs changed(from) like a command does.
//
// Threading: the model lives on the main thread; every public function is
// called there and every signal is emitted there. Preparing the video,
// transcription and export run on worker threads that the model starts and,
// when it is destroyed, stops and joins; their reports come back as queued
// calls guarded by a QPointer, so a destroyed model is never touched
// (editor/background.h). The export's state is kept by an ExportController
// (editor/export_controller.h) that the model shows.
#pragma once

#include "editor/history.h"
#include "editor/lines_model.h"
#include "editor/look_part.h"
#include "editor/captions_part.h"
#include "editor/format_part.h"
#include "editor/output_part.h"
#include "editor/playback_part.h"
#include "editor/preview_media_queue.h"
#include "editor/preview_player.h"
#include "editor/services.h"
#include "library/store.h"
#include "model/project.h"
#include "speech/aligner.h"
#include "speech/transcriber.h"
#include "video/export.h"
#include "video/faces.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>

namespace orvana {

class ExportController;

class EditorModel : public QObject {
    Q_OBJECT

    // Absent values read as undefined in QML (a null QVariant).
    Q_PROPERTY(QVariant status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QVariant statusFraction READ statusFractionValue NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorTextValue WRITE setErrorTextValue NOTIFY errorTextChanged)
    // "Orvana can't save this project: the disk is full" while the latest
    // edits could not be written (they stay here, and every edit and
    // retrySave() try again); empty otherwise.
    Q_PROPERTY(QString saveProblem READ saveProblemValue NOTIFY saveProblemChanged)
    // The editor's parts, one per thing the user edits.
    Q_PROPERTY(orvana::LookPart* look READ look CONSTANT)
    Q_PROPERTY(orvana::OutputPart* output READ output CONSTANT)
    Q_PROPERTY(orvana::FormatPart* format READ format CONSTANT)
    Q_PROPERTY(orvana::CaptionsPart* captions READ captions CONSTANT)
    Q_PROPERTY(orvana::PlaybackPart* playback READ playback CONSTANT)
    // Undo and redo, with the menu texts ("Undo Delete Caption").
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)

    // Project fields. Each setter assigns the project with that one field
    // changed (nothing when equal); all notify through projectChanged.

public:
    using Services = EditorServices;

    EditorModel(Project project, ProjectStore& store, QObject* parent = nullptr);
    EditorModel(Project project, ProjectStore& store, Services services, QObject* parent = nullptr);
    ~EditorModel() override;

    // --- the project value -------------------------------------------------
    [[nodiscard]] const Project& project() const { return project_; }
    // Assigns the whole project, then runs changed(from) with the old value.
    // The change is one step of the undo history, named by `action`.
    void setProject(Project project, const EditHistory::Action& action = {"Edit", {}});
    // Assigns a copy of the project changed by `edit`, as one step.
    void editProject(const std::function<void(Project&)>& edit, const EditHistory::Action& action = {"Edit", {}});
    [[nodiscard]] std::filesystem::path videoFile() const;
    // Every assignment goes through here; a change without an action (the
    // language chosen on load, what a search found, undo and redo
    // themselves) is not a step.
    void assign(Project project, const EditHistory::Action* action);
    // A gesture that is one step when it ends (a drag): assigns `project`
    // without a step, and endDrag() records the whole gesture, from the
    // project when it began, as one step named by `action`. Any other step
    // ends it first.
    void drag(Project project, const EditHistory::Action& action);
    void endDrag();
    // Starts a save on a worker thread, or asks for one after the save on
    // its way.
    void saveNow();
    // Pauses the preview.
    void pause();

    // --- state ---------------------------------------------------------------
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] double time() const { return time_; }
    [[nodiscard]] Size canvas() const { return canvas_; }
    [[nodiscard]] const std::optional<std::string>& status() const { return status_; }
    [[nodiscard]] std::optional<double> statusFraction() const { return statusFraction_; }
    [[nodiscard]] const std::optional<std::string>& errorText() const { return errorText_; }
    void setErrorText(std::optional<std::string> text);
    void setStatus(std::optional<std::string> text, std::optional<double> fraction);
    [[nodiscard]] PreviewPlayer* player() const { return player_; }
    [[nodiscard]] LookPart* look() const { return look_.get(); }
    [[nodiscard]] OutputPart* output() const { return output_.get(); }
    [[nodiscard]] FormatPart* format() const { return format_.get(); }
    [[nodiscard]] CaptionsPart* captions() const { return captions_.get(); }
    [[nodiscard]] PlaybackPart* playback() const { return playback_.get(); }
    [[nodiscard]] const Services& services() const { return services_; }
    // Between load() and close(): background searches may start.
    [[nodiscard]] bool open() const { return open_; }
    // The speech job, one at a time, shown in the status line and stopped by
    // stopCaptions(): making or re-timing captions, finding pauses.
    [[nodiscard]] JobKind& speechJob();
    // The preview copy of the video, when it is ready.
    [[nodiscard]] std::filesystem::path previewPictures() const;
    [[nodiscard]] const std::optional<VideoPipeline::PreparedVideo>& prepared() const { return prepared_; }
    // The canvas captions are placed on: the preview's, or before the video
    // is prepared the one its shape gives.
    [[nodiscard]] Size placementCanvas() const;
    // The preview's canvas for the project as it is now.
    [[nodiscard]] Size previewCanvas() const;
    // The preview's facts, found by the playback part; each setter tells
    // of a change.
    void setTime(double t);
    void setPlaying(bool p);
    void setReady(bool r);
    void setCanvas(Size canvas);
    void setPrepared(std::optional<VideoPipeline::PreparedVideo> prepared);

    // --- operations ----------------------------------------------------------
    // Prepares the preview and the language list; may be called again (one
    // time observer, the language list loaded once, the preview rebuilt).
    Q_INVOKABLE void load();
    // Saves at once when there are edits to save (nothing is written
    // otherwise), pauses, removes the time observer and cancels the caption
    // and export jobs.
    Q_INVOKABLE void close();

    // --- the project on disk ----------------------------------------------------
    // Saving writes the project only while project.json still holds what
    // this model last read or wrote there (its base). When another program
    // changed the file meanwhile, that becomes the new base: the fields the
    // user changed here since the base (the edits not yet saved) are put on
    // top of it, and the rest shows what the other program wrote. The undo
    // history starts afresh then, so that no undo brings back what the
    // other program replaced.
    //
    // The project file as another program left it (the library's reload):
    // shown as above, unless it holds what this model wrote itself.
    void diskChanged(const Project& onDisk);
    // Edits that are not on disk yet (a save pending, or failed).
    [[nodiscard]] bool hasUnsavedEdits() const;
    [[nodiscard]] const std::optional<std::string>& saveProblem() const { return saveProblem_; }
    // Tries the save again at once (the "Retry" beside the save problem);
    // saved() or saveFailed() tells how it went.
    Q_INVOKABLE void retrySave();
    // Writes the edits not yet on disk before returning (waiting for a save
    // already on its way): for leaving the project, where hasUnsavedEdits()
    // and saveProblem() then say whether anything would be lost.
    void flushSave();
    // A save is on its way to disk.
    [[nodiscard]] bool saving() const;

    // --- undo and redo ---------------------------------------------------------
    // Each assigns the project once, like any edit; neither is itself a step.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    [[nodiscard]] bool canUndo() const { return history_.canUndo(); }
    [[nodiscard]] bool canRedo() const { return history_.canRedo(); }
    [[nodiscard]] QString undoText() const;
    [[nodiscard]] QString redoText() const;
    [[nodiscard]] const EditHistory& history() const { return history_; }

    // The captions tab's "Stop": stops the speech job (captions made or
    // re-timed, pauses looked for) and clears its status at once.
    Q_INVOKABLE void stopCaptions();

    // --- property accessors for views ------------------------------------------
    [[nodiscard]] QVariant statusValue() const;
    [[nodiscard]] QVariant statusFractionValue() const;
    [[nodiscard]] QString errorTextValue() const;
    [[nodiscard]] QString saveProblemValue() const;
    void setErrorTextValue(const QString& text);


signals:
    void readyChanged();
    void playingChanged();
    void timeChanged();
    void canvasChanged();
    void statusChanged();
    void errorTextChanged();
    void saveProblemChanged();
    void projectChanged();
    // The project was assigned (an edit, an undo, another program's change,
    // what a search found); `before` is the value it replaced. The parts
    // tell of their own fields from it.
    void assigned(const Project& before);
    void openChanged();
    void historyChanged();
    // A save was written (an observation point for tests and benchmarks).
    void saved();
    // A save could not be written (saveProblem says why).
    void saveFailed();

private:
    struct Jobs;
    void changed(const Project& old);
    // Records the change from `before` to the project now as one step.
    void record(const Project& before, const EditHistory::Action& action);
    void scheduleSave();
    void saveArrived();
    // Takes in what a save did; true when another program's change came in
    // and the edits still need writing.
    bool takeSaveResult(const SaveResult& result);
    [[nodiscard]] std::filesystem::path projectFolder() const { return store_.root() / project_.id.text(); }
    // Makes `onDisk` the base, with the edits made here since the old base on top.
    void takeDiskVersion(const Project& onDisk);
    void setSaveProblem(std::optional<std::string> text);

    Project project_;
    // The project as this model last read or wrote it on disk.
    Project base_;
    ProjectStore& store_;
    Services services_;
    PreviewPlayer* player_;

    double time_ = 0;
    bool playing_ = false;
    bool ready_ = false;
    Size canvas_{9, 16};
    std::optional<std::string> status_;
    std::optional<double> statusFraction_;
    std::optional<std::string> errorText_;
    std::optional<std::string> saveProblem_;
    bool saving_ = false;  // the store's change report during our own save is not another program's
    struct SaveInFlight {
        Project sent;
        std::future<SaveResult> result;
        int id = 0;
    };
    std::optional<SaveInFlight> inFlight_;
    bool saveAgain_ = false;  // edits or a retry came while a save was on its way
    int saveCount_ = 0;
    int saveConflicts_ = 0;   // other programs' changes met by the saves of one round
    std::optional<VideoPipeline::PreparedVideo> prepared_;
    EditHistory history_;
    bool open_ = false;
    std::optional<std::pair<Project, EditHistory::Action>> dragStart_;  // the project when a gesture began

    std::unique_ptr<LookPart> look_;
    std::unique_ptr<OutputPart> output_;
    std::unique_ptr<FormatPart> format_;
    std::unique_ptr<CaptionsPart> captions_;
    std::unique_ptr<PlaybackPart> playback_;
    std::unique_ptr<Jobs> jobs_;
};

}  // namespace orvana
