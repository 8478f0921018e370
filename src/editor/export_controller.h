// The export of an open project: one at a time, its progress, the file it
// made, where that file is written and what is cleared away. The editor
// model owns one and shows its state; the export itself runs on a worker
// thread from a copy of the project taken when it starts.
//
// Every export writes into a fresh folder of its own (ExportFolder) inside
// the exports folder, so an export started while a cancelled one is still
// winding down never shares a file with it. A cancelled or failed export's
// folder is removed at once; the finished export's file stays until the
// next export starts, and after this object goes, until a later clean-up.
//
// Threading: lives on the main thread like the model; every function is
// called there and every signal emitted there. Destroying it stops a running
// export and waits for its thread.
#pragma once

#include "editor/background.h"
#include "editor/export_folder.h"
#include "editor/job_progress.h"
#include "model/project.h"
#include "video/export.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvana {

class ExportController : public QObject {
    Q_OBJECT

public:
    // What an export ends with: the file, or nothing when it failed or was
    // cancelled.
    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    // `folder` is where exports go when the caller names none.
    ExportController(VideoPipeline::EncoderSettings encoders, std::filesystem::path folder, QObject* parent = nullptr);
    ~ExportController() override;

    // The folder exports go to by default: ExportFolder::userDefault().
    [[nodiscard]] static std::filesystem::path defaultFolder();
    // The name of a project's exported video.
    [[nodiscard]] static std::string fileName(const Project& project);
    // Clears the exports folder of what earlier exports left and no running
    // export holds (ExportFolder::removeLeftovers). Blocks on the file
    // system: call it off the main thread.
    static void removeLeftovers(const std::filesystem::path& folder);

    [[nodiscard]] bool running() const { return fraction_.has_value(); }
    // The fraction written while an export runs, else nothing.
    [[nodiscard]] std::optional<double> fraction() const { return fraction_; }
    // "Making the video… 40 % — about 12 min left" while an export runs,
    // else empty (editor/job_progress.h).
    [[nodiscard]] QString progressLine() const { return progress_.line(); }
    // The file the latest export made; it stays until the next one starts.
    [[nodiscard]] const std::optional<std::filesystem::path>& video() const { return video_; }

    // Exports `project` (a copy, so later edits do not reach it) from the
    // video file `source` into a folder of its own inside `folder`, or
    // inside the default folder. Does nothing while an export runs. `done` gets the result exactly once per started
    // export, on the main thread, even when this object is gone by then.
    void start(Project project, std::filesystem::path source, std::optional<std::filesystem::path> folder, Done done);
    // "Cancel": stops the export and clears its progress at once.
    void cancel();
    // Stops the export (the editor closes); its end is still reported.
    void stop();

signals:
    void fractionChanged();
    void videoChanged();
    // An export failed for a reason the user should read (not a cancel).
    void failed(const QString& message);
    // A started export ended: the file, or empty when it failed or was
    // cancelled. Once per started export, unless this object is gone.
    void finished(const QString& file);

private:
    void setFraction(std::optional<double> f);
    void setVideo(std::optional<std::filesystem::path> file);

    VideoPipeline::EncoderSettings encoders_;
    std::filesystem::path folder_;
    std::optional<double> fraction_;
    JobProgress progress_;
    std::optional<std::filesystem::path> video_;
    std::shared_ptr<ExportFolder> videoFolder_;  // holds video_'s folder
    JobKind job_;
    BackgroundJobs<ExportController> background_{this};  // last: its workers go before the fields they report to
};

}  // namespace orvana
