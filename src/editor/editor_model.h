// The editor of one open project: a small core and its parts.
//
// The core (this class) owns the project value being edited, the undo
// history, saving, and the one assignment path every change goes through:
// assign() records the step, then tells the parts (assigned(before)) and
// schedules the save, 600 ms after the last change. It also holds what
// several parts read: the preview's facts (the prepared video, its canvas,
// the play head, the player), the status line of the speech job with its
// error text, and whether the editor is open.
//
// The parts, one per thing the user edits, are QML properties of the core,
// each a QObject with its header as its contract:
//   captions  the lines and their commands, language, words for the video,
//             the words to check and the misspelled ones; its find helper
//             (captions.find) finds and replaces over the lines
//   look      the captions' style and how the preview shows the apps' areas
//   format    name, shape, fill, trim, cuts, the crop following the speaker
//   output    quality, codec, the export, the subtitle files
//   playback  the live preview: player, play head, the line at the play head
//   timeline  the sound's waveform under the preview and where drags snap
//   speakers  who speaks: the speakers' names and colours, each line's
//             speaker, finding them again from the sound
// A part reads the project from the core and changes it through the core
// (editProject, assign, drag); it tells only of its own fields, from the
// value before each assignment. Parts depend on the core, never on each
// other; what two of them need lives here. The core orchestrates opening
// and closing the editor; it knows nothing of the views.
//
// A new field of the project: listed in model/project_fields.h (the file,
// undo, the merge of another program's change), then read, written and told
// of by the part whose tab shows it.
//
// Threading: the editor lives on the main thread; every public function is
// called there and every signal is emitted there. Saving runs on the core's
// worker, the parts' long work on theirs; all are stopped and joined when
// the editor goes, parts first (editor/background.h).
#pragma once

#include "editor/captions_part.h"
#include "editor/format_part.h"
#include "editor/history.h"
#include "editor/job_progress.h"
#include "editor/look_part.h"
#include "editor/output_part.h"
#include "editor/playback_part.h"
#include "editor/preview_player.h"
#include "editor/services.h"
#include "editor/speakers_part.h"
#include "editor/timeline_part.h"
#include "library/store.h"
#include "model/project.h"
#include "video/pipeline.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace orvana {

class EditorModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(orvana::CaptionsPart* captions READ captions CONSTANT)
    Q_PROPERTY(orvana::LookPart* look READ look CONSTANT)
    Q_PROPERTY(orvana::FormatPart* format READ format CONSTANT)
    Q_PROPERTY(orvana::OutputPart* output READ output CONSTANT)
    Q_PROPERTY(orvana::PlaybackPart* playback READ playback CONSTANT)
    Q_PROPERTY(orvana::TimelinePart* timeline READ timeline CONSTANT)
    Q_PROPERTY(orvana::SpeakersPart* speakers READ speakers CONSTANT)
    // The speech job's line ("Listening…") and share done; undefined when
    // none runs.
    Q_PROPERTY(QVariant status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QVariant statusFraction READ statusFractionValue NOTIFY statusChanged)
    // The status with its share done and time left, as the window shows it
    // ("Listening… 40 % — about 12 min left", editor/job_progress.h).
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorTextValue WRITE setErrorTextValue NOTIFY errorTextChanged)
    // "Orvana can't save this project: the disk is full" while the latest
    // edits could not be written (they stay here, and every edit and
    // retrySave() try again); empty otherwise.
    Q_PROPERTY(QString saveProblem READ saveProblemValue NOTIFY saveProblemChanged)
    // Undo and redo, with the menu texts ("Undo Delete Caption").
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)

public:
    using Services = EditorServices;

    EditorModel(Project project, ProjectStore& store, QObject* parent = nullptr);
    EditorModel(Project project, ProjectStore& store, Services services, QObject* parent = nullptr);
    ~EditorModel() override;

    [[nodiscard]] CaptionsPart* captions() const { return captions_.get(); }
    [[nodiscard]] LookPart* look() const { return look_.get(); }
    [[nodiscard]] FormatPart* format() const { return format_.get(); }
    [[nodiscard]] OutputPart* output() const { return output_.get(); }
    [[nodiscard]] PlaybackPart* playback() const { return playback_.get(); }
    [[nodiscard]] TimelinePart* timeline() const { return timeline_.get(); }
    [[nodiscard]] SpeakersPart* speakers() const { return speakers_.get(); }

    // --- opening and closing -------------------------------------------------
    // Prepares the preview, then the language list; may be called again
    // (one time observer, the language list loaded once, the preview
    // rebuilt).
    Q_INVOKABLE void load();
    // Saves at once when there are edits to save (nothing is written
    // otherwise), pauses, and stops the speech job, the export and the
    // search for the speaker.
    Q_INVOKABLE void close();
    // Between load() and close(): background searches may start.
    [[nodiscard]] bool open() const { return open_; }

    // --- the project value and the one way it changes ------------------------
    [[nodiscard]] const Project& project() const { return project_; }
    [[nodiscard]] std::filesystem::path videoFile() const;
    [[nodiscard]] const Services& services() const { return services_; }
    // Every assignment goes through here: the step recorded (named by
    // `action`; none for a change the user did not make: the language
    // chosen on load, what a search found, undo and redo themselves), the
    // parts told, the save scheduled.
    void assign(Project project, const EditHistory::Action* action);
    // Assigns the whole project as one step.
    void setProject(Project project, const EditHistory::Action& action = {"Edit", {}});
    // Assigns a copy of the project changed by `edit`, as one step: lines
    // gone are no longer known, and cuts the trim left behind are dropped,
    // as the file would read them back.
    void editProject(const std::function<void(Project&)>& edit, const EditHistory::Action& action = {"Edit", {}});
    // A gesture that is one step when it ends (a drag): assigns `project`
    // without a step, and endDrag() records the whole gesture, from the
    // project when it began, as one step named by `action`. Any other step
    // ends it first.
    void drag(Project project, const EditHistory::Action& action);
    void endDrag();

    // --- undo and redo -------------------------------------------------------
    // Each assigns the project once, like any edit; neither is itself a step.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    [[nodiscard]] bool canUndo() const { return history_.canUndo(); }
    [[nodiscard]] bool canRedo() const { return history_.canRedo(); }
    [[nodiscard]] QString undoText() const;
    [[nodiscard]] QString redoText() const;
    [[nodiscard]] const EditHistory& history() const { return history_; }

    // --- the project on disk (saving.cpp) ------------------------------------
    // Saving writes the project only while project.json still holds what
    // this editor last read or wrote there (its base). When another program
    // changed the file meanwhile, that becomes the new base: the fields the
    // user changed here since the base (the edits not yet saved) are put on
    // top of it, and the rest shows what the other program wrote. The undo
    // history starts afresh then, so that no undo brings back what the
    // other program replaced.
    //
    // The project file as another program left it (the library's reload):
    // shown as above, unless it holds what this editor wrote itself.
    void diskChanged(const Project& onDisk);
    // Starts a save on a worker thread, or asks for one after the save on
    // its way.
    void saveNow();
    // Writes the edits not yet on disk before returning (waiting for a save
    // already on its way): for leaving the project, where hasUnsavedEdits()
    // and saveProblem() then say whether anything would be lost.
    void flushSave();
    // Tries the save again at once (the "Retry" beside the save problem);
    // saved() or saveFailed() tells how it went.
    Q_INVOKABLE void retrySave();
    // Edits that are not on disk yet (a save pending, or failed).
    [[nodiscard]] bool hasUnsavedEdits() const;
    // A save is on its way to disk.
    [[nodiscard]] bool saving() const;
    [[nodiscard]] const std::optional<std::string>& saveProblem() const { return saveProblem_; }

    // --- the speech job's status line and the error text ---------------------
    // The speech job, one at a time, shown in the status line and stopped by
    // stopCaptions(): captions made or re-timed, pauses looked for.
    [[nodiscard]] JobKind& speechJob();
    // The captions tab's "Stop": stops the speech job and clears its status
    // at once.
    Q_INVOKABLE void stopCaptions();
    [[nodiscard]] const std::optional<std::string>& status() const { return status_; }
    [[nodiscard]] std::optional<double> statusFraction() const { return statusFraction_; }
    void setStatus(std::optional<std::string> text, std::optional<double> fraction);
    [[nodiscard]] const std::optional<std::string>& errorText() const { return errorText_; }
    void setErrorText(std::optional<std::string> text);

    // --- the preview's facts, found by the playback part, read by all --------
    [[nodiscard]] PreviewPlayer* player() const { return player_; }
    [[nodiscard]] const std::optional<VideoPipeline::PreparedVideo>& prepared() const { return prepared_; }
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] double time() const { return time_; }  // output seconds at the play head
    [[nodiscard]] Size canvas() const { return canvas_; }
    // The preview's canvas for the project as it is now.
    [[nodiscard]] Size previewCanvas() const;
    // The canvas captions are placed on: the preview's, or before the video
    // is prepared the one its shape gives.
    [[nodiscard]] Size placementCanvas() const;
    // The preview copy of the video, when it is ready.
    [[nodiscard]] std::filesystem::path previewPictures() const;
    // Pauses the preview.
    void pause();
    // Each setter tells of a change.
    void setPrepared(std::optional<VideoPipeline::PreparedVideo> prepared);
    void setReady(bool r);
    void setPlaying(bool p);
    void setTime(double t);
    void setCanvas(Size canvas);

    // --- property accessors for views ----------------------------------------
    [[nodiscard]] QVariant statusValue() const;
    [[nodiscard]] QVariant statusFractionValue() const;
    [[nodiscard]] QString statusLine() const { return statusProgress_.line(); }
    [[nodiscard]] QString errorTextValue() const;
    void setErrorTextValue(const QString& text);
    [[nodiscard]] QString saveProblemValue() const;

signals:
    // The project was assigned (an edit, an undo, another program's change,
    // what a search found); `before` is the value it replaced. The parts
    // tell of their own fields from it.
    void assigned(const Project& before);
    void openChanged();
    void historyChanged();
    void statusChanged();
    void errorTextChanged();
    void saveProblemChanged();
    void readyChanged();
    void playingChanged();
    void timeChanged();
    void canvasChanged();
    // A save was written (an observation point for tests and benchmarks).
    void saved();
    // A save could not be written (saveProblem says why).
    void saveFailed();

private:
    struct Jobs;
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
    Project base_;  // the project as this editor last read or wrote it on disk
    ProjectStore& store_;
    Services services_;
    EditHistory history_;
    std::optional<std::pair<Project, EditHistory::Action>> dragStart_;  // the project when a gesture began
    bool open_ = false;

    bool saving_ = false;  // the store's change report during our own save is not another program's
    struct SaveInFlight {
        Project sent;
        std::future<SaveResult> result;
        int id = 0;
    };
    std::optional<SaveInFlight> inFlight_;
    bool saveAgain_ = false;  // edits or a retry came while a save was on its way
    int saveCount_ = 0;
    int saveConflicts_ = 0;  // other programs' changes met by the saves of one round
    std::optional<std::string> saveProblem_;

    std::optional<std::string> status_;
    std::optional<double> statusFraction_;
    JobProgress statusProgress_;
    std::optional<std::string> errorText_;

    PreviewPlayer* player_;  // a child of this object
    std::optional<VideoPipeline::PreparedVideo> prepared_;
    bool ready_ = false;
    bool playing_ = false;
    double time_ = 0;
    Size canvas_{9, 16};

    // The parts are made after everything above and go first.
    std::unique_ptr<LookPart> look_;
    std::unique_ptr<OutputPart> output_;
    std::unique_ptr<FormatPart> format_;
    std::unique_ptr<CaptionsPart> captions_;
    std::unique_ptr<PlaybackPart> playback_;
    std::unique_ptr<TimelinePart> timeline_;
    std::unique_ptr<SpeakersPart> speakers_;
    std::unique_ptr<Jobs> jobs_;
};

}  // namespace orvana
