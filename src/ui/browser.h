// The browser is the state behind the main window's content: the selected
// project, the running imports, the failed-import alert, the pending
// deletion, the settings sheet and the file chooser, plus the sidebar's
// project list. The views bind to its properties and forward the user's
// actions to its operations; every decision is made here.
//
// It also keeps the list current when another program changes the projects
// folder (a project made with orvana-cli appears at once): the folder and
// every project.json are watched, and the store reloads shortly after a
// change: the whole folder when projects came or went, else only the
// projects whose files changed.
//
// Threading: main thread only. Imports and the clearing of the exports
// folder run on worker threads owned by the browser, which joins them when
// it is destroyed.
#pragma once

#include "editor/job_progress.h"
#include "editor/voice_training.h"
#include "library/store.h"
#include "ui/editor_session.h"
#include "ui/importer.h"
#include "ui/project_list_model.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>


namespace orvana {

class Browser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the browser")

    Q_PROPERTY(orvana::ProjectListModel* projects READ projects CONSTANT)
    Q_PROPERTY(QString selection READ selection WRITE select NOTIFY selectionChanged)
    Q_PROPERTY(bool copying READ copying NOTIFY copyingChanged)
    // How far the video's copy is, 0…1, while copying (0 until it is known).
    Q_PROPERTY(double copyProgress READ copyProgress NOTIFY copyProgressChanged)
    // "Copying the video… 40 % — about 3 min left" while copying, as every
    // long job says it; empty until the first share is known.
    Q_PROPERTY(QString copyProgressText READ copyProgressText NOTIFY copyProgressChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString confirmDelete READ confirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool pickFile READ pickFile WRITE setPickFile NOTIFY pickFileChanged)
    Q_PROPERTY(orvana::EditorSession* editor READ editor NOTIFY editorChanged)
    // Learning the user's voice in the background; null without it.
    Q_PROPERTY(orvana::VoiceTraining* voiceTraining READ voiceTraining CONSTANT)
    // The preview copies and the cache they keep to, for Settings; null without it.
    Q_PROPERTY(orvana::PreviewMediaQueue* previewMedia READ previewMedia CONSTANT)
    // While the open project has edits that could not be saved and the user
    // chose another project or to quit: why they cannot be saved (the
    // leave dialog asks whether to go anyway). Empty otherwise.
    Q_PROPERTY(QString leaveProblem READ leaveProblem NOTIFY leaveProblemChanged)
    // Name filters for the video chooser: the video types the system knows
    // (from its MIME database), then "All files".
    Q_PROPERTY(QStringList videoNameFilters READ videoNameFilters CONSTANT)

public:
    // `exportsFolder` is the folder exports are written in, cleared of what
    // earlier runs left by start().
    Browser(ProjectStore& store, std::filesystem::path exportsFolder, QObject* parent = nullptr);
    ~Browser() override;

    [[nodiscard]] ProjectStore& store() { return store_; }
    // The queue that makes the preview's copies of the projects' videos:
    // the open editor plays from them; projects that appear in the library
    // are queued, deleted ones dropped. None: the preview plays from the
    // videos themselves. Set before start().
    void setPreviewMedia(PreviewMediaQueue* queue) { previewMedia_ = queue; }
    [[nodiscard]] PreviewMediaQueue* previewMedia() const { return previewMedia_; }
    // What learns the user's voice from the projects' known lines after
    // each change of the library (a save, an export); none: nothing learns.
    // Set before start(); it must outlive the browser.
    void setVoiceTraining(VoiceTraining* training) { voiceTraining_ = training; }
    [[nodiscard]] VoiceTraining* voiceTraining() const { return voiceTraining_; }
    [[nodiscard]] ProjectListModel* projects() { return &list_; }
    [[nodiscard]] QString selection() const { return selection_; }
    [[nodiscard]] bool copying() const { return copying_; }
    [[nodiscard]] double copyProgress() const { return copyProgress_; }
    [[nodiscard]] QString copyProgressText() const { return copyJob_.line(); }
    [[nodiscard]] QString errorText() const { return errorText_; }
    [[nodiscard]] QString confirmDelete() const { return confirmDelete_; }
    [[nodiscard]] bool showSettings() const { return showSettings_; }
    void setShowSettings(bool show);
    [[nodiscard]] bool pickFile() const { return pickFile_; }
    void setPickFile(bool pick);
    [[nodiscard]] EditorSession* editor() const { return editor_; }
    [[nodiscard]] static QStringList videoNameFilters();

    // Shows the project with this id in the detail area (an empty or unknown
    // id shows the start screen). The editor of the previous selection is
    // closed first. When its edits cannot be saved, nothing changes yet:
    // leaveProblem asks first.
    void select(const QString& projectID);
    [[nodiscard]] QString leaveProblem() const { return leaveProblem_; }
    // Whether the window may close now: true unless the open project has
    // edits that cannot be saved, in which case leaveProblem asks first
    // (and closeConfirmed follows leaveAnyway()).
    Q_INVOKABLE bool mayClose();
    // The leave dialog's answers: go on to the project chosen or quit,
    // dropping the edits that could not be saved; or stay.
    Q_INVOKABLE void leaveAnyway();
    Q_INVOKABLE void stay();
    // Once, when the window is first shown: clears the exports folder of
    // finished exports that no running copy of the program holds, in the
    // background, goes on making the preview copies an earlier run left
    // unfinished, and lets the voice training look at the known lines.
    Q_INVOKABLE void start();
    // Opens the video chooser (toolbar, start screen, Ctrl+N).
    Q_INVOKABLE void chooseFile();
    // The chooser ended with a file.
    Q_INVOKABLE void fileChosen(const QUrl& file);
    // Imports `file` as a new project, then lists and opens it; a failure
    // shows the alert. The path the chooser, a drop and `orvana VIDEO` share.
    Q_INVOKABLE void importVideo(const QUrl& file);
    // A drop of files on the window: imports the first; false when there
    // is none (the drop is refused).
    Q_INVOKABLE bool drop(const QList<QUrl>& files);
    // Stops the copy under way: its half-made project goes, nothing else
    // changes, and the start screen is back.
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void requestDelete(const QString& projectID);
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion();
    // Closes the open editor (saving its last edit); the window is going away.
    Q_INVOKABLE void closeEditor();

signals:
    void selectionChanged();
    void copyingChanged();
    void copyProgressChanged();
    void errorTextChanged();
    void confirmDeleteChanged();
    void showSettingsChanged();
    void pickFileChanged();
    void editorChanged();
    void leaveProblemChanged();
    // The user chose to quit without the edits that could not be saved.
    void closeConfirmed();
    // An import ended, well or not (for tests and benchmarks).
    void importFinished(bool ok);
    // The store was read again after a change on disk.
    void reloaded();
    // start() has cleared the exports folder.
    void exportsCleared();

private:
    void setCopying(bool c);
    void setErrorText(const QString& text);
    void storeChanged();
    void watchProjects();
    void openEditor();
    // select() without asking.
    void show(const QString& projectID);
    // Saves the open project's edits now if it has any; false when some
    // remain unsaved.
    bool editsSaved();
    void setLeaveProblem(const QString& text);

    ProjectStore& store_;
    std::filesystem::path exportsFolder_;
    ProjectListModel list_;
    Importer importer_;
    QFileSystemWatcher watcher_;
    QTimer reloadSoon_;
    // What changed since the last reload: the projects folder itself (a
    // project came or went), or only these projects' files.
    bool folderChanged_ = false;
    std::set<std::string> changedProjects_;

    QString selection_;
    QString leaveProblem_;
    // What waits on the leave dialog: a selection, or closing the window.
    std::optional<QString> pendingSelection_;
    bool pendingClose_ = false;
    bool closing_ = false;  // the user chose to quit anyway
    bool copying_ = false;
    double copyProgress_ = 0;
    JobProgress copyJob_;
    QString errorText_;
    QString confirmDelete_;
    bool showSettings_ = false;
    bool pickFile_ = false;
    QPointer<EditorSession> editor_;
    QPointer<PreviewMediaQueue> previewMedia_;
    QPointer<VoiceTraining> voiceTraining_;
    std::set<std::string> listed_;  // the projects listed so far: a new one is queued for preview media
    std::jthread cleanup_;
};

}  // namespace orvana
