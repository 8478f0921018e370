#include "speech/speaker_search.h"

#include "fixtures/speech.h"
#include "fixtures/videos.h"
#include "model/speakers.h"
#include "speech/audio.h"
#include "support/process.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using testing::word;

// A video of the phrases one after another, half a second apart (as
// testing::speechVideo joins them), with a line of words where each
// phrase is heard and the true speaker of each phrase.
struct Conversation {
    fs::path video;
    std::vector<CaptionLine> lines;
    std::vector<int> truth;  // per line
};

Conversation conversation(const std::vector<std::pair<std::string, int>>& turns) {
    Conversation c;
    std::vector<fs::path> wavs;
    std::map<std::string, int> voices;
    for (const auto& [voice, phrase] : turns) wavs.push_back(testing::spokenPhrase(voice, phrase));
    c.video = testing::speechVideo(wavs, 0.5);
    double at = 0;
    for (std::size_t i = 0; i < wavs.size(); ++i) {
        const auto pcm = SpeechAudio::readWav(wavs[i]);
        CaptionLine line;
        // A word for each stretch of speech in the phrase, as the recogniser would time them.
        for (const auto& u : SpeechAudio::utterances(pcm.samples, pcm.sampleRate, {.minPause = 0.15, .margin = 0.05}))
            line.words.push_back(word("w", at + double(u.begin) / pcm.sampleRate, at + double(u.end) / pcm.sampleRate));
        c.lines.push_back(line);
        c.truth.push_back(voices.emplace(turns[i].first, int(voices.size())).first->second);
        at += pcm.duration() + 0.5;
    }
    return c;
}

// The share of the lines' speech given to a speaker other than the true
// one, after the better of the two ways to name two speakers.
double twoSpeakerError(const Conversation& c, const std::vector<CaptionLine>& assigned) {
    double wrong[2] = {0, 0}, total = 0;
    for (const auto& l : assigned) {
        // The true speaker of the phrase the line's words are in.
        std::size_t phrase = 0;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            if (!c.lines[i].words.empty() && c.lines[i].words.front().start <= l.start() + 1e-6) phrase = i;
        const int truth = c.truth[phrase];
        const int found = l.speaker.value_or(-1);
        for (const auto& w : l.words) {
            total += w.end - w.start;
            if (found != truth) wrong[0] += w.end - w.start;
            if (found != 1 - truth) wrong[1] += w.end - w.start;
        }
    }
    return std::min(wrong[0], wrong[1]) / total;
}

const std::vector<std::pair<std::string, int>> twoVoices = {
    {"en-us+m3", 0}, {"en-us+f3", 1}, {"en-us+m3", 2}, {"en-us+f3", 3},
    {"en-us+m3", 4}, {"en-us+f3", 5}, {"en-us+m3", 1}, {"en-us+f3", 0},
};

TEST(SpeakerSearch, TwoVoicesInKnownTurnsAreFoundAsTwoWithTheTurnsNearTheTruth) {
    const auto c = conversation(twoVoices);
    std::vector<double> reported;
    const auto turns = SpeakerSearch::find(c.video, c.lines, {}, {}, [&](double f) { reported.push_back(f); });
    ASSERT_FALSE(turns.empty());
    for (std::size_t i = 1; i < turns.size(); ++i) {
        EXPECT_LE(turns[i - 1].end, turns[i].start) << "turns are sorted and apart";
        EXPECT_LT(turns[i].start, turns[i].end);
    }
    const auto assigned = Speakers::assign(c.lines, turns);
    ASSERT_EQ(assigned.speakers.size(), 2u);
    EXPECT_LE(twoSpeakerError(c, assigned.lines), 0.05);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 1.0);
}

TEST(SpeakerSearch, AGivenCountIsTheMostFound) {
    const auto c = conversation(twoVoices);
    struct Case {
        int count;
        std::size_t speakers;  // after Speakers::assign
    } cases[] = {
        {1, 0},  // one voice: no list
        {2, 2},
        {6, 2},  // more than the speech holds: the extra ones stay empty
    };
    for (const auto& k : cases) {
        const auto turns = SpeakerSearch::find(c.video, c.lines, {k.count}, {});
        int most = -1;
        for (const auto& t : turns) most = std::max(most, t.speaker);
        EXPECT_LT(most, k.count) << "count " << k.count;
        const auto assigned = Speakers::assign(c.lines, turns);
        EXPECT_EQ(assigned.speakers.size(), k.speakers) << "count " << k.count;
        if (k.speakers == 2) {
            EXPECT_LE(twoSpeakerError(c, assigned.lines), 0.05) << "count " << k.count;
        }
    }
}

TEST(SpeakerSearch, OneVoiceIsOneSpeaker) {
    const auto c = conversation({{"en-us+m3", 0}, {"en-us+m3", 1}, {"en-us+m3", 2}, {"en-us+m3", 3},
                                 {"en-us+m3", 4}, {"en-us+m3", 5}});
    const auto turns = SpeakerSearch::find(c.video, c.lines, {}, {});
    for (const auto& t : turns) EXPECT_EQ(t.speaker, turns.front().speaker);
    EXPECT_TRUE(Speakers::assign(c.lines, turns).speakers.empty());
}

TEST(SpeakerSearch, SoundWithoutSpeechHasNoSpeakers) {
    const auto noise = testing::video({.seconds = 6, .audioSource = "anoisesrc=d=6:c=pink:a=0.3"});
    const auto silence = testing::video({.seconds = 6, .audioFilter = "volume=0"});
    // Nothing was heard, so no lines: nothing to look for.
    EXPECT_TRUE(SpeakerSearch::find(noise, {}, {}, {}).empty());
    // Words over noise and silence (a recogniser's mistakes) are one "voice" at most.
    CaptionLine line;
    for (int k = 0; k < 10; ++k) line.words.push_back(word("w", 0.5 * k, 0.5 * k + 0.4));
    for (const auto& media : {noise, silence})
        EXPECT_TRUE(Speakers::assign({line}, SpeakerSearch::find(media, {line}, {}, {})).speakers.empty()) << media;
}

TEST(SpeakerSearch, SoundThatCannotBeReadIsAnErrorAndAStopEndsTheSearch) {
    CaptionLine line;
    line.words.push_back(word("w", 0, 1));
    EXPECT_THROW((void)SpeakerSearch::find(testing::badFile(testing::BadFile::garbage), {line}, {}, {}),
                 std::runtime_error);
    const auto c = conversation(twoVoices);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(SpeakerSearch::find(c.video, c.lines, {}, stop.get_token()).empty());
}

}  // namespace
}  // namespace orvana
