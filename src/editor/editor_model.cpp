// Threads and ownership:
// - Every field of EditorModel and of Jobs is read and written on the main
//   thread only.
// - Worker threads (preparing the video, loading the language list, the
//   speech job) are started through Jobs::background: they get copies of
//   what they need when they start and hand their results back through
//   their context, which drops what arrives for a destroyed model or for a
//   job that has since been stopped or replaced. The export has its own
//   controller (export_controller.cpp), the speech commands and the saves
//   their own files (speech_commands.cpp, saving.cpp).
// - Destroying the model stops the workers and joins them before any field
//   goes, so a worker never outlives what it uses.
#include "editor/editor_model.h"

#include "editor/app_settings.h"
#include "editor/export_controller.h"
#include "editor/look_part.h"
#include "editor/model_jobs.h"
#include "editor/qt_values.h"
#include "model/builder.h"
#include "model/placement.h"
#include "model/subtitles.h"
#include "model/vocabulary.h"
#include "render/fonts.h"
#include "render/painter.h"
#include "render/reframe.h"
#include "speech/locale.h"
#include "speech/pocketsphinx.h"
#include "speech/voice_profile.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvana {

namespace {

constexpr double previewShortSide = 720;
constexpr double holdAfterEnd = 0.4;   // a line stays current this long after its end
constexpr double endSlack = 0.05;      // "at the end" for play and rebuild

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
      jobs_(std::make_unique<Jobs>(this)) {
    currentLine_ = currentLineIndexValue();
    for (auto [timer, ms] : {std::pair{&jobs_->save, 600}, {&jobs_->refresh, 40}, {&jobs_->rebuild, 150}}) {
        timer->setSingleShot(true);
        timer->setInterval(ms);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&jobs_->save, &QTimer::timeout, this, [this] { saveNow(); });
    connect(&jobs_->refresh, &QTimer::timeout, this, [this] {
        if (!prepared_ || !player_->hasItem()) return;
        const Size canvas = previewCanvas();
        if (!(canvas == canvas_)) {
            canvas_ = canvas;
            emit canvasChanged();
        }
        player_->refresh(overlay());
        if (playing_) {
            emit previewRefreshed();
            return;
        }
        player_->seek(time_, [guard = QPointer(this)](bool) {
            if (guard) emit guard->previewRefreshed();
        });
    });
    connect(&jobs_->rebuild, &QTimer::timeout, this, [this] { rebuild(); });
    if (PreviewMediaQueue* media = services_.previewMedia) {
        connect(media, &PreviewMediaQueue::progressChanged, this, [this](const QString& id) {
            if (id.toStdString() == project_.id.text()) emit previewMediaChanged();
        });
        // The copy is ready: the player goes on from it at the frame on screen.
        connect(media, &PreviewMediaQueue::finished, this, [this](const QString& id, bool ok) {
            if (id.toStdString() != project_.id.text()) return;
            if (!ok || !player_->hasItem()) return;
            if (auto pictures = previewPictures(); !pictures.empty()) player_->usePictures(pictures);
        });
    }
}

EditorModel::~EditorModel() {
    if (observer_) player_->removeTimeObserver(*observer_);
    jobs_.reset();  // stops and joins the workers while every field still exists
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
    changed(old);
}

void EditorModel::record(const Project& before, const EditHistory::Action& action) {
    const bool undoable = history_.canUndo(), redoable = history_.canRedo();
    const std::string undoName = history_.undoName();
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    history_.record(before, project_, action, now);
    if (undoable != history_.canUndo() || redoable != history_.canRedo() || undoName != history_.undoName())
        emit historyChanged();
}

void EditorModel::undo() {
    if (auto before = history_.undo(project_)) {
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
    return history_.canUndo() ? "Undo " + qs(history_.undoName()) : QString("Undo");
}

QString EditorModel::redoText() const {
    return history_.canRedo() ? "Redo " + qs(history_.redoName()) : QString("Redo");
}

std::filesystem::path EditorModel::videoFile() const {
    return store_.root() / project_.id.text() / project_.videoFile;
}

void EditorModel::changed(const Project& old) {
    emit projectChanged();
    emit assigned(old);
    updateCurrentLine();

    scheduleSave();
    if (old.trimStart != project_.trimStart || old.trimEnd != project_.trimEnd) {
        jobs_->rebuild.start();
        return;
    }
    // The play head stays on the source moment it showed, now at another
    // output time.
    if (old.cuts != project_.cuts && ready_) {
        const double source = old.timeline().toSource(time_);
        player_->setTimeline(playerTimeline());
        seek(project_.timeline().toOutput(source));
    }
    if (old.lines == project_.lines && old.style == project_.style && old.aspect == project_.aspect &&
        old.fill == project_.fill && old.camera == project_.camera)
        return;
    refreshPreview();
}

void EditorModel::refreshPreview() { jobs_->refresh.start(); }

Size EditorModel::previewCanvas() const {
    if (!prepared_) return canvas_;
    return VideoPipeline::canvasFor(project_, prepared_->info, previewShortSide);
}

Size EditorModel::placementCanvas() const {
    if (prepared_) return previewCanvas();
    return Reframe::canvasSize(project_.aspect, previewShortSide, canvas_);
}






PreviewPlayer::Overlay EditorModel::overlay() const {
    PreviewPlayer::Overlay o;
    o.scene = RenderScene(project_);
    o.canvas = canvas_;
    if (prepared_) o.orientation = Reframe::orientation(prepared_->info.transform);
    return o;
}

std::filesystem::path EditorModel::previewPictures() const {
    if (!services_.previewMedia) return {};
    return services_.previewMedia->ready(project_.id, videoFile()).value_or(std::filesystem::path());
}

QVariant EditorModel::previewMediaProgressValue() const {
    if (!services_.previewMedia) return {};
    const auto f = services_.previewMedia->progress(project_.id);
    return f ? QVariant(*f) : QVariant();
}

// --- loading and the preview ---------------------------------------------------

void EditorModel::load() {
    if (!observer_) observer_ = player_->addTimeObserver([this](double t) { onTimeReport(t); });
    if (services_.previewMedia) services_.previewMedia->want(project_.id, videoFile());
    if (!open_) {
        open_ = true;
        emit openChanged();
    }
    rebuild([this] { captions_->loadLanguages(); });
}

void EditorModel::rebuild(std::function<void()> then) {
    jobs_->rebuilding.begin();
    jobs_->background.start(jobs_->rebuilding, [file = videoFile(), start = project_.trimStart, end = project_.trimEnd,
                                                 then = std::move(then)](const auto& context) mutable {
        std::optional<VideoPipeline::PreparedVideo> prepared;
        std::string error;
        try {
            prepared = VideoPipeline::prepare(file, start, end);
        } catch (...) {
            error = failureMessage(std::current_exception(), "This video cannot be opened.");
        }
        context.finish([prepared = std::move(prepared), error, then = std::move(then)](EditorModel* m, bool current) {
            if (!m) return;
            // A newer build (the trim changed again) decides what is shown.
            if (!current) {
                if (then) then();
                return;
            }
            if (!prepared) {
                m->setReady(false);
                m->setErrorText(error);
                emit m->previewRebuilt(false);
                if (then) then();
                return;
            }
            m->prepared_ = prepared;
            const Size canvas = m->previewCanvas();
            if (!(canvas == m->canvas_)) {
                m->canvas_ = canvas;
                emit m->canvasChanged();
            }
            const double length = m->project_.timeline().length();
            const double target = std::min(std::max(length - endSlack, 0.0), m->time_);
            m->player_->replaceItem(*prepared, m->overlay(), m->previewPictures(), m->playerTimeline());
            m->player_->seek(target, [guard = QPointer(m), target, then = std::move(then)](bool finished) {
                EditorModel* m = guard.data();
                if (!m) return;
                if (finished) m->setTime(target);
                m->setReady(true);
                m->setErrorText(std::nullopt);
                emit m->previewRebuilt(true);
                if (then) then();
            });
        });
    });
}

// The player plays the output's timeline: the trimmed source less the
// cuts, in seconds from the trim's start.
Cuts::Timeline EditorModel::playerTimeline() const {
    if (project_.cuts.empty() || !prepared_) return {};
    Cuts::Timeline t = Cuts::timeline(prepared_->start, prepared_->end, project_.cuts);
    for (auto& p : t.pieces) {
        p.start -= prepared_->start;
        p.end -= prepared_->start;
    }
    return t;
}

void EditorModel::onTimeReport(double seconds) {
    if (std::isfinite(seconds)) setTime(seconds);
    setPlaying(player_->rate() != 0);
}

void EditorModel::close() {
    flushSave();
    player_->pause();
    setPlaying(false);
    if (observer_) {
        player_->removeTimeObserver(*observer_);
        observer_.reset();
    }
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

void EditorModel::togglePlay() {
    if (player_->rate() != 0) {
        player_->pause();
        setPlaying(false);
        return;
    }
    const double length = project_.timeline().length();
    if (!(length > 0)) return;  // nothing to play
    if (time_ >= length - endSlack) seek(0);
    player_->play();
    setPlaying(true);
}

void EditorModel::seek(double seconds) {
    const double length = project_.timeline().length();
    const double target = std::isnan(seconds) ? 0 : std::min(length, std::max(seconds, 0.0));
    setTime(target);
    player_->seek(target);
}

std::optional<std::size_t> EditorModel::currentLineIndex() const {
    const double t = project_.cuts.empty() ? time_ + project_.trimStart : project_.timeline().toSource(time_);
    for (std::size_t i = 0; i < project_.lines.size(); ++i) {
        const CaptionLine& line = project_.lines[i];
        if (line.start() <= t && t < line.end() + holdAfterEnd) return i;
    }
    return std::nullopt;
}

int EditorModel::currentLineIndexValue() const {
    auto i = currentLineIndex();
    return i ? static_cast<int>(*i) : -1;
}

void EditorModel::updateCurrentLine() {
    const int now = currentLineIndexValue();
    if (now == currentLine_) return;
    currentLine_ = now;
    emit currentLineIndexChanged();
}

// --- observable state ------------------------------------------------------------

void EditorModel::setTime(double t) {
    if (t == time_) return;
    time_ = t;
    emit timeChanged();
    updateCurrentLine();
}

void EditorModel::setPlaying(bool p) {
    if (p == playing_) return;
    playing_ = p;
    emit playingChanged();
}

void EditorModel::setReady(bool r) {
    if (r == ready_) return;
    ready_ = r;
    emit readyChanged();
}

void EditorModel::setErrorText(std::optional<std::string> text) {
    if (text == errorText_) return;
    errorText_ = std::move(text);
    emit errorTextChanged();
}

void EditorModel::setStatus(std::optional<std::string> text, std::optional<double> fraction) {
    if (text == status_ && fraction == statusFraction_) return;
    status_ = std::move(text);
    statusFraction_ = fraction;
    emit statusChanged();
}

// --- commands ----------------------------------------------------------------------




























// --- property accessors --------------------------------------------------------------

QVariant EditorModel::statusValue() const { return status_ ? QVariant(qs(*status_)) : QVariant(); }
QVariant EditorModel::statusFractionValue() const {
    return statusFraction_ ? QVariant(*statusFraction_) : QVariant();
}
QString EditorModel::errorTextValue() const { return errorText_ ? qs(*errorText_) : QString(); }
QString EditorModel::saveProblemValue() const { return saveProblem_ ? qs(*saveProblem_) : QString(); }
void EditorModel::setErrorTextValue(const QString& text) {
    setErrorText(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}





void EditorModel::stopCaptions() {
    jobs_->speech.stop();
    setStatus(std::nullopt, std::nullopt);
}


}  // namespace orvana
