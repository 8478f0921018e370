/*
 * Turns user actions and changes on disk into the state of the main window. File events gather in
 * sets and flags until a timer reloads the store, whose change callback refreshes the list and
 * then closes or updates the open editor. A choice of project goes through select(), which tries
 * to save the open edits and may leave the choice waiting on the leave dialog, and then show(),
 * which swaps the editor. Deletion and a project gone from disk call show() directly, since there
 * is nothing to ask.
 */
#include "ui/browser.h"
#include "editor/core_text.h"

#include "editor/export_controller.h"

#include <QMimeDatabase>

#include <algorithm>
#include <set>
#include <utility>

namespace orvana {

namespace fs = std::filesystem;

Browser::Browser(ProjectStore& store, fs::path exportsFolder, QObject* parent)
    : QObject(parent), store_(store), exportsFolder_(std::move(exportsFolder)), list_(store) {
    // Projects present at construction count as listed, so storeChanged() does not queue them as
    // new; start() hands them to the preview queue together.
    for (const Project& p : store_.projects()) listed_.insert(p.id.text());
    store_.onChange([this] { storeChanged(); });
    // A burst of file events (a copy, an atomic rename, a folder removal)
    // becomes one reload.
    reloadSoon_.setSingleShot(true);
    // Starting a running timer begins the wait again: events at 0, 100 and 200 ms give one reload
    // at 350 ms.
    reloadSoon_.setInterval(150);
    connect(&reloadSoon_, &QTimer::timeout, this, [this] {
        // The flag is reset before the reload. A whole reload covers the single projects too, so
        // their names are dropped below in either case.
        if (std::exchange(folderChanged_, false)) {
            store_.reload();
        } else {
            std::vector<Uuid> ids;
            for (const std::string& text : changedProjects_)
                if (auto id = Uuid::parse(text)) ids.push_back(*id);
            store_.reload(ids);
        }
        changedProjects_.clear();
        watchProjects();
        emit reloaded();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        folderChanged_ = true;
        reloadSoon_.start();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& file) {
        // <root>/<id>/project.json
        changedProjects_.insert(fs::path(file.toStdString()).parent_path().filename().string());
        reloadSoon_.start();
    });
    watchProjects();
}

Browser::~Browser() {
    // The editor closes while the members that closing uses still exist. The callback goes last,
    // because it captures this browser and the store outlives it.
    closeEditor();
    store_.onChange({});
}

void Browser::watchProjects() {
    // A project.json replaced by rename drops out of the watch, and new
    // projects bring new files: the watch list is brought up to date after
    // every reload.
    QStringList wanted{QString::fromStdString(store_.root().string())};
    std::error_code ec;
    for (fs::directory_iterator it(store_.root(), ec), end; !ec && it != end; it.increment(ec)) {
        auto file = it->path() / "project.json";
        if (fs::exists(file, ec)) wanted << QString::fromStdString(file.string());
    }
    // Only the differences reach the watcher. With root, A and B wanted and root, A and C watched,
    // C is removed and B added, while root and A stay watched without a gap.
    QStringList watched = watcher_.files() + watcher_.directories();
    QStringList gone, fresh;
    for (const auto& p : watched)
        if (!wanted.contains(p)) gone << p;
    for (const auto& p : wanted)
        if (!watched.contains(p)) fresh << p;
    if (!gone.isEmpty()) watcher_.removePaths(gone);
    if (!fresh.isEmpty()) watcher_.addPaths(fresh);
}

// Runs on the store's change callback. The list is refreshed first because the check for a
// vanished selection looks in it.
void Browser::storeChanged() {
    list_.refresh();
    // A project that appears while the window is open (made here or by
    // orvana-cli) gets its preview copy made before it is opened.
    std::set<std::string> listed;
    for (const Project& p : store_.projects()) {
        listed.insert(p.id.text());
        if (previewMedia_ && !listed_.contains(p.id.text()))
            previewMedia_->want(p.id, store_.root() / p.id.text() / p.videoFile);
    }
    // Replaced rather than merged, so a project that disappears and later returns is queued for
    // its preview copy again.
    listed_ = std::move(listed);
    // Enough new known speech (a save, an export) starts learning the voice.
    if (voiceTraining_) voiceTraining_->consider(store_.projects(), store_.root());
    // A project removed on disk by another program closes its editor.
    if (!selection_.isEmpty() && list_.indexOf(selection_) < 0) {
        // Uses show() and not select(): the project is gone, so asking about its unsaved edits
        // would only hold up the closing.
        show({});
        return;
    }
    // One changed by another program shows what it wrote.
    if (editor_)
        if (auto project = store_.project(editor_->model()->project().id)) editor_->model()->diskChanged(*project);
}

void Browser::setShowSettings(bool show) {
    if (show == showSettings_) return;
    showSettings_ = show;
    emit showSettingsChanged();
}

void Browser::setPickFile(bool pick) {
    if (pick == pickFile_) return;
    pickFile_ = pick;
    emit pickFileChanged();
}

void Browser::setCopying(bool c) {
    if (c == copying_) return;
    copying_ = c;
    emit copyingChanged();
}

void Browser::setErrorText(const QString& text) {
    if (text == errorText_) return;
    errorText_ = text;
    emit errorTextChanged();
}

QStringList Browser::videoNameFilters() {
    // A set, because several MIME types can share a pattern; it also gives the filter a sorted,
    // stable order.
    std::set<QString> patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (!type.name().startsWith(QLatin1String("video/"))) continue;
        for (const QString& glob : type.globPatterns()) patterns.insert(glob);
    }
    QStringList globs(patterns.begin(), patterns.end());
    if (globs.isEmpty()) globs = {"*.mp4", "*.m4v", "*.mov", "*.mkv", "*.webm", "*.avi"};
    return {tr("Video files (%1)").arg(globs.join(QLatin1Char(' '))), tr("All files (*)")};
}

bool Browser::editsSaved() {
    if (!editor_) return true;
    EditorModel* model = editor_->model();
    model->flushSave();
    // Edits left without a problem to show (the project was deleted, or
    // keeps being changed by another program) are not asked about.
    return !model->hasUnsavedEdits() || model->saveProblemValue().isEmpty();
}

void Browser::setLeaveProblem(const QString& text) {
    if (text == leaveProblem_) return;
    leaveProblem_ = text;
    emit leaveProblemChanged();
}

// An unknown id becomes the empty one before the comparison, so with nothing open it changes
// nothing and asks nothing.
void Browser::select(const QString& projectID) {
    QString id = projectID;
    if (!id.isEmpty() && list_.indexOf(id) < 0) id.clear();
    if (id == selection_) return;
    if (!editsSaved()) {
        // An empty string here is a real choice, the start screen; only nullopt means that no
        // selection waits. Resetting pendingClose_ lets the latest request win over an earlier
        // wish to quit.
        pendingSelection_ = id;
        pendingClose_ = false;
        setLeaveProblem(editor_->model()->saveProblemValue());
        emit selectionChanged();  // the list shows the open project selected still
        return;
    }
    show(id);
}

bool Browser::mayClose() {
    if (closing_ || editsSaved()) return true;
    pendingSelection_.reset();
    pendingClose_ = true;
    setLeaveProblem(editor_->model()->saveProblemValue());
    return false;
}

void Browser::leaveAnyway() {
    // Both waiting requests are taken and reset before a signal goes out, so a handler that calls
    // stay() or select() cannot change what is carried out here.
    const auto selection = std::exchange(pendingSelection_, std::nullopt);
    const bool close = std::exchange(pendingClose_, false);
    setLeaveProblem({});
    if (close) {
        // Set before the signal, so that a close attempted from its handler gets true from
        // mayClose() and does not ask again.
        closing_ = true;
        emit closeConfirmed();
    } else if (selection) {
        show(*selection);
    }
}

void Browser::stay() {
    pendingSelection_.reset();
    pendingClose_ = false;
    setLeaveProblem({});
}

void Browser::show(const QString& projectID) {
    QString id = projectID;
    // Looked up again even after select() did so, since the project may have been removed while
    // the leave dialog was open.
    if (!id.isEmpty() && list_.indexOf(id) < 0) id.clear();
    if (id == selection_) return;
    closeEditor();
    selection_ = id;
    emit selectionChanged();
    openEditor();
}

void Browser::openEditor() {
    if (selection_.isEmpty()) return;
    const auto uuid = Uuid::parse(selection_.toStdString());
    const auto project = uuid ? store_.project(*uuid) : std::nullopt;
    if (!project) return;
    auto services = EditorModel::Services::installed();
    services.exportsFolder = exportsFolder_;
    services.previewMedia = previewMedia_;
    editor_ = new EditorSession(*project, store_, std::move(services), this);
    // The views learn of the editor before load() starts, so they are already bound when the model
    // begins to report.
    emit editorChanged();
    editor_->model()->load();
}

void Browser::closeEditor() {
    if (!editor_) return;
    EditorSession* old = editor_;
    // Cleared before close(): if closing saves and the store reports the change, storeChanged()
    // finds no editor and does not pass the write back to the model being closed.
    editor_ = nullptr;
    old->model()->close();
    emit editorChanged();
    // The views let go of it first; they still hold it during this event.
    old->deleteLater();
}

void Browser::start() {
    // A thread that has finished stays joinable until it is joined, so a second call does nothing
    // even after the clearing is over.
    if (cleanup_.joinable()) return;
    cleanup_ = std::jthread([this, folder = exportsFolder_] {
        ExportController::removeLeftovers(folder);
        // Queued to this object: dropped with it if it is gone by then.
        QMetaObject::invokeMethod(this, &Browser::exportsCleared, Qt::QueuedConnection);
    });
    // Known speech another program marked (orvana-cli align) counts too.
    if (voiceTraining_) voiceTraining_->consider(store_.projects(), store_.root());
    if (!previewMedia_) return;
    std::vector<std::pair<Uuid, fs::path>> videos;
    for (const Project& p : store_.projects()) videos.emplace_back(p.id, store_.root() / p.id.text() / p.videoFile);
    previewMedia_->resume(videos);
}

void Browser::chooseFile() { setPickFile(true); }

void Browser::fileChosen(const QUrl& file) {
    setPickFile(false);
    importVideo(file);
}

// Progress is reset before the importer starts, so the last copy's share and remaining time do not
// show for the new one. The result callback ends the copying state on success and failure alike.
void Browser::importVideo(const QUrl& file) {
    setCopying(true);
    const fs::path path = file.isLocalFile() ? fs::path(file.toLocalFile().toStdString())
                                             : fs::path(file.toString().toStdString());
    copyProgress_ = 0;
    copyJob_.clear();
    emit copyProgressChanged();
    importer_.start(
        path, store_.root(),
        [this](Importer::Result result) {
            if (auto* project = std::get_if<Project>(&result)) {
                // The order matters: select() treats an id missing from the list as the start
                // screen, so the store must have the project first.
                store_.add(*project);
                watchProjects();
                select(QString::fromStdString(project->id.text()));
                setCopying(false);
                emit importFinished(true);
            } else {
                // A result with neither a project nor a message raises no alert, but still ends
                // the copying state.
                if (auto* message = std::get_if<std::string>(&result)) setErrorText(shownText(*message));
                setCopying(false);
                emit importFinished(false);
            }
        },
        [this](double f) {
            copyProgress_ = f;
            copyJob_.report(tr("Copying the video…"), f);
            emit copyProgressChanged();
        });
}

void Browser::cancelImport() { importer_.cancel(); }

bool Browser::drop(const QList<QUrl>& files) {
    if (files.isEmpty()) return false;
    importVideo(files.front());
    return true;
}

void Browser::clearError() { setErrorText({}); }

void Browser::requestDelete(const QString& projectID) {
    if (projectID == confirmDelete_) return;
    confirmDelete_ = projectID;
    emit confirmDeleteChanged();
}

void Browser::confirmDeletion() {
    if (!confirmDelete_.isEmpty()) {
        // A copy, because the calls below send signals whose handlers could change confirmDelete_.
        const QString id = confirmDelete_;
        // The editor closes before the project is removed, so a last save cannot come after the
        // removal. show() skips the leave dialog, as the edits go with the project.
        if (selection_ == id) show({});
        if (auto uuid = Uuid::parse(id.toStdString())) {
            if (previewMedia_) previewMedia_->forget(*uuid);
            store_.remove(*uuid);
        }
        watchProjects();
    }
    cancelDeletion();
}

void Browser::cancelDeletion() {
    if (confirmDelete_.isEmpty()) return;
    confirmDelete_.clear();
    emit confirmDeleteChanged();
}

}  // namespace orvana
