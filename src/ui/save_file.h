// Writing what a save dialog was given (an exported video or a subtitle
// text) to the file the user picked, with the texts the export tab shows.
#pragma once

#include "model/subtitles.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace orvana {

// Writes `doc` to the local file `to` through ExportDoc::write, telling
// `progress` how far a long copy got. Nothing on success; otherwise "The
// file could not be saved: " and the system's description of the failure.
// Throws Cancelled soon after `stop`, with `to` as it was.
[[nodiscard]] std::optional<QString> saveExportDoc(const ExportDoc& doc, const QUrl& to, const std::stop_token& stop = {},
                                                   const files::CopyProgress& progress = {});

// The file name a save dialog suggests for `stem` and the extension of the
// chosen type ("mp4", "srt", "vtt", "ass").
[[nodiscard]] QString suggestedFileName(const QString& stem, const QString& extension);

}  // namespace orvana
