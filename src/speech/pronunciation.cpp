// Guessing the phones of words the dictionary lacks, with espeak-ng in
// the worker program.
#include "speech/pronunciation.h"

#include "model/error.h"
#include "model/text.h"
#include "speech/worker.h"
#include "speech/worker_protocol.h"

#include <unistd.h>

#include <optional>

namespace orvana::SpeechPronunciation {

namespace fs = std::filesystem;

namespace {

// espeak-ng's name for the voice of a language tag ("en-US": "en-us").
std::string voiceOf(const std::string& language) {
    std::string voice = language.empty() ? "en-us" : text::lowercaseAscii(language);
    for (char& c : voice)
        if (c == '_') c = '-';
    return voice;
}

// What may go to the worker as one line.
bool sayable(const std::string& form) {
    if (form.empty() || form.size() > 200) return false;
    for (unsigned char c : form)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

std::unordered_map<std::string, std::string> guess(const std::vector<std::string>& forms, const std::string& language,
                                                   const fs::path& acoustic, std::stop_token stop,
                                                   const fs::path& program) {
    if (stop.stop_requested()) throw Cancelled();
    std::unordered_map<std::string, std::string> guessed;
    std::set<std::string> wanted;
    for (const auto& f : forms)
        if (sayable(f)) wanted.insert(f);
    const std::set<std::string> phones = modelPhones(acoustic);
    if (wanted.empty() || phones.empty()) return guessed;

    std::optional<SpeechWorker::WorkerProcess> worker;
    try {
        worker.emplace(program, SpeechWorker::arguments(SpeechWorker::Pronouncing{voiceOf(language), ::getpid()}));
    } catch (const CaptionError&) {
        return guessed;  // no worker program: nothing is guessed
    }
    std::string list;
    for (const auto& w : wanted) list += w + '\n';
    worker->send(list);
    worker->readLines(stop, [&](std::string_view line) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        std::string form(line.substr(0, tab));
        if (!wanted.contains(form) || guessed.contains(form)) return;
        if (std::string mapped = arpabet(line.substr(tab + 1), phones); !mapped.empty())
            guessed.emplace(std::move(form), std::move(mapped));
    });
    // A worker that failed (no espeak-ng data, no voice) has said nothing.
    (void)worker->reap();
    if (stop.stop_requested()) throw Cancelled();
    return guessed;
}

}  // namespace orvana::SpeechPronunciation
