// The editor model's saves: the project written 600 ms after the last
// edit, only while project.json still holds what the model last read or
// wrote there, and what another program wrote taken in with the edits not
// yet saved on top. A save that fails is said once and tried again.
//
// A save is written on a worker thread (the flush to disk can take longer
// than a frame), one at a time: the model keeps a copy of what it sent,
// and a save asked for meanwhile follows once the result is in. Closing the
// editor waits for the one on its way and writes what is left at once.
#include "editor/editor_model.h"

#include "editor/model_jobs.h"
#include "model/project_fields.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace orvana {

void EditorModel::scheduleSave() { jobs_->save.start(); }

void EditorModel::saveNow() {
    jobs_->save.stop();
    if (inFlight_) {
        saveAgain_ = true;  // once the one on its way is in
        return;
    }
    saveAgain_ = false;
    if (!hasUnsavedEdits()) {
        setSaveProblem(std::nullopt);
        return;
    }
    auto result = std::make_shared<std::promise<SaveResult>>();
    inFlight_ = SaveInFlight{project_, result->get_future(), ++saveCount_};
    jobs_->background.start([folder = projectFolder(), project = project_, base = base_, result,
                             id = saveCount_](const auto& context) {
        result->set_value(saveProjectFile(folder, project, &base));
        context.post([id](EditorModel& m) {
            if (m.inFlight_ && m.inFlight_->id == id) m.saveArrived();
        });
    });
}

void EditorModel::saveArrived() {
    const SaveResult result = inFlight_->result.get();
    inFlight_.reset();
    const bool again = takeSaveResult(result) && ++saveConflicts_ < 3;
    if (!again) saveConflicts_ = 0;
    if (again || std::exchange(saveAgain_, false)) saveNow();
}

bool EditorModel::takeSaveResult(const SaveResult& result) {
    // The store's report of this save is not another program's change.
    saving_ = true;
    store_.saved(result);
    saving_ = false;
    switch (result.outcome) {
    case SaveResult::Outcome::written:
        base_ = result.project;
        project_.updated = base_.updated;
        setSaveProblem(std::nullopt);
        emit saved();
        return false;
    case SaveResult::Outcome::failed:
        setSaveProblem("Orvana can't save this project: " + saveFailureReason(result.error));
        emit saveFailed();
        return false;
    case SaveResult::Outcome::gone:
        return false;  // deleted: the browser closes this editor
    case SaveResult::Outcome::changedOnDisk:
        takeDiskVersion(result.project);
        return hasUnsavedEdits();
    }
    return false;
}

void EditorModel::flushSave() {
    jobs_->save.stop();
    saveAgain_ = false;
    if (inFlight_) {
        const SaveResult result = inFlight_->result.get();  // a write already begun
        inFlight_.reset();
        takeSaveResult(result);
    }
    // A file changed by another program is taken in and the save tried
    // again; a third change within one save is left to the next one.
    for (int attempt = 0; attempt < 3 && hasUnsavedEdits(); ++attempt)
        if (!takeSaveResult(saveProjectFile(projectFolder(), project_, &base_))) break;
    saveConflicts_ = 0;
    if (!hasUnsavedEdits()) setSaveProblem(std::nullopt);
}

void EditorModel::retrySave() { saveNow(); }

bool EditorModel::hasUnsavedEdits() const { return !sameContent(project_, base_); }

bool EditorModel::saving() const { return inFlight_.has_value(); }

void EditorModel::diskChanged(const Project& onDisk) {
    if (saving_ || onDisk.id != project_.id) return;
    // What this model is writing, seen by the library before the save's
    // own report came back.
    if (inFlight_ && sameContent(onDisk, inFlight_->sent)) return;
    takeDiskVersion(onDisk);
}

void EditorModel::takeDiskVersion(const Project& onDisk) {
    if (sameContent(onDisk, base_)) {
        base_.updated = onDisk.updated;
        return;
    }
    // Field by field: what was edited here since the base wins, the rest is
    // the other program's. Which lines are known goes with the lines it
    // names; cuts go with the trim they were made for.
    Project merged = onDisk;
    const Project& mine = project_;
    const bool linesEdited = mine.lines != base_.lines;
    const bool trimEdited = mine.trimStart != base_.trimStart || mine.trimEnd != base_.trimEnd;
    ProjectFields::forEach([&](const auto& field) {
        constexpr auto member = std::remove_cvref_t<decltype(field)>::member;
        const bool edited = !(mine.*member == base_.*member);
        bool take = false;
        switch (field.merge) {
        case ProjectFields::Merge::fromFile: break;
        case ProjectFields::Merge::alone: take = edited; break;
        case ProjectFields::Merge::trim: take = trimEdited; break;
        case ProjectFields::Merge::followsLines: take = edited || linesEdited; break;
        case ProjectFields::Merge::followsTrim: take = edited || trimEdited; break;
        }
        if (take) merged.*member = mine.*member;
    });
    // As the file would read it back: the trim inside the video, the cuts
    // inside it, only the lines there known.
    if (trimEdited) {
        merged.clampTrim();
        merged.cuts = Cuts::normalised(std::move(merged.cuts), merged.trimStart, merged.trimEnd);
    }
    if (linesEdited || mine.known != base_.known) merged.markKnown();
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
