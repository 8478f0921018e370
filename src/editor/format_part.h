// The output's shape and timeline, the Format tab's part of the editor: the
// project's name, the shape and fill, the trim, the cuts (pauses and filler
// words left out, single cuts kept), and with Fill a crop that keeps the
// speaker in frame: the search for the speaker in the background and the
// picture placed by hand. It reads the project from the editor and changes
// it through the editor's one assignment path, and tells only of its own
// fields.
//
// Threading: the main thread, like the editor. The search for the speaker
// runs on a worker at idle priority and the search for pauses on the
// editor's speech job; destroying the part stops and joins its workers.
#pragma once

#include "editor/background.h"
#include "editor/job_progress.h"
#include "model/cuts.h"
#include "model/project.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvana {

class EditorModel;

class FormatPart : public QObject {
    Q_OBJECT

    // Each setter assigns the project with that one field changed (nothing
    // when equal), one undo step.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formatChanged)
    Q_PROPERTY(QString aspect READ aspect WRITE setAspect NOTIFY formatChanged)  // raw name
    Q_PROPERTY(QString fill READ fill WRITE setFill NOTIFY formatChanged)        // raw name
    Q_PROPERTY(double duration READ duration NOTIFY formatChanged)
    Q_PROPERTY(double trimStart READ trimStart WRITE setTrimStart NOTIFY formatChanged)
    Q_PROPERTY(double trimEnd READ trimEnd WRITE setTrimEnd NOTIFY formatChanged)
    // "Keep the speaker in frame": a Fill crop follows the project's camera path.
    Q_PROPERTY(bool followFaces READ followFaces WRITE setFollowFaces NOTIFY formatChanged)
    // How far finding the speaker in the video is, 0…1, while it runs in
    // the background (undefined otherwise), and the one quiet line a failed
    // search leaves (empty otherwise; the crop stays centred then).
    Q_PROPERTY(QVariant facesProgress READ facesProgressValue NOTIFY facesChanged)
    // "Finding the speaker… 40 % — about 2 min left" while it runs, else empty.
    Q_PROPERTY(QString facesProgressText READ facesProgressText NOTIFY facesChanged)
    Q_PROPERTY(QString facesProblem READ facesProblemValue NOTIFY facesChanged)
    // The picture can be placed by hand at the play head: Fill, following
    // on, the picture wider than the canvas, and a shot of the camera path
    // there. placedByHand: that shot is placed by hand now.
    Q_PROPERTY(bool canPlacePicture READ canPlacePicture NOTIFY currentShotChanged)
    Q_PROPERTY(bool placedByHand READ placedByHand NOTIFY currentShotChanged)
    // Cuts (model/cuts.h): whether pauses and filler words are left out of
    // the output, how long a pause must be to go, how many filler words were
    // heard, and the output's length in seconds.
    Q_PROPERTY(bool removePauses READ removePauses NOTIFY cutsChanged)
    Q_PROPERTY(bool removeFillers READ removeFillers NOTIFY cutsChanged)
    Q_PROPERTY(int fillerCount READ fillerCount NOTIFY cutsChanged)
    Q_PROPERTY(double pauseLength READ pauseLength WRITE setPauseLength NOTIFY pauseLengthChanged)
    Q_PROPERTY(double outputLength READ outputLength NOTIFY cutsChanged)
    // The cuts remove all of the trimmed video (cuts written by another
    // program, or a trim narrowed onto a cut): there is nothing to play or
    // to export, and the preview says so instead of playing the trim.
    Q_PROPERTY(bool outputEmpty READ outputEmpty NOTIFY cutsChanged)
    // [{text: "Pause 1.2 s removed", at: output seconds of the join}] for
    // each of the project's cuts in order; keepCut(index) takes one back.
    Q_PROPERTY(QVariantList cuts READ cutList NOTIFY cutsChanged)

public:
    explicit FormatPart(EditorModel& editor);
    ~FormatPart() override;

    [[nodiscard]] QString name() const;
    void setName(const QString& v);
    [[nodiscard]] QString aspect() const;
    void setAspect(const QString& raw);
    [[nodiscard]] QString fill() const;
    void setFill(const QString& raw);
    [[nodiscard]] double duration() const;
    [[nodiscard]] double trimStart() const;
    void setTrimStart(double v);
    [[nodiscard]] double trimEnd() const;
    void setTrimEnd(double v);
    // Both ends of the trim as one change ("Whole video").
    Q_INVOKABLE void setTrim(double start, double end);
    // The timeline's trim handles: each call moves that end of the trim to
    // `seconds`, held 0.1 s from the other end and inside the video, and
    // the preview follows; endTrimDrag() makes the whole drag one step. The
    // cuts are those of the drag's start less what the trim leaves out.
    Q_INVOKABLE void dragTrimStart(double seconds);
    Q_INVOKABLE void dragTrimEnd(double seconds);
    Q_INVOKABLE void endTrimDrag();

    // --- the crop that follows the speaker (camera_commands.cpp) ---
    [[nodiscard]] bool followFaces() const;
    void setFollowFaces(bool on);
    [[nodiscard]] std::optional<double> facesProgress() const { return facesProgress_; }
    [[nodiscard]] const std::optional<std::string>& facesProblem() const { return facesProblem_; }
    [[nodiscard]] QVariant facesProgressValue() const;
    [[nodiscard]] QString facesProgressText() const { return facesLine_.line(); }
    [[nodiscard]] QString facesProblemValue() const;
    [[nodiscard]] bool canPlacePicture() const;
    [[nodiscard]] bool placedByHand() const;
    // Placing the picture by hand (a sideways drag on the preview): the
    // shot at the play head gets the crop centre that moves the picture by
    // `dx` (a fraction of the canvas width, + to the right) from where it
    // was at `from` (pictureCentre() when the drag began). The preview
    // follows every call; endPictureDrag() makes the whole drag one step.
    // Nothing happens unless canPlacePicture().
    Q_INVOKABLE void dragPicture(double from, double dx);
    Q_INVOKABLE void endPictureDrag();
    // The crop centre shown at the play head, as the renderer holds it
    // inside the picture (0.5 when the crop is centred).
    Q_INVOKABLE double pictureCentre() const;
    // "Reset to automatic": the shot at the play head follows the path
    // again (one step).
    Q_INVOKABLE void resetPicture();
    // Starts finding the speaker when the project follows faces with Fill,
    // the editor is open and the camera path does not cover the trim; stops
    // a search that is no longer wanted.
    void findFacesIfNeeded();

    // --- cuts (cut_commands.cpp) ---
    [[nodiscard]] bool removePauses() const;
    [[nodiscard]] bool removeFillers() const;
    [[nodiscard]] int fillerCount() const;
    [[nodiscard]] double pauseLength() const { return pauseLength_; }
    // Values that are not finite or not above 0 are ignored.
    void setPauseLength(double seconds);
    [[nodiscard]] double outputLength() const;
    [[nodiscard]] bool outputEmpty() const;
    [[nodiscard]] QVariantList cutList() const;
    // Finds the pauses longer than pauseLength() in the sound between the
    // captions' words (the sound alone without captions) on the editor's
    // speech job, then cuts them in one step ("Remove Pauses"); off takes
    // them back. A video without sound, or cuts that would leave less than
    // 0.5 s, give an error text and change nothing. While the pauses are
    // looked for, the status says so and the editor's stopCaptions() stops
    // it.
    Q_INVOKABLE void setRemovePauses(bool on);
    // Cuts the filler words heard, or takes them back; one step.
    Q_INVOKABLE void setRemoveFillers(bool on);
    // Takes back cut `index` of the project's cuts; one step.
    Q_INVOKABLE void keepCut(int index);

signals:
    void formatChanged();
    void cutsChanged();
    void pauseLengthChanged();
    void facesChanged();
    void currentShotChanged();
    // The camera path found in the video was stored into the project (not a
    // step of the history).
    void facesFound();

private:
    void projectAssigned(const Project& before);
    void setFacesState(std::optional<double> progress, std::optional<std::string> problem);
    // The source seconds at the play head.
    [[nodiscard]] double sourceTime() const;
    // The width of the Fill crop as a fraction of the upright source's
    // width (1 when nothing is cropped away sideways or nothing is known).
    [[nodiscard]] double cropWidth() const;
    // The project's cuts made anew from `pauses` and, when `fillers`, its
    // filler words, as one step named `name`; an error text instead when
    // they would leave too little.
    void setCuts(const std::vector<Cut>& pauses, bool fillers, const std::string& name);

    // Moves the trim in a drag by `edit`.
    void dragTrim(const std::function<void(Project&)>& edit);

    EditorModel& editor_;
    std::optional<std::vector<Cut>> trimDragCuts_;  // the cuts when the trim's drag began
    double pauseLength_ = 0.6;  // seconds; what setRemovePauses(true) cuts
    std::optional<double> facesProgress_;
    JobProgress facesLine_;
    std::optional<std::string> facesProblem_;
    JobKind faces_;  // finding the speaker for the camera path
    // The trim (source seconds) the current search is for; none when no
    // search runs.
    std::optional<std::pair<double, double>> facesSpan_;
    // Last, so that its workers are stopped and joined before anything
    // above goes.
    BackgroundJobs<FormatPart> background_{this};
};

}  // namespace orvana
