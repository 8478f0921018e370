/*
 * Keeps the state around one project's editor model: the open tab, the save dialog and the copy to
 * the file the user picks. A finished export or a subtitle text becomes exportDoc_, the dialog
 * opens with a suggested name, and saveTo() writes the document on a worker that reports back to
 * the session. saving_ marks which save is current, so the end of a cancelled one leaves the state
 * of a later one alone.
 */
#include "ui/editor_session.h"

#include "ui/save_file.h"

#include "model/error.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvana {

EditorSession::EditorSession(Project project, ProjectStore& store, QObject* parent)
    : EditorSession(std::move(project), store, EditorModel::Services::installed(), parent) {}

EditorSession::EditorSession(Project project, ProjectStore& store, EditorModel::Services services, QObject* parent)
    : QObject(parent), model_(new EditorModel(std::move(project), store, std::move(services), this)) {
    // Both the progress and the finished file go out as one exportChanged, so a view bound to
    // either text reads both again.
    connect(model_->output(), &OutputPart::exportFractionChanged, this, &EditorSession::exportChanged);
    connect(model_->output(), &OutputPart::exportedVideoChanged, this, &EditorSession::exportChanged);
}

QStringList EditorSession::tabs() { return {"captions", "style", "format", "export"}; }

// Titles follow the order of tabs(), so an index fits both lists. The last branch names whatever
// is left "Export"; a new tab id needs a branch of its own.
QStringList EditorSession::tabTitles() {
    QStringList titles;
    for (const QString& t : tabs()) {
        if (t == QLatin1String("captions")) titles << tr("Captions");
        else if (t == QLatin1String("style")) titles << tr("Style");
        else if (t == QLatin1String("format")) titles << tr("Format");
        else titles << tr("Export");
    }
    return titles;
}

void EditorSession::setTab(const QString& tab) {
    if (tab == tab_ || !tabs().contains(tab)) return;
    tab_ = tab;
    emit tabChanged();
}

QString EditorSession::progressText() const { return model_->output()->exportProgressText(); }

QString EditorSession::readyText() const {
    const auto& file = model_->output()->exportedVideo();
    if (!file) return {};
    return tr("Your video is ready: %1").arg(QString::fromStdString(file->filename().string()));
}

void EditorSession::setShowExporter(bool show) {
    if (show == showExporter_) return;
    showExporter_ = show;
    emit exporterChanged();
}

QUrl EditorSession::suggestedFile() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(suggestedFileName(exportName_, exportExtension_)));
}

QStringList EditorSession::nameFilters() const {
    if (exportExtension_ == QLatin1String("srt")) return {tr("SubRip subtitles (*.srt)")};
    if (exportExtension_ == QLatin1String("vtt")) return {tr("WebVTT subtitles (*.vtt)")};
    if (exportExtension_ == QLatin1String("ass")) return {tr("ASS subtitles (*.ass)")};
    return {tr("MPEG-4 video (*.mp4)")};
}

// No save under way gives an invalid QVariant, which QML sees as undefined, so it differs from a
// save that stands at 0.
QVariant EditorSession::saveFraction() const { return saveFraction_ ? QVariant(*saveFraction_) : QVariant(); }

QString EditorSession::savingText() const {
    if (!saveFraction_) return {};
    // Rounded down, so 100% appears only when the copy is complete: 0.996 gives 99. The clamp
    // keeps a share outside 0…1 from showing as a negative or over 100.
    const int p = static_cast<int>(std::floor(std::clamp(*saveFraction_, 0.0, 1.0) * 100));
    return (savingVideo_ ? tr("Saving the video… %1%")
                                                     : tr("Saving the subtitles… %1%"))
        .arg(p);
}

void EditorSession::setSaveFraction(std::optional<double> fraction) {
    if (fraction == saveFraction_) return;
    saveFraction_ = fraction;
    emit savingChanged();
}

void EditorSession::setNote(const QString& note) {
    if (note == note_) return;
    note_ = note;
    emit noteChanged();
}

void EditorSession::exportVideo() {
    setNote({});
    // The export can end after this session is destroyed; the guarded pointer is then null and the
    // callback does nothing. An export that yields no file opens no dialog.
    QPointer<EditorSession> self(this);
    model_->output()->exportVideo(std::nullopt, [self](std::optional<std::filesystem::path> file) {
        if (self && file) self->save(*file);
    });
}

void EditorSession::cancelExport() { model_->output()->cancelExport(); }

void EditorSession::saveExportedVideo() {
    if (const auto& file = model_->output()->exportedVideo()) save(*file);
}

void EditorSession::save(const std::filesystem::path& video) {
    exportDoc_ = ExportDoc{video, std::nullopt};
    exportExtension_ = QStringLiteral("mp4");
    exportName_ = QString::fromStdString(video.stem().string());
    // Sent here as well because setShowExporter() stays silent when the dialog is already shown,
    // and the new name and extension would go unnoticed.
    emit exporterChanged();
    setShowExporter(true);
}

// The text is made now, so the file holds the captions as they were when the dialog opened. An
// unknown extension leaves the previous document and dialog as they are.
void EditorSession::saveText(const QString& ext) {
    QString text;
    if (ext == QLatin1String("srt")) text = model_->output()->subtitleSRT();
    else if (ext == QLatin1String("vtt")) text = model_->output()->subtitleVTT();
    else if (ext == QLatin1String("ass")) text = model_->output()->subtitleASS();
    else return;
    exportDoc_ = ExportDoc{std::nullopt, text.toStdString()};
    exportExtension_ = ext;
    exportName_ = model_->output()->fileStem();
    emit exporterChanged();
    setShowExporter(true);
}

void EditorSession::saveTo(const QUrl& file) {
    setShowExporter(false);
    if (!exportDoc_) return;
    setNote({});
    saving_.begin();
    savingVideo_ = exportDoc_->url.has_value();
    setSaveFraction(0.0);
    // The worker gets its own copy of the document, since a later export or subtitle choice may
    // replace exportDoc_ while it writes.
    jobs_.start(saving_, [doc = *exportDoc_, file](const BackgroundJobs<EditorSession>::Context& context) {
        std::optional<QString> failure;
        bool cancelled = false;
        try {
            failure = saveExportDoc(doc, file, context.stop(), [&](std::uint64_t done, std::uint64_t total) {
                // 30 of 120 bytes gives 0.25; a total of 0 counts as complete and avoids dividing
                // by zero.
                const double f = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
                context.post([f](EditorSession& s) { s.setSaveFraction(f); });
            });
        } catch (const Cancelled&) {
            cancelled = true;
        }
        context.finish([failure, cancelled](EditorSession* s, bool current) {
            // The session may be gone or the save cancelled. cancelSave() has then already cleared
            // the progress and sent saveEnded, so doing it here would disturb a newer save.
            if (!s || !current) return;
            s->saving_.end();
            s->setSaveFraction(std::nullopt);
            if (failure) s->model_->setErrorTextValue(*failure);
            else if (!cancelled) s->setNote(tr("Saved."));
            emit s->saveEnded();
        });
    });
}

void EditorSession::cancelSave() {
    if (!saving()) return;
    // The running copy is stopped before begin() makes a new current save; in the other order the
    // stop would hit the new one.
    saving_.stop();
    saving_.begin();  // what the stopped copy says from now on is not heard
    setSaveFraction(std::nullopt);
    emit saveEnded();
}

}  // namespace orvana
