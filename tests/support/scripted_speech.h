// A speech engine and a script aligner a test drives, for the editor model:
// each transcription reports "Listening…" at one half, each alignment
// "Matching your script to the speech…"; then the call waits until the test
// releases it (or the job is stopped) and returns. One release lets one
// waiting call finish, the one that has waited longest.
//
// A transcription returns the words set and records the rules it was given. An alignment returns the words it
// was given, in order, at fixed times: spread evenly over the stretch it
// was given (or half a second each from 0), each ending at four fifths of
// its share; it records the words and the stretch.
#pragma once

#include "editor/editor_model.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvana::testing {

struct ScriptedSpeech {
    std::mutex m;
    std::condition_variable_any cv;
    int releases = 0;          // releases not yet taken by a call
    std::deque<int> waiting;   // the calls waiting, longest first
    int tickets = 0;
    int calls = 0;
    int alignCalls = 0;
    int returned = 0;  // transcriptions and alignments that have ended, one way or another
    int languageCalls = 0;
    std::vector<Word> words;
    std::optional<SpeechText::Rules> transcribedWith;  // the rules the latest transcription was given
    std::vector<Transcriber::Language> languages{{"en-US", "English (United States)"}, {"de-DE", "German (Germany)"}};
    // Alignment: what the latest call was given, and how the next ones behave.
    std::vector<std::string> alignedWords;
    std::optional<ScriptAligner::Span> alignedWithin;
    std::string alignedLanguage;
    bool ignoresStop = false;       // a call that has started finishes only when released
    std::exception_ptr alignFailure;  // thrown instead of returning, once released

    void release() {
        std::lock_guard lock(m);
        ++releases;
        cv.notify_all();
    }
    template <class T>
    T count(T ScriptedSpeech::*field) {
        std::lock_guard lock(m);
        return this->*field;
    }

    // The times the aligner gives `n` words within `within`.
    static std::vector<std::pair<double, double>> times(std::size_t n, std::optional<ScriptAligner::Span> within) {
        const double from = within ? within->start : 0;
        const double step = within && n ? (within->end - within->start) / double(n) : 0.5;
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i < n; ++i) out.emplace_back(from + step * double(i), from + step * (double(i) + 0.8));
        return out;
    }

    // The installed services with this engine and aligner, US English as
    // the user's language, the fastest encoder preset, and exports into
    // `exports` when given. The speaker is not searched for (a test that
    // wants it sets analyseFaces back), so a Fill project's camera path
    // changes only when a test says so.
    EditorModel::Services services(const std::optional<std::filesystem::path>& exports = std::nullopt) {
        auto s = EditorModel::Services::installed();
        s.peaksRoot.clear();  // the waveform is made for each test, never kept in the user's cache
        // Speakers are searched for only where a test scripts the search.
        s.findSpeakers = nullptr;
        s.languages = [this] {
            std::lock_guard lock(m);
            ++languageCalls;
            return languages;
        };
        s.preferred = [](const std::string& current, const std::vector<Transcriber::Language>& list) {
            return Transcriber::preferred(current, list, "en", "US");
        };
        s.transcribe = [this](const std::filesystem::path&, const std::string&, const SpeechText::Rules& rules,
                              const Transcriber::Status& status, std::stop_token stop,
                              const EditorModel::Services::VoiceUnusable&, const std::filesystem::path&) {
            Ended ended{this};
            {
                std::lock_guard lock(m);
                ++calls;
                transcribedWith = rules;
            }
            status("Listening…", 0.5);
            await(stop, false);
            std::lock_guard lock(m);
            return words;
        };
        s.align = [this](const std::filesystem::path&, const std::vector<std::string>& given,
                         const std::string& language, const Transcriber::Status& status, std::stop_token stop,
                         std::optional<ScriptAligner::Span> within, const EditorModel::Services::VoiceUnusable&) {
            Ended ended{this};
            bool ignoring = false;
            {
                std::lock_guard lock(m);
                ++alignCalls;
                alignedWords = given;
                alignedWithin = within;
                alignedLanguage = language;
                ignoring = ignoresStop;
            }
            status("Matching your script to the speech…", 0.5);
            await(stop, ignoring);
            std::lock_guard lock(m);
            if (alignFailure) std::rethrow_exception(alignFailure);
            std::vector<Word> out;
            const auto at = times(given.size(), within);
            for (std::size_t i = 0; i < given.size(); ++i) {
                Word& w = out.emplace_back();
                w.text = given[i];
                std::tie(w.start, w.end) = at[i];
            }
            return out;
        };
        s.encoders.h264Preset = "ultrafast";
        if (exports) s.exportsFolder = *exports;
        s.analyseFaces = {};
        return s;
    }

private:
    struct Ended {
        ScriptedSpeech* s;
        ~Ended() {
            std::lock_guard lock(s->m);
            ++s->returned;
        }
    };

    // Waits for this call's release; throws Cancelled when stopped first
    // (unless the call ignores the stop).
    void await(std::stop_token stop, bool ignoring) {
        std::unique_lock lock(m);
        const int ticket = tickets++;
        waiting.push_back(ticket);
        auto mine = [&] { return releases > 0 && waiting.front() == ticket; };
        if (ignoring) cv.wait(lock, mine);
        else cv.wait(lock, stop, mine);
        // A stopped call leaves the release to the next one.
        const bool go = mine() && (ignoring || !stop.stop_requested());
        waiting.erase(std::find(waiting.begin(), waiting.end(), ticket));
        if (go) --releases;
        cv.notify_all();  // the next in line may have a release left for it
        if (!go) throw Cancelled();
    }
};

}  // namespace orvana::testing
