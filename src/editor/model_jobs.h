// The editor model's timers and background jobs, shared by the files that
// make up the model (editor_model.cpp, speech_commands.cpp). Main thread
// only, like the model.
#pragma once

#include "editor/background.h"
#include "editor/editor_model.h"

#include <QTimer>

#include <optional>
#include <utility>

namespace orvana {

struct EditorModel::Jobs {
    explicit Jobs(EditorModel* model) : background(model) {}

    QTimer save;
    JobKind speech;  // making or re-timing captions, finding pauses
    // Last, so that its workers are stopped and joined before anything
    // above goes.
    BackgroundJobs<EditorModel> background;
};

}  // namespace orvana
