// Threads and ownership: every field is read and written on the main thread.
// The export's worker gets a copy of the project and the paths, and reports
// through its BackgroundJobs context; a report of an export that has since
// been cancelled and replaced is dropped.
#include "editor/export_controller.h"

#include <QCoreApplication>

#include <system_error>

namespace orvana {

ExportController::ExportController(VideoPipeline::EncoderSettings encoders, std::filesystem::path folder,
                                   QObject* parent)
    : QObject(parent), encoders_(std::move(encoders)), folder_(std::move(folder)) {}

ExportController::~ExportController() = default;

std::filesystem::path ExportController::defaultFolder() { return ExportFolder::userDefault(); }

std::string ExportController::fileName(const Project& project) { return project.fileStem() + " captions.mp4"; }

void ExportController::removeLeftovers(const std::filesystem::path& folder) { ExportFolder::removeLeftovers(folder); }

void ExportController::start(Project project, std::filesystem::path source, std::optional<std::filesystem::path> folder,
                             Done done) {
    if (running()) return;
    setVideo(std::nullopt);
    setFraction(0.0);
    // The previous export's file is offered no more: it goes, off this thread.
    std::shared_ptr<ExportFolder> previous = std::exchange(videoFolder_, nullptr);

    job_.begin("Making a video with captions");
    background_.start(job_, [project = std::move(project), source = std::move(source),
                             root = folder.value_or(folder_), previous, encoders = encoders_,
                             done = std::move(done)](const auto& context) {
        if (previous) previous->discard();
        auto progress = [context](double fraction) {
            context.post([fraction](ExportController& c) {
                if (c.fraction_) c.setFraction(fraction);
            });
        };
        std::shared_ptr<ExportFolder> own;
        std::filesystem::path output;
        std::exception_ptr failure;
        try {
            own = ExportFolder::claim(root);
            output = own->path() / fileName(project);
            VideoPipeline::exportVideo(project, source, output, progress, context.stop(), encoders);
            // Cancelled just as it finished: the user asked for no video.
            if (context.stop().stop_requested()) throw Cancelled();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && own) {
            own->discard();
            own.reset();
        }
        context.finish([failure, output, own, done](ExportController* c, bool current) {
            std::optional<std::filesystem::path> result;
            if (!failure) result = output;
            if (c && result && (!current || c->job_.stopRequested())) {
                // Cancelled after the check above, before this came.
                c->background_.start([own](const auto&) { own->discard(); });
                result.reset();
            }
            if (current) {
                if (result) {
                    c->videoFolder_ = own;
                    c->setVideo(result);
                } else if (failure && !isCancellation(failure)) {
                    emit c->failed(QString::fromStdString(failureMessage(failure)));
                }
                c->setFraction(std::nullopt);
                c->job_.end();
                emit c->finished(result ? QString::fromStdString(result->string()) : QString());
            }
            if (done) done(result);
        });
    });
}

void ExportController::cancel() {
    job_.stop();
    setFraction(std::nullopt);
}

void ExportController::stop() { job_.requestStop(); }

void ExportController::setFraction(std::optional<double> f) {
    if (f == fraction_) return;
    fraction_ = f;
    if (f) progress_.report(QCoreApplication::translate("ExportController", "Making the video…"), f);
    else progress_.clear();
    emit fractionChanged();
}

void ExportController::setVideo(std::optional<std::filesystem::path> file) {
    if (file == video_) return;
    video_ = std::move(file);
    emit videoChanged();
}

}  // namespace orvana
