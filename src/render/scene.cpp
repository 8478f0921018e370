#include "render/scene.h"

#include "model/builder.h"
#include "model/speakers.h"
#include "model/text.h"

namespace orvana {

namespace {

// The text as drawn: emoji have no glyphs in caption fonts, and stray spaces
// would shift a word off its centre.
std::string drawnText(const std::string& raw, bool uppercase) {
    std::string stripped = CaptionText::stripEmoji(raw);
    std::string trimmed{text::trimSpacesAndTabs(stripped)};
    return uppercase ? text::uppercased(trimmed) : trimmed;
}

}  // namespace

RenderScene::RenderScene(const Project& project) : style(project.style), fill(project.fill) {
    for (const auto& line : project.lines) {
        if (line.words.empty()) continue;
        // A line that overlaps the trimmed stretch only partly stays whole.
        if (!(line.end() > project.trimStart && line.start() < project.trimEnd)) continue;
        CaptionLine kept{line.id, {}, Speakers::of(line, project.speakers)};
        for (const auto& w : line.words) {
            std::string t = drawnText(w.text, style.uppercase);
            if (t.empty()) continue;
            kept.words.push_back({w.id, std::move(t), w.start - project.trimStart, w.end - project.trimStart, w.emphasis});
        }
        if (!kept.words.empty()) lines.push_back(std::move(kept));
    }
    lines = sortedByStart(std::move(lines));
    for (const auto& line : lines) lineStyles.push_back(Speakers::styleFor(style, project.speakers, line));
    if (project.fill == FillMode::fill && project.camera.follow)
        camera = Camera::shifted(project.camera, -project.trimStart);
}

}  // namespace orvana
