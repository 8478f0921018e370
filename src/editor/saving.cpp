// The editor model's saves: the project written 600 ms after the last
// edit, only while project.json still holds what the model last read or
// wrote there, and what another program wrote taken in with the edits not
// yet saved on top. A save that fails is said once and tried again.
#include "editor/editor_model.h"

#include "editor/model_jobs.h"

namespace orvana {

void EditorModel::scheduleSave() { jobs_->save.start(); }

void EditorModel::saveNow() {
    jobs_->save.stop();
    // A file changed by another program is taken in and the save tried
    // again; a third change within one save is left to the next one.
    for (int attempt = 0; attempt < 3 && hasUnsavedEdits(); ++attempt) {
        saving_ = true;
        const SaveResult result = store_.save(project_, &base_);
        saving_ = false;
        switch (result.outcome) {
        case SaveResult::Outcome::written:
            base_ = result.project;
            project_.updated = base_.updated;
            setSaveProblem(std::nullopt);
            emit saved();
            return;
        case SaveResult::Outcome::failed:
            setSaveProblem("Orvana can't save this project: " + saveFailureReason(result.error));
            emit saveFailed();
            return;
        case SaveResult::Outcome::gone:
            return;  // deleted: the browser closes this editor
        case SaveResult::Outcome::changedOnDisk:
            takeDiskVersion(result.project);
            break;
        }
    }
    if (!hasUnsavedEdits()) setSaveProblem(std::nullopt);
}

void EditorModel::retrySave() { saveNow(); }

bool EditorModel::hasUnsavedEdits() const { return !sameContent(project_, base_); }

void EditorModel::diskChanged(const Project& onDisk) {
    if (saving_ || onDisk.id != project_.id) return;
    takeDiskVersion(onDisk);
}

void EditorModel::takeDiskVersion(const Project& onDisk) {
    if (sameContent(onDisk, base_)) {
        base_.updated = onDisk.updated;
        return;
    }
    // Field by field: what was edited here since the base wins, the rest is
    // the other program's.
    Project merged = onDisk;
    const Project& mine = project_;
    if (mine.name != base_.name) merged.name = mine.name;
    if (mine.languageID != base_.languageID) merged.languageID = mine.languageID;
    if (mine.maxWords != base_.maxWords) merged.maxWords = mine.maxWords;
    if (mine.lines != base_.lines) merged.lines = mine.lines;
    if (mine.style != base_.style) merged.style = mine.style;
    if (mine.aspect != base_.aspect) merged.aspect = mine.aspect;
    if (mine.fill != base_.fill) merged.fill = mine.fill;
    if (mine.quality != base_.quality) merged.quality = mine.quality;
    if (mine.codec != base_.codec) merged.codec = mine.codec;
    if (mine.trimStart != base_.trimStart || mine.trimEnd != base_.trimEnd) {
        merged.trimStart = mine.trimStart;
        merged.trimEnd = mine.trimEnd;
        merged.clampTrim();
    }
    base_ = onDisk;
    const bool hadHistory = history_.canUndo() || history_.canRedo();
    history_ = EditHistory();
    if (hadHistory) emit historyChanged();
    assign(std::move(merged), nullptr);
}

void EditorModel::setSaveProblem(std::optional<std::string> text) {
    if (text == saveProblem_) return;
    saveProblem_ = std::move(text);
    emit saveProblemChanged();
}

}  // namespace orvana
