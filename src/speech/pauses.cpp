/*
 * Works out which quiet stretches of a recording to cut. The function levels extracts a video's
 * sound and measures it in frames, giving the Levels that find takes. From these and the word
 * times, find derives a loudness threshold, lists the gaps the words leave in the trim, and scans
 * each gap for runs of frames under the threshold. Gaps are built and scanned in time order, so
 * the cuts come out in that order as well.
 */
#include "speech/pauses.h"

#include "speech/audio.h"
#include "video/pipeline.h"

#include <algorithm>
#include <cmath>

namespace orvana::PauseFinder {

namespace {

constexpr double frameSeconds = 0.01;

// The value `share` of the values exceed, of a copy.
double exceededBy(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    // The index is rounded down: for a share of 0.5, five values give index 2, the middle one, and
    // four give index 1, the lower of the two in the middle.
    const auto k = static_cast<std::size_t>(std::clamp(1 - share, 0.0, 1.0) * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

struct Gap {
    double start, end;
    bool trimStart, trimEnd;  // whether that side is an end of the trim rather than sound
};

}  // namespace

std::vector<Cut> find(const Levels& levels, const std::vector<Word>& words, double trimStart, double trimEnd,
                      const Settings& settings) {
    const auto& db = levels.db;
    // The comparisons are negated so that a NaN is turned away as well.
    if (db.empty() || !(trimEnd > trimStart) || !(settings.longerThan > 0)) return {};
    // Frame i covers start + i/100 … start + (i+1)/100.
    auto frameAt = [&](double t) { return (t - levels.start) / frameSeconds; };
    auto timeOf = [&](long long i) { return levels.start + static_cast<double>(i) * frameSeconds; };
    const long long count = static_cast<long long>(db.size());
    // Only frames lying wholly inside a range count. With levels starting at 0, a range from 0.204
    // begins at frame 21, and one ending at 0.204 stops before frame 20. The 1e-6 absorbs rounding
    // in the division, and the clamp keeps the indexes valid for times outside the recording.
    auto firstInside = [&](double t) { return std::clamp<long long>(static_cast<long long>(std::ceil(frameAt(t) - 1e-6)), 0, count); };
    auto endInside = [&](double t) { return std::clamp<long long>(static_cast<long long>(std::floor(frameAt(t) + 1e-6)), 0, count); };

    const long long from = firstInside(trimStart), to = endInside(trimEnd);
    if (to <= from) return {};
    const std::vector<double> trimmed(db.begin() + from, db.begin() + to);

    std::vector<Word> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) { return a.start < b.start; });
    std::vector<double> inWords;
    // Words outside the trim also count towards the loudness of speech, as long as the levels
    // cover them.
    for (const Word& w : sorted)
        for (long long i = firstInside(w.start); i < endInside(w.end); ++i) inWords.push_back(db[static_cast<std::size_t>(i)]);
    const double floor = exceededBy(trimmed, 0.9);
    if (inWords.empty()) {
        // Without words, the frames clearly over the floor are the speech,
        // however little of the time it takes.
        for (double d : trimmed)
            if (d >= floor + 10) inWords.push_back(d);
    }
    // When no frame stands out either, the level that a tenth of the frames exceed serves as
    // speech. For a flat sound at -50 dB this puts the threshold at -56, so nothing is cut.
    const double speech = inWords.empty() ? exceededBy(trimmed, 0.1) : exceededBy(inWords, 0.5);
    // With speech at -20 dB, a floor of -60 gives max(-40, -54) = -40. A noisier floor of -35
    // raises that to -29, and with one of -30 the result would be -24, so the limit of speech - 6
    // holds it at -26.
    const double quiet = std::min(speech - 6, std::max(speech - 20, floor + 6));

    std::vector<Gap> gaps;
    if (sorted.empty()) {
        gaps.push_back({trimStart, trimEnd, true, true});
    } else {
        // The furthest word end so far, so overlapping words open no gap. In a trim of 0 to 6,
        // words at 1–3, 1.5–2 and 4–5 leave the gaps 0–1, 3–4 and 5–6.
        double at = trimStart;
        bool edge = true;
        for (const Word& w : sorted) {
            if (w.start > at) gaps.push_back({at, std::min(w.start, trimEnd), edge, false});
            if (w.end > at) {
                at = w.end;
                edge = false;  // words before the trim leave its start an end
            }
            if (at >= trimEnd) break;
        }
        if (trimEnd > at) gaps.push_back({at, trimEnd, edge, true});
    }

    std::vector<Cut> cuts;
    for (const Gap& g : gaps) {
        const long long a = firstInside(g.start), b = endInside(g.end);
        long long i = a;
        while (i < b) {
            // Written as a negation so that a NaN level counts as sound.
            if (!(db[static_cast<std::size_t>(i)] < quiet)) {
                ++i;
                continue;
            }
            long long j = i;
            while (j < b && db[static_cast<std::size_t>(j)] < quiet) ++j;
            // A run reaching the gap's side reaches the sound (or the trim) there.
            const bool atStart = i == a, atEnd = j == b;
            // At a gap's side the exact time is used instead of the frame boundary, so the part of
            // a frame left out there still counts towards the length.
            const double s = atStart ? g.start : timeOf(i), e = atEnd ? g.end : timeOf(j);
            if (e - s > settings.longerThan) {
                // With a margin of 0.15, quiet from 2.0 to 3.0 between two words is cut from 2.15
                // to 2.85; if 2.0 is the start of the trim, the cut begins at 2.0. Margins that
                // use up the whole run leave no cut.
                const double cs = s + (atStart && g.trimStart ? 0 : settings.margin);
                const double ce = e - (atEnd && g.trimEnd ? 0 : settings.margin);
                if (ce > cs) cuts.push_back({cs, ce, CutKind::pause});
            }
            i = j;
        }
    }
    return cuts;
}

Levels levels(const std::filesystem::path& video, double from, double to, std::stop_token stop) {
    const auto excerpt = VideoPipeline::extractAudio(video, from, to, std::move(stop));
    // Deletes the extracted sound file on every way out, including when reading it throws.
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{excerpt.wav};
    const auto pcm = SpeechAudio::readWav(excerpt.wav);
    return {excerpt.start, SpeechAudio::frameLevels(pcm.samples, pcm.sampleRate)};
}

}  // namespace orvana::PauseFinder
