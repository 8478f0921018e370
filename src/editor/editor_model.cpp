// The editor's core: the project value and its one assignment path, the
// undo history, the gesture that is one step, opening and closing, the
// status line, and the preview's facts. Saving is in saving.cpp.
//
// Threads and ownership: every field of EditorModel and of Jobs is read and
// written on the main thread only. The core's worker (the saves) gets
// copies of what it needs and hands results back through its context,
// which drops what arrives for a destroyed editor. Destroying the editor
// destroys the parts first, each stopping and joining its workers, then the
// core's own.
#include "editor/editor_model.h"
#include "editor/core_text.h"

#include "editor/export_controller.h"
#include "editor/model_jobs.h"
#include "editor/qt_values.h"
#include "render/reframe.h"

#include <chrono>

namespace orvana {

namespace {

constexpr double previewShortSide = 720;

}  // namespace

EditorModel::EditorModel(Project project, ProjectStore& store, QObject* parent)
    : EditorModel(std::move(project), store, Services::installed(), parent) {}

EditorModel::EditorModel(Project project, ProjectStore& store, Services services, QObject* parent)
    : QObject(parent),
      project_(std::move(project)),
      base_(project_),
      store_(store),
      services_(std::move(services)),
      player_(new PreviewPlayer(this)),
      look_(std::make_unique<LookPart>(*this)),
      output_(std::make_unique<OutputPart>(*this, new ExportController(services_.encoders, services_.exportsFolder))),
      format_(std::make_unique<FormatPart>(*this)),
      captions_(std::make_unique<CaptionsPart>(*this)),
      playback_(std::make_unique<PlaybackPart>(*this)),
      timeline_(std::make_unique<TimelinePart>(*this)),
      speakers_(std::make_unique<SpeakersPart>(*this)),
      jobs_(std::make_unique<Jobs>(this)) {
    jobs_->save.setSingleShot(true);
    jobs_->save.setInterval(600);
    jobs_->save.setTimerType(Qt::PreciseTimer);
    connect(&jobs_->save, &QTimer::timeout, this, [this] { saveNow(); });
}

EditorModel::~EditorModel() {
    // The parts first, each stopping and joining its workers while the
    // editor they use still exists; then the editor's own.
    timeline_.reset();
    speakers_.reset();
    playback_.reset();
    captions_.reset();
    format_.reset();
    output_.reset();
    look_.reset();
    jobs_.reset();
}

// --- the project value ---------------------------------------------------------

void EditorModel::setProject(Project project, const EditHistory::Action& action) {
    assign(std::move(project), &action);
}

void EditorModel::editProject(const std::function<void(Project&)>& edit, const EditHistory::Action& action) {
    Project p = project_;
    edit(p);
    p.markKnown();  // a line gone is no longer known
    // Cuts go no further than the trim, as the file reads them back: a cut
    // the trim left behind is gone, so what is saved is what is edited.
    if (p.trimStart != project_.trimStart || p.trimEnd != project_.trimEnd)
        p.cuts = Cuts::normalised(std::move(p.cuts), p.trimStart, p.trimEnd);
    assign(std::move(p), &action);
}

void EditorModel::assign(Project project, const EditHistory::Action* action) {
    if (action) endDrag();  // a gesture not ended yet is a step of its own
    Project old = std::exchange(project_, std::move(project));
    if (action) record(old, *action);
    emit assigned(old);
    scheduleSave();
}

void EditorModel::record(const Project& before, const EditHistory::Action& action) {
    // The old state is noted first so that historyChanged goes out only when a button's state or
    // the undo text differs.
    const bool undoable = history_.canUndo(), redoable = history_.canRedo();
    const std::string undoName = history_.undoName();
    // The steady clock never runs backwards, so changing the system time cannot upset the distance
    // between two steps.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    history_.record(before, project_, action, now);
    if (undoable != history_.canUndo() || redoable != history_.canRedo() || undoName != history_.undoName())
        emit historyChanged();
}

void EditorModel::undo() {
    // The present project is handed over in exchange for the earlier one, and nothing comes back
    // when there is no step to take.
    if (auto before = history_.undo(project_)) {
        // Assigned without an action, or the undo would itself become a step. The signal follows
        // once the project is in place.
        assign(std::move(*before), nullptr);
        emit historyChanged();
    }
}

void EditorModel::redo() {
    if (auto after = history_.redo(project_)) {
        assign(std::move(*after), nullptr);
        emit historyChanged();
    }
}

QString EditorModel::undoText() const {
    return history_.canUndo() ? tr("Undo %1").arg(shownText(history_.undoName())) : tr("Undo");
}

QString EditorModel::redoText() const {
    return history_.canRedo() ? tr("Redo %1").arg(shownText(history_.redoName())) : tr("Redo");
}

std::filesystem::path EditorModel::videoFile() const {
    return store_.root() / project_.id.text() / project_.videoFile;
}

Size EditorModel::previewCanvas() const {
    // Without a prepared video the source's size is unknown, so the last canvas stays.
    if (!prepared_) return canvas_;
    return VideoPipeline::canvasFor(project_, prepared_->info, previewShortSide);
}

Size EditorModel::placementCanvas() const {
    // Captions can be placed before the video is ready. The canvas then comes from the chosen
    // shape, with canvas_ as the size to go by.
    if (prepared_) return previewCanvas();
    return Reframe::canvasSize(project_.aspect, previewShortSide, canvas_);
}

std::filesystem::path EditorModel::previewPictures() const {
    if (!services_.previewMedia) return {};
    // An empty path means that no copy is ready, or that there is no queue at all.
    return services_.previewMedia->ready(project_.id, videoFile()).value_or(std::filesystem::path());
}

// --- opening and closing ---------------------------------------------------------

void EditorModel::load() {
    // The preview copy is asked for first: a speaker search that starts as
    // the editor opens waits for it.
    playback_->load([this] { captions_->loadLanguages(); });
    timeline_->load();
    if (!open_) {
        open_ = true;
        emit openChanged();
    }
}

void EditorModel::close() {
    flushSave();
    pause();
    playback_->close();
    jobs_->speech.requestStop();
    if (open_) {
        open_ = false;
        emit openChanged();  // background searches stop: their results are no longer taken
    }
    output_->stop();
}

void EditorModel::drag(Project project, const EditHistory::Action& action) {
    if (!dragStart_) dragStart_ = std::pair{project_, action};
    assign(std::move(project), nullptr);  // one step for the whole gesture, when it ends
}

void EditorModel::endDrag() {
    if (!dragStart_) return;
    const auto [start, action] = std::move(*dragStart_);
    dragStart_.reset();
    record(start, action);
}

JobKind& EditorModel::speechJob() { return jobs_->speech; }

void EditorModel::pause() {
    player_->pause();
    setPlaying(false);
}

// --- the status line and the preview's facts -------------------------------------

void EditorModel::setTime(double t) {
    if (t == time_) return;
    time_ = t;
    emit timeChanged();
}

void EditorModel::setPlaying(bool p) {
    if (p == playing_) return;
    playing_ = p;
    emit playingChanged();
}

void EditorModel::setCanvas(Size canvas) {
    if (canvas == canvas_) return;
    canvas_ = canvas;
    emit canvasChanged();
}

void EditorModel::setPrepared(std::optional<VideoPipeline::PreparedVideo> prepared) { prepared_ = std::move(prepared); }

void EditorModel::setReady(bool r) {
    if (r == ready_) return;
    ready_ = r;
    emit readyChanged();
}

void EditorModel::setErrorText(std::optional<std::string> text) {
    // The same text set twice is announced once. An empty optional clears the message.
    if (text == errorText_) return;
    errorText_ = std::move(text);
    emit errorTextChanged();
}

void EditorModel::setStatus(std::optional<std::string> text, std::optional<double> fraction) {
    if (text == status_ && fraction == statusFraction_) return;
    status_ = std::move(text);
    statusFraction_ = fraction;
    if (status_) statusProgress_.report(qs(*status_), fraction);
    else statusProgress_.clear();
    emit statusChanged();
}

// --- property accessors --------------------------------------------------------------

QVariant EditorModel::statusValue() const { return status_ ? QVariant(shownText(*status_)) : QVariant(); }
QVariant EditorModel::statusFractionValue() const {
    return statusFraction_ ? QVariant(*statusFraction_) : QVariant();
}
QString EditorModel::errorTextValue() const { return errorText_ ? shownText(*errorText_) : QString(); }
QString EditorModel::saveProblemValue() const { return saveProblem_ ? shownText(*saveProblem_) : QString(); }
void EditorModel::setErrorTextValue(const QString& text) {
    setErrorText(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}

void EditorModel::stopCaptions() {
    jobs_->speech.stop();
    setStatus(std::nullopt, std::nullopt);
}

}  // namespace orvana
