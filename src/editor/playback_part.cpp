/*
 * Drives the preview player from the project and reports back what it shows. Changes of the
 * project arrive in projectAssigned and take one of three ways: a new trim prepares the video
 * again in rebuild, new cuts give the player another timeline, and changes to what is drawn go to
 * refresh, at a limited rate. The player's time reports come in through onTimeReport, which moves
 * the editor's time, and from that the current caption line is found. Times are seconds of the
 * output unless converted: captions are in source seconds, and the project's timeline translates
 * between the two. load must come before time reports arrive, and close ends them.
 */
#include "editor/playback_part.h"

#include "editor/editor_model.h"
#include "render/reframe.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvana {

namespace {

constexpr double holdAfterEnd = 0.4;  // a line stays current this long after its end
constexpr double endSlack = 0.05;     // "at the end" for play and rebuild

}  // namespace

PlaybackPart::PlaybackPart(EditorModel& editor) : QObject(&editor), editor_(editor) {
    // Both timers fire once per start. Starting a running timer again puts it off, so a dragged
    // trim prepares the video 150 ms after its last change; projectAssigned leaves a running
    // refresh timer alone, so that one is not put off.
    for (auto [timer, ms] : {std::pair{&refresh_, 20}, {&rebuild_, 150}}) {
        timer->setSingleShot(true);
        timer->setInterval(ms);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&refresh_, &QTimer::timeout, this, &PlaybackPart::refresh);
    connect(&rebuild_, &QTimer::timeout, this, [this] { rebuild(); });
    connect(&editor_, &EditorModel::assigned, this, &PlaybackPart::projectAssigned);
    connect(&editor_, &EditorModel::readyChanged, this, &PlaybackPart::readyChanged);
    connect(&editor_, &EditorModel::playingChanged, this, &PlaybackPart::playingChanged);
    connect(&editor_, &EditorModel::canvasChanged, this, &PlaybackPart::canvasChanged);
    connect(&editor_, &EditorModel::timeChanged, this, [this] {
        emit timeChanged();
        updateCurrentLine();
    });
    // Taken without a signal, so that updateCurrentLine has a true value to compare with.
    currentLine_ = currentLineIndexValue();
    if (PreviewMediaQueue* media = editor_.services().previewMedia) {
        connect(media, &PreviewMediaQueue::progressChanged, this, [this](const QString& id) {
            // The queue serves other projects too; their reports are passed over.
            if (id.toStdString() != editor_.project().id.text()) return;
            if (const auto f = editor_.services().previewMedia->progress(editor_.project().id))
                previewLine_.report(QCoreApplication::translate("PlaybackPart", "Preparing smooth playback…"), f);
            else
                previewLine_.clear();
            emit previewMediaChanged();
        });
        // The copy is ready: the player goes on from it at the frame on screen.
        connect(media, &PreviewMediaQueue::finished, this, [this](const QString& id, bool ok) {
            if (id.toStdString() != editor_.project().id.text()) return;
            // With no item in the player there is nothing to switch over; the next rebuild asks
            // for the preview pictures itself.
            if (!ok || !player()->hasItem()) return;
            if (auto pictures = editor_.previewPictures(); !pictures.empty()) player()->usePictures(pictures);
        });
    }
}

// The time observer holds a plain pointer to this part, so it has to be removed before the part
// goes.
PlaybackPart::~PlaybackPart() { close(); }

bool PlaybackPart::ready() const { return editor_.ready(); }
bool PlaybackPart::playing() const { return editor_.playing(); }
double PlaybackPart::time() const { return editor_.time(); }
QSizeF PlaybackPart::canvas() const { return {editor_.canvas().width, editor_.canvas().height}; }
PreviewPlayer* PlaybackPart::player() const { return editor_.player(); }

QString PlaybackPart::previewMediaNote() const {
    const auto& media = editor_.services().previewMedia;
    if (!media || !media->noRoom(editor_.project().id)) return {};
    return tr("Playing from the video itself: too little room on the disk for a smooth-playback copy");
}

QVariant PlaybackPart::previewMediaProgressValue() const {
    const auto& media = editor_.services().previewMedia;
    if (!media) return {};
    const auto f = media->progress(editor_.project().id);
    return f ? QVariant(*f) : QVariant();
}

QString PlaybackPart::previewMediaProgressText() const {
    const auto& media = editor_.services().previewMedia;
    const auto f = media ? media->progress(editor_.project().id) : std::nullopt;
    if (!f) return {};
    // A copy begun before this editor opened has told nothing here yet.
    const QString line = previewLine_.line();
    return line.isEmpty() ? progressLine(QCoreApplication::translate("PlaybackPart", "Preparing smooth playback…"), f, {})
                          : line;
}

void PlaybackPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    updateCurrentLine();
    // The trim decides which stretch of the source is prepared, so the item itself must be
    // replaced. The rebuild also brings the overlay and timeline up to date, hence the return.
    if (before.trimStart != now.trimStart || before.trimEnd != now.trimEnd) {
        rebuild_.start();
        return;
    }
    // The play head stays on the source moment it showed, now at another
    // output time.
    if (before.cuts != now.cuts && editor_.ready()) {
        // The old timeline gives the source moment, the new one its output time. Without a trim, a
        // new cut from 2 to 4 s moves a play head at 6 s to 4 s. The player gets the new timeline
        // before the seek, whose target is counted on it.
        const double source = before.timeline().toSource(editor_.time());
        player()->setTimeline(playerTimeline());
        seek(now.timeline().toOutput(source));
    }
    if (before.lines == now.lines && before.speakers == now.speakers && before.style == now.style &&
        before.aspect == now.aspect && before.fill == now.fill && before.camera == now.camera)
        return;
    // Soon after the first change not drawn yet, not after the last, so
    // that a drag changing the captions every frame still sees them: at
    // once after a quiet spell (the changes of one turn of the event loop
    // are drawn together), then at most every 20 ms.
    if (refresh_.isActive() || refreshAgain_) return;
    // A change 5 ms after the last redraw waits 15 ms, one 300 ms after it waits 0. Before the
    // first redraw the clock is not valid and counts as 20 ms gone.
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : 20;
    refresh_.start(static_cast<int>(std::clamp<qint64>(20 - since, 0, 20)));
}

void PlaybackPart::refresh() {
    if (!editor_.prepared() || !player()->hasItem()) return;
    // One paused redraw at a time: a seek overtaken by the next one would
    // never show a frame while the changes come faster than frames are made.
    // (A seek's answer a second late is taken as lost, so the preview never
    // stops following.)
    if (refreshing_ && sinceRefresh_.isValid() && sinceRefresh_.elapsed() < 1000) {
        // Changes that come meanwhile need just this one mark: the redraw that follows reads the
        // project as it is then.
        refreshAgain_ = true;
        return;
    }
    sinceRefresh_.restart();
    // The canvas comes first because overlay reads it from the editor.
    editor_.setCanvas(editor_.previewCanvas());
    player()->refresh(overlay());
    // During playback the coming frames carry the new overlay. A paused player makes no frames, so
    // below it seeks to the time it already shows to get one.
    if (editor_.playing()) {
        emit previewRefreshed();
        return;
    }
    refreshing_ = true;
    player()->seek(editor_.time(), [guard = QPointer(this)](bool) {
        PlaybackPart* part = guard.data();
        if (!part) return;
        part->refreshing_ = false;
        emit part->previewRefreshed();
        // The mark is cleared before the call, as refresh may have to set it again.
        if (std::exchange(part->refreshAgain_, false)) part->refresh();
    });
}

void PlaybackPart::load(std::function<void()> then) {
    const auto& media = editor_.services().previewMedia;
    // Observing and telling the queue that the project is open happen on the first load alone, so
    // that the closed call in close matches one opened call. Wanting the copy and rebuilding
    // happen on every load.
    if (!observer_) {
        observer_ = player()->addTimeObserver([this](double t) { onTimeReport(t); });
        if (media) media->opened(editor_.project().id);
    }
    if (media) media->want(editor_.project().id, editor_.videoFile());
    rebuild(std::move(then));
}

void PlaybackPart::close() {
    // The observer doubles as the mark of being open, so a second close, such as the destructor's
    // after an explicit one, does nothing.
    if (!observer_) return;
    player()->removeTimeObserver(*observer_);
    observer_.reset();
    if (const auto& media = editor_.services().previewMedia) media->closed(editor_.project().id);
}

void PlaybackPart::rebuild(std::function<void()> then) {
    rebuilding_.begin();
    const Project& p = editor_.project();
    // The job gets copies of the file and the trim, so that it does not touch the project, which
    // belongs to the main thread.
    background_.start(rebuilding_, [file = editor_.videoFile(), start = p.trimStart, end = p.trimEnd,
                                    then = std::move(then)](const auto& context) mutable {
        std::optional<VideoPipeline::PreparedVideo> prepared;
        std::string error;
        // A failure is caught inside the job and travels to the callback as text, where it can be
        // shown.
        try {
            prepared = VideoPipeline::prepare(file, start, end);
        } catch (...) {
            error = failureMessage(std::current_exception(), "This video cannot be opened.");
        }
        context.finish([prepared = std::move(prepared), error, then = std::move(then)](PlaybackPart* part, bool current) {
            if (!part) return;
            // A newer build (the trim changed again) decides what is shown.
            if (!current) {
                // A build that was overtaken shows nothing but still calls `then`, so that its
                // caller is not left waiting.
                if (then) then();
                return;
            }
            EditorModel& editor = part->editor_;
            if (!prepared) {
                editor.setReady(false);
                editor.setErrorText(error);
                emit part->previewRebuilt(false);
                if (then) then();
                return;
            }
            // The order matters: overlay and playerTimeline read the prepared video, and overlay
            // also reads the canvas.
            editor.setPrepared(prepared);
            editor.setCanvas(editor.previewCanvas());
            const double length = editor.project().timeline().length();
            // Keeps the play head inside a video that became shorter: at a length of 10 s, a time
            // of 12 becomes 9.95. A length under 0.05 s gives 0.
            const double target = std::min(std::max(length - endSlack, 0.0), editor.time());
            part->player()->replaceItem(*prepared, part->overlay(), editor.previewPictures(), part->playerTimeline());
            part->player()->seek(target, [guard = QPointer(part), target, then = std::move(then)](bool finished) {
                PlaybackPart* part = guard.data();
                if (!part) return;
                // An unfinished seek leaves the editor's time alone, since the target was not
                // reached. The item is in place either way, so the preview counts as ready.
                if (finished) part->editor_.setTime(target);
                part->editor_.setReady(true);
                part->editor_.setErrorText(std::nullopt);
                emit part->previewRebuilt(true);
                if (then) then();
            });
        });
    });
}

PreviewPlayer::Overlay PlaybackPart::overlay() const {
    PreviewPlayer::Overlay o;
    o.scene = RenderScene(editor_.project());
    o.canvas = editor_.canvas();
    if (const auto& prepared = editor_.prepared()) o.orientation = Reframe::orientation(prepared->info.transform);
    return o;
}

// The player plays the output's timeline: the trimmed source less the
// cuts, in seconds from the trim's start.
Cuts::Timeline PlaybackPart::playerTimeline() const {
    const auto& prepared = editor_.prepared();
    // Without cuts an empty timeline is enough, as the prepared stretch plays straight through.
    if (editor_.project().cuts.empty() || !prepared) return {};
    Cuts::Timeline t = Cuts::timeline(prepared->start, prepared->end, editor_.project().cuts);
    // Moves the pieces from source time to the item's own: a trim of 10–30 s with a cut at 15–20
    // leaves 10–15 and 20–30, which become 0–5 and 10–20.
    for (auto& piece : t.pieces) {
        piece.start -= prepared->start;
        piece.end -= prepared->start;
    }
    return t;
}

void PlaybackPart::onTimeReport(double seconds) {
    if (std::isfinite(seconds)) editor_.setTime(seconds);
    // The stop mark works while the player runs, so a report from a paused seek past it does not
    // use it up.
    if (stopAt_ && player()->rate() != 0 && std::isfinite(seconds) && seconds >= *stopAt_) {
        stopAt_.reset();
        editor_.pause();
    }
    // A player stopped in some other way also ends the span; otherwise the old mark would cut a
    // later playback short.
    if (player()->rate() == 0) stopAt_.reset();
    editor_.setPlaying(player()->rate() != 0);
}

void PlaybackPart::playSpan(double from, double to) {
    const double length = editor_.project().timeline().length();
    if (!(length > 0) || !std::isfinite(from) || !std::isfinite(to)) return;
    seek(from);
    // Set after the seek, which clears it. The editor's time is by now the clamped start: at a
    // length of 10 s, a span from 8 to 12 stops at 10, and one from 8 to 5 stops at 8.
    stopAt_ = std::min(std::max(to, editor_.time()), length);
    player()->play();
    editor_.setPlaying(true);
}

void PlaybackPart::togglePlay() {
    // Playing by the button runs on to the end, even when a span was begun before.
    stopAt_.reset();
    if (player()->rate() != 0) {
        editor_.pause();
        return;
    }
    const double length = editor_.project().timeline().length();
    if (!(length > 0)) return;  // nothing to play
    // Play at the end starts over: at a length of 10 s, from 9.95 s on.
    if (editor_.time() >= length - endSlack) seek(0);
    player()->play();
    editor_.setPlaying(true);
}

// Forgets the span's stop and the chosen line, so callers that want either set it afterwards.
// Targets are clamped to the output: -1 and a value that is not a number become 0, and 12 becomes
// 10 at a length of 10 s.
void PlaybackPart::seek(double seconds) {
    stopAt_.reset();
    chosenLine_.reset();
    const double length = editor_.project().timeline().length();
    const double target = std::isnan(seconds) ? 0 : std::min(length, std::max(seconds, 0.0));
    // The editor's time moves at once, without waiting for the player's report.
    editor_.setTime(target);
    player()->seek(target);
}

void PlaybackPart::seekToLine(const QString& lineID) {
    const auto id = Uuid::parse(lineID.toStdString());
    const auto& lines = editor_.project().lines;
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const CaptionLine& l) { return id && l.id == *id; });
    if (it == lines.end()) return;
    seek(editor_.project().timeline().toOutput(it->start()));
    // After the seek, which clears the choice. The line is then worked out again, because the time
    // change within the seek was handled without it.
    chosenLine_ = it->id;
    updateCurrentLine();
}

std::optional<std::size_t> PlaybackPart::currentLineIndex() const {
    const Project& p = editor_.project();
    // Lines are timed in source seconds, so the output time is converted. Without cuts the trim's
    // start is the whole difference.
    const double t = p.cuts.empty() ? editor_.time() + p.trimStart : p.timeline().toSource(editor_.time());
    // The chosen line goes before the search, because the line before it can still be held: if one
    // ends at 3.0 s and the next starts at 3.1, the search finds the first until 3.4, even after a
    // click on the second. Once the time leaves the chosen line, the search below decides again.
    if (chosenLine_) {
        // The player's report of the seek may land a frame early.
        for (std::size_t i = 0; i < p.lines.size(); ++i)
            if (const CaptionLine& line = p.lines[i]; line.id == *chosenLine_) {
                if (line.start() - endSlack <= t && t < line.end() + holdAfterEnd) return i;
                break;
            }
    }
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const CaptionLine& line = p.lines[i];
        if (line.start() <= t && t < line.end() + holdAfterEnd) return i;
    }
    return std::nullopt;
}

int PlaybackPart::currentLineIndexValue() const {
    auto i = currentLineIndex();
    return i ? static_cast<int>(*i) : -1;
}

void PlaybackPart::updateCurrentLine() {
    const int now = currentLineIndexValue();
    // Time reports come many times within one line; views hear of a change of line alone.
    if (now == currentLine_) return;
    currentLine_ = now;
    emit currentLineIndexChanged();
}

}  // namespace orvana
