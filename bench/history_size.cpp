// What the undo history of a long editing session holds: 200 steps of the
// actions a user makes on a 30-minute video's 600 caption lines, printed
// as bytes. Every fifth step is one that changes every line (moving all
// captions, words per line), the rest touch one line or the style.
// Then an hour: 300 steps on 1 700 lines with the crop following the
// speaker (36 000 points), every third step a whole-list change, against
// the history's byte budget.
#include "editor/history.h"
#include "model/builder.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace orvana;

int main() {
    std::vector<Word> words;
    for (int i = 0; i < 2400; ++i) {
        Word w;
        w.text = "word" + std::to_string(i);
        w.start = i * 0.75;
        w.end = w.start + 0.6;
        words.push_back(w);
    }
    Project p;
    p.duration = 1800;
    p.lines = CaptionBuilder::group(words, 4);
    std::printf("lines: %zu\n", p.lines.size());

    for (int everyLine : {0, 5}) {
        EditHistory history(200);
        Project current = p;
        for (int i = 0; i < 200; ++i) {
            Project next = current;
            const auto line = static_cast<std::size_t>(i * 37 % next.lines.size());
            if (everyLine && i % everyLine == 0) {
                next.lines = CaptionBuilder::shift(next.lines, i % 2 ? 0.1 : -0.1, std::nullopt, p.duration);
            } else if (i % 3 == 0) {
                next.lines = CaptionBuilder::toggleEmphasis(next.lines, static_cast<int>(line), 0);
            } else if (i % 3 == 1) {
                next.lines[line] = *CaptionBuilder::edit(next.lines[line], "an edited line " + std::to_string(i));
            } else {
                next.style.size = 0.05 + (i % 9) * 0.01;
            }
            history.record(current, next, {"step", {}}, i * 2.0);
            current = std::move(next);
        }
        std::printf("%s: %zu steps, %.2f MB\n", everyLine ? "with a whole-list change every 5th step" : "one line or the style a step",
                    history.size(), static_cast<double>(history.bytes()) / 1e6);
    }

    Project hour;
    hour.duration = 3600;
    words.clear();
    for (int i = 0; i < 5100; ++i) {
        Word w;
        w.text = "word" + std::to_string(i);
        w.start = i * 0.7;
        w.end = w.start + 0.6;
        words.push_back(w);
    }
    hour.lines = CaptionBuilder::group(words, 3);
    hour.camera.follow = true;
    for (int shot = 0; shot < 60; ++shot)
        hour.camera.shots.push_back(CameraShot{shot * 60.0, shot * 60.0 + 60, 0.1, std::vector<double>(600, 0.5), std::nullopt});
    EditHistory history(300);
    std::size_t most = 0;
    Project current = hour;
    for (int i = 0; i < 300; ++i) {
        Project next = current;
        if (i % 3 == 0) next.lines = CaptionBuilder::shift(next.lines, i % 2 ? -0.1 : 0.1, std::nullopt, hour.duration);
        else if (i % 3 == 1) next.camera.shots[static_cast<std::size_t>(i % 60)].manual = 0.25 + i * 0.001;
        else next.lines[static_cast<std::size_t>(i * 7 % next.lines.size())].words[0].text = "said" + std::to_string(i);
        history.record(current, next, {"step", {}}, i * 2.0);
        most = std::max(most, history.bytes());
        current = std::move(next);
    }
    std::printf("an hour, %zu lines, following on, a whole-list change every 3rd step: %zu of 300 steps kept, "
                "at most %.2f MB, budget %.2f MB\n",
                hour.lines.size(), history.size(), static_cast<double>(most) / 1e6,
                static_cast<double>(history.budget()) / 1e6);
}
