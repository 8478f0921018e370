// The editor screen's state for one open project: its EditorModel (made
// with the session, loaded when the screen is shown, closed when it goes
// away), the inspector tab shown, and the export tab's save flow: the
// document the save dialog writes (the exported video or a subtitle text),
// the name it suggests, the copy to the chosen file (on a worker thread,
// with its progress and Cancel) and the "Saved." note.
//
// Threading: main thread only. The model's export and the save's worker
// report back there.
#pragma once

#include "editor/app_settings.h"
#include "editor/voice_settings.h"
#include "editor/voice_training.h"
#include "editor/background.h"
#include "editor/editor_model.h"
#include "editor/lines_model.h"
#include "editor/preview_media_queue.h"
#include "editor/preview_player.h"
#include "model/subtitles.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvana {

class EditorSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The browser opens editors")

    Q_PROPERTY(orvana::EditorModel* model READ model CONSTANT)
    // The inspector tab: "captions", "style", "format" or "export".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    // "Making the video… {p}%" while an export runs, else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY exportChanged)
    // "Your video is ready: {file name}" once an export finished, else empty.
    Q_PROPERTY(QString readyText READ readyText NOTIFY exportChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    // While the chosen file is written: how far (0…1), and "Saving the
    // video… {p}%" ("Saving the subtitles… {p}%"); otherwise undefined and
    // empty.
    Q_PROPERTY(QVariant saveFraction READ saveFraction NOTIFY savingChanged)
    Q_PROPERTY(QString savingText READ savingText NOTIFY savingChanged)
    // The save dialog: open while showExporter; it suggests suggestedFile
    // and offers nameFilters for the document's type.
    Q_PROPERTY(bool showExporter READ showExporter WRITE setShowExporter NOTIFY exporterChanged)
    Q_PROPERTY(QString exportName READ exportName NOTIFY exporterChanged)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile NOTIFY exporterChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY exporterChanged)

public:
    EditorSession(Project project, ProjectStore& store, QObject* parent = nullptr);
    EditorSession(Project project, ProjectStore& store, EditorModel::Services services, QObject* parent = nullptr);

    [[nodiscard]] EditorModel* model() const { return model_; }
    [[nodiscard]] QString tab() const { return tab_; }
    void setTab(const QString& tab);
    [[nodiscard]] static QStringList tabs();
    [[nodiscard]] static QStringList tabTitles();
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QString readyText() const;
    [[nodiscard]] QString note() const { return note_; }
    [[nodiscard]] QVariant saveFraction() const;
    [[nodiscard]] QString savingText() const;
    [[nodiscard]] bool saving() const { return saveFraction_.has_value(); }
    [[nodiscard]] bool showExporter() const { return showExporter_; }
    void setShowExporter(bool show);
    [[nodiscard]] QString exportName() const { return exportName_; }
    [[nodiscard]] QUrl suggestedFile() const;
    [[nodiscard]] QStringList nameFilters() const;

    // "Export video": exports into the model's exports folder; the save
    // dialog opens by itself when a file comes back.
    Q_INVOKABLE void exportVideo();
    // "Cancel" during an export.
    Q_INVOKABLE void cancelExport();
    // "Save to Files": offers the exported video again.
    Q_INVOKABLE void saveExportedVideo();
    // "Save SRT file" / "Save VTT file" / "Save ASS file": `ext` is "srt",
    // "vtt" or "ass"; any other does nothing.
    Q_INVOKABLE void saveText(const QString& ext);
    // The save dialog chose `file`: writes the document there on a worker
    // thread, and says "Saved." or why not once it is done.
    Q_INVOKABLE void saveTo(const QUrl& file);
    // "Cancel" while the file is written: the file chosen stays as it was.
    Q_INVOKABLE void cancelSave();

signals:
    void tabChanged();
    void exportChanged();
    void noteChanged();
    void exporterChanged();
    void savingChanged();
    // For tests: the save begun by saveTo() ended (written, failed or cancelled).
    void saveEnded();

private:
    void save(const std::filesystem::path& video);
    void setNote(const QString& note);
    void setSaveFraction(std::optional<double> fraction);

    EditorModel* model_;
    QString tab_ = QStringLiteral("captions");
    std::optional<ExportDoc> exportDoc_;
    QString exportExtension_ = QStringLiteral("mp4");
    QString exportName_;
    bool showExporter_ = false;
    QString note_;
    std::optional<double> saveFraction_;
    bool savingVideo_ = false;
    JobKind saving_;
    // Last: its worker is stopped and joined before the rest goes.
    BackgroundJobs<EditorSession> jobs_{this};
};

// The editor's types as QML sees them (made by C++ only).
struct EditorModelForeign {
    Q_GADGET
    QML_FOREIGN(orvana::EditorModel)
    QML_NAMED_ELEMENT(EditorModel)
    QML_UNCREATABLE("Editors make their models")
};
struct CaptionsPartForeign {
    Q_GADGET
    QML_FOREIGN(orvana::CaptionsPart)
    QML_NAMED_ELEMENT(CaptionsPart)
    QML_UNCREATABLE("Editor models make their parts")
};
struct LookPartForeign {
    Q_GADGET
    QML_FOREIGN(orvana::LookPart)
    QML_NAMED_ELEMENT(LookPart)
    QML_UNCREATABLE("Editor models make their parts")
};
struct FormatPartForeign {
    Q_GADGET
    QML_FOREIGN(orvana::FormatPart)
    QML_NAMED_ELEMENT(FormatPart)
    QML_UNCREATABLE("Editor models make their parts")
};
struct OutputPartForeign {
    Q_GADGET
    QML_FOREIGN(orvana::OutputPart)
    QML_NAMED_ELEMENT(OutputPart)
    QML_UNCREATABLE("Editor models make their parts")
};
struct PlaybackPartForeign {
    Q_GADGET
    QML_FOREIGN(orvana::PlaybackPart)
    QML_NAMED_ELEMENT(PlaybackPart)
    QML_UNCREATABLE("Editor models make their parts")
};
struct PreviewPlayerForeign {
    Q_GADGET
    QML_FOREIGN(orvana::PreviewPlayer)
    QML_NAMED_ELEMENT(PreviewPlayer)
    QML_UNCREATABLE("Editor models make their players")
};
struct CaptionLinesModelForeign {
    Q_GADGET
    QML_FOREIGN(orvana::CaptionLinesModel)
    QML_NAMED_ELEMENT(CaptionLinesModel)
    QML_UNCREATABLE("Editor models make their line lists")
};
// The user's settings; a view makes its own, all share the stored values.
struct AppSettingsForeign {
    Q_GADGET
    QML_FOREIGN(orvana::AppSettings)
    QML_NAMED_ELEMENT(AppSettings)
};
// The user's voice profile; a view makes its own.
struct VoiceSettingsForeign {
    Q_GADGET
    QML_FOREIGN(orvana::VoiceSettings)
    QML_NAMED_ELEMENT(VoiceSettings)
};
// Learning the voice in the background; the application makes it.
struct VoiceTrainingForeign {
    Q_GADGET
    QML_FOREIGN(orvana::VoiceTraining)
    QML_NAMED_ELEMENT(VoiceTraining)
    QML_UNCREATABLE("The application learns the voice")
};
// The preview copies and the cache's budget; the application makes it.
struct PreviewMediaQueueForeign {
    Q_GADGET
    QML_FOREIGN(orvana::PreviewMediaQueue)
    QML_NAMED_ELEMENT(PreviewMediaQueue)
    QML_UNCREATABLE("The application makes the preview copies")
};

}  // namespace orvana
