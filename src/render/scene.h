// The render scene: the snapshot of a project that drawing needs on every
// frame. It is built once per change of the project, not per frame: lines
// outside the trimmed stretch are gone, word texts are cleaned (no emoji, no
// surrounding spaces, capitals when the style asks) and word times are
// shifted to composition time, seconds from the trim start. Times may be
// negative for a line that began before the trim start.
#pragma once

#include "model/caption.h"
#include "model/project.h"

#include <vector>

namespace orvana {

struct RenderScene {
    std::vector<CaptionLine> lines;  // by start; composition time; texts ready to draw
    CaptionStyle style;              // the project's style, unchanged
    // Each line's own style, one for one with `lines`: the project's, in its
    // speaker's colour when the style colours by speaker (Speakers::styleFor).
    std::vector<CaptionStyle> lineStyles;
    FillMode fill = FillMode::blur;
    RGBA background{0, 0, 0, 1};     // behind the video; always opaque black
    // Where a Fill crop looks (composition time); only set for Fill with
    // "Keep the speaker in frame" on, so every other frame is centred.
    CameraPath camera;

    RenderScene() = default;
    explicit RenderScene(const Project& project);

    friend bool operator==(const RenderScene&, const RenderScene&) = default;
};

}  // namespace orvana
