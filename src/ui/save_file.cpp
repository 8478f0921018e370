#include "ui/save_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvana {

std::optional<QString> saveExportDoc(const ExportDoc& doc, const QUrl& to) {
    const QString prefix = QStringLiteral("The file could not be saved: ");
    if (!to.isLocalFile()) return prefix + QString::fromStdString(std::make_error_code(std::errc::invalid_argument).message());
    try {
        doc.write(std::filesystem::path(to.toLocalFile().toStdString()));
        return std::nullopt;
    } catch (const std::filesystem::filesystem_error& e) {
        return prefix + QString::fromStdString(e.code().message());
    } catch (const std::exception& e) {
        return prefix + QString::fromStdString(e.what());
    }
}

QString suggestedFileName(const QString& stem, const QString& extension) {
    return stem + QLatin1Char('.') + extension;
}

}  // namespace orvana
