// A speech engine a test drives, for the editor model: each transcription
// reports "Listening…" at one half, then waits until the test releases it
// (or the job is stopped) and returns the words set. One release lets one
// transcription finish.
#pragma once

#include "editor/editor_model.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace orvana::testing {

struct ScriptedSpeech {
    std::mutex m;
    std::condition_variable_any cv;
    bool released = false;
    int calls = 0;
    int returned = 0;  // transcriptions that have ended, one way or another
    int languageCalls = 0;
    std::vector<Word> words;
    std::vector<Transcriber::Language> languages{{"en-US", "English (United States)"}, {"de-DE", "German (Germany)"}};

    void release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
    int count(int ScriptedSpeech::*field) {
        std::lock_guard lock(m);
        return this->*field;
    }

    // The installed services with this engine, US English as the user's
    // language, the fastest encoder preset, and exports into `exports`
    // when given.
    EditorModel::Services services(const std::optional<std::filesystem::path>& exports = std::nullopt) {
        auto s = EditorModel::Services::installed();
        s.languages = [this] {
            std::lock_guard lock(m);
            ++languageCalls;
            return languages;
        };
        s.preferred = [](const std::string& current, const std::vector<Transcriber::Language>& list) {
            return Transcriber::preferred(current, list, "en", "US");
        };
        s.transcribe = [this](const std::filesystem::path&, const std::string&, const Transcriber::Status& status,
                              std::stop_token stop) {
            struct Ended {
                ScriptedSpeech* s;
                ~Ended() {
                    std::lock_guard lock(s->m);
                    ++s->returned;
                }
            } ended{this};
            {
                std::lock_guard lock(m);
                ++calls;
            }
            status("Listening…", 0.5);
            std::unique_lock lock(m);
            cv.wait(lock, stop, [&] { return released; });
            if (stop.stop_requested()) throw Cancelled();
            released = false;
            return words;
        };
        s.encoders.h264Preset = "ultrafast";
        if (exports) s.exportsFolder = *exports;
        return s;
    }
};

}  // namespace orvana::testing
