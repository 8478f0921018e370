/*
 * Turns the outcome of writing an export into a value to show: nothing on success, a translated
 * prefix plus the reason on failure.
 */
#include "ui/save_file.h"

#include "model/error.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvana {

std::optional<QString> saveExportDoc(const ExportDoc& doc, const QUrl& to, const std::stop_token& stop,
                                     const files::CopyProgress& progress) {
    const QString prefix = QCoreApplication::translate("SaveFile", "The file could not be saved: ");
    if (!to.isLocalFile()) return prefix + QString::fromStdString(std::make_error_code(std::errc::invalid_argument).message());
    try {
        doc.write(std::filesystem::path(to.toLocalFile().toStdString()), stop, progress);
        return std::nullopt;
    } catch (const std::filesystem::filesystem_error& e) {
        // The code's message alone: what() would add the paths.
        return prefix + QString::fromStdString(e.code().message());
    } catch (const Cancelled&) {
        // Handlers are tried in order, so this one stands before std::exception to keep a cancel
        // from being returned as a failure text.
        throw;
    } catch (const std::exception& e) {
        return prefix + QString::fromStdString(e.what());
    }
}

QString suggestedFileName(const QString& stem, const QString& extension) {
    return stem + QLatin1Char('.') + extension;
}

}  // namespace orvana
