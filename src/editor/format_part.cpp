// The format part's own fields: name, shape, fill and trim; what it tells of
// when the project or the preview changes. The camera path's commands are
// in camera_commands.cpp, the cuts' in cut_commands.cpp.
#include "editor/format_part.h"

#include "editor/editor_model.h"
#include "editor/qt_values.h"

namespace orvana {

FormatPart::FormatPart(EditorModel& editor) : QObject(&editor), editor_(editor) {
    connect(&editor_, &EditorModel::assigned, this, &FormatPart::projectAssigned);
    // The shot at the play head, and how much of the picture a Fill crop
    // shows, change with the preview.
    for (auto signal : {&EditorModel::timeChanged, &EditorModel::readyChanged, &EditorModel::canvasChanged})
        connect(&editor_, signal, this, &FormatPart::currentShotChanged);
    connect(&editor_, &EditorModel::openChanged, this, &FormatPart::findFacesIfNeeded);
    // A search waiting for the preview's copy starts once the copy is made,
    // from it or, when it could not be made, from the video.
    if (PreviewMediaQueue* media = editor_.services().previewMedia)
        connect(media, &PreviewMediaQueue::finished, this, [this](const QString& id) {
            if (id.toStdString() == editor_.project().id.text()) findFacesIfNeeded();
        });
}

FormatPart::~FormatPart() = default;

void FormatPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    const bool trimmed = before.trimStart != now.trimStart || before.trimEnd != now.trimEnd;
    if (before.name != now.name || before.aspect != now.aspect || before.fill != now.fill ||
        before.duration != now.duration || trimmed || before.camera.follow != now.camera.follow)
        emit formatChanged();
    if (trimmed || before.cuts != now.cuts || before.fillers != now.fillers) emit cutsChanged();
    if (before.camera != now.camera || before.fill != now.fill || before.aspect != now.aspect || trimmed ||
        before.cuts != now.cuts)
        emit currentShotChanged();
    if (before.camera.follow != now.camera.follow || before.fill != now.fill || trimmed) findFacesIfNeeded();
}

QString FormatPart::name() const { return qs(editor_.project().name); }
void FormatPart::setName(const QString& v) {
    if (v.toStdString() != editor_.project().name)
        editor_.editProject([&](Project& p) { p.name = v.toStdString(); }, {"Rename", "name"});
}

QString FormatPart::aspect() const { return qs(rawText(editor_.project().aspect)); }
void FormatPart::setAspect(const QString& raw) {
    auto v = aspectFromRaw(raw.toStdString());
    if (v && *v != editor_.project().aspect) editor_.editProject([&](Project& p) { p.aspect = *v; }, {"Shape", {}});
}

QString FormatPart::fill() const { return qs(rawText(editor_.project().fill)); }
void FormatPart::setFill(const QString& raw) {
    auto v = fillModeFromRaw(raw.toStdString());
    if (v && *v != editor_.project().fill) editor_.editProject([&](Project& p) { p.fill = *v; }, {"Fill", {}});
}

double FormatPart::duration() const { return editor_.project().duration; }
double FormatPart::trimStart() const { return editor_.project().trimStart; }
double FormatPart::trimEnd() const { return editor_.project().trimEnd; }

void FormatPart::setTrimStart(double v) {
    if (v != editor_.project().trimStart) editor_.editProject([&](Project& p) { p.trimStart = v; }, {"Trim", "trimStart"});
}

void FormatPart::setTrimEnd(double v) {
    if (v != editor_.project().trimEnd) editor_.editProject([&](Project& p) { p.trimEnd = v; }, {"Trim", "trimEnd"});
}

void FormatPart::setTrim(double start, double end) {
    if (start == editor_.project().trimStart && end == editor_.project().trimEnd) return;
    editor_.editProject(
        [&](Project& p) {
            p.trimStart = start;
            p.trimEnd = end;
        },
        {"Trim", {}});
}

}  // namespace orvana
