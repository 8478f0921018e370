// The editor model's speech commands: captions from the speech, from the
// user's script, and one line re-timed. They share one job (Jobs::speech):
// one at a time, reporting through status and statusFraction, stopped by
// stopCaptions(). Its worker gets copies of the video's path, the language
// and the words; the result is applied on the main thread as one step of
// the history, unless the job was stopped or replaced meanwhile. When the
// user's voice profile could not be read and the words were made without
// it, errorText says so once they are applied.
#include "editor/editor_model.h"

#include "editor/model_jobs.h"
#include "model/builder.h"
#include "model/vocabulary.h"
#include "speech/voice_profile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace orvana {

namespace {

constexpr double retimeMargin = 0.5;  // sound listened to on each side of a line being re-timed

}  // namespace

void EditorModel::makeCaptions() {
    if (status_) return;
    const int maxWords = project_.maxWords, maxChars = project_.maxChars;
    // Read here, on the main thread; the job gets a copy.
    SpeechText::Rules rules = services_.textRules ? services_.textRules() : SpeechText::Rules{};
    rules.vocabulary = Vocabulary::merged(project_.vocabulary, rules.vocabulary);
    // Whether the user's voice profile made the words: set by the job, read
    // when its words are applied.
    auto voice = std::make_shared<std::atomic<bool>>(false);
    startSpeechJob(
        [video = videoFile(), languageID = project_.languageID, rules = std::move(rules),
         transcribe = services_.transcribe, voiceFor = services_.voiceFor,
         voice](const Transcriber::Status& report, std::stop_token stop, const Services::VoiceUnusable& unusable) {
            *voice = voiceFor && voiceFor(languageID);
            auto words = transcribe(video, languageID, rules, report, std::move(stop), [&] {
                *voice = false;
                unusable();
            });
            if (std::all_of(words.begin(), words.end(), [](const Word& w) { return w.filler; }))
                throw CaptionError::noSpeech();
            return words;
        },
        [maxWords, maxChars, voice](EditorModel& m, const std::vector<Word>& words) {
            auto heard = Cuts::splitFillers(words);
            auto lines = CaptionBuilder::group(heard.words, maxWords, 0.7, 3.0, maxChars);
            m.editProject(
                [&](Project& p) {
                    p.lines = std::move(lines);
                    p.fillers = std::move(heard.fillers);
                    p.madeWithVoice = *voice;
                },
                {"Make Captions", {}});
        });
}

void EditorModel::makeCaptionsFromScript(const QString& script) {
    if (status_) return;
    std::vector<std::string> words = ScriptAligner::words(script.toStdString());
    if (words.empty()) return;
    const int maxWords = project_.maxWords, maxChars = project_.maxChars;
    startSpeechJob(
        [video = videoFile(), languageID = project_.languageID, align = services_.align,
         words = std::move(words)](const Transcriber::Status& report, std::stop_token stop,
                                   const Services::VoiceUnusable& unusable) {
            auto timed = align(video, words, languageID, report, std::move(stop), std::nullopt, unusable);
            if (timed.size() != words.size()) throw std::logic_error("The script's words were not all timed.");
            // The text is the user's, whatever the aligner made of it.
            for (std::size_t i = 0; i < words.size(); ++i) timed[i].text = words[i];
            return timed;
        },
        [maxWords, maxChars](EditorModel& m, const std::vector<Word>& words) {
            auto lines = CaptionBuilder::group(words, maxWords, 0.7, 3.0, maxChars);
            m.editProject([&](Project& p) {
                p.lines = std::move(lines);
                p.markAllKnown();  // the words are the user's own
                p.madeWithVoice = false;
            }, {"Use Script", {}});
        });
}

ScriptAligner::Span EditorModel::retimeSpan(std::size_t line) const {
    const CaptionLine& l = project_.lines[line];
    // Widened, but never into a neighbour, nor past the line's own words
    // when a neighbour overlaps them.
    double start = std::max(l.start() - retimeMargin, 0.0);
    double end = l.end() + retimeMargin;
    if (line > 0) start = std::max(start, std::min(project_.lines[line - 1].end(), l.start()));
    if (line + 1 < project_.lines.size()) end = std::min(end, std::max(project_.lines[line + 1].start(), l.end()));
    if (project_.duration > 0) end = std::min(end, std::max(project_.duration, l.end()));
    return {start, std::max(end, start)};
}

void EditorModel::retimeLine(int line) {
    if (status_ || line < 0 || line >= lineCount()) return;
    const CaptionLine& l = project_.lines[static_cast<std::size_t>(line)];
    if (l.words.empty()) return;
    std::vector<std::string> texts;
    for (const Word& w : l.words) texts.push_back(w.text);
    const ScriptAligner::Span within = retimeSpan(static_cast<std::size_t>(line));
    startSpeechJob(
        [video = videoFile(), languageID = project_.languageID, align = services_.align, texts,
         within](const Transcriber::Status& report, std::stop_token stop, const Services::VoiceUnusable& unusable) {
            auto timed = align(video, texts, languageID, report, std::move(stop), within, unusable);
            if (timed.size() != texts.size()) throw std::logic_error("The caption's words were not all timed.");
            return timed;
        },
        [before = l](EditorModel& m, const std::vector<Word>& timed) {
            // The line is found by its id; its words must be the ones that were timed.
            auto& lines = m.project_.lines;
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const CaptionLine& x) { return x.id == before.id; });
            if (it == lines.end() || it->words.size() != before.words.size()) return;
            for (std::size_t i = 0; i < before.words.size(); ++i)
                if (it->words[i].id != before.words[i].id || it->words[i].text != before.words[i].text) return;
            const auto index = it - lines.begin();
            m.editProject([&](Project& p) {
                auto& words = p.lines[static_cast<std::size_t>(index)].words;
                for (std::size_t i = 0; i < words.size(); ++i) {
                    words[i].start = timed[i].start;
                    words[i].end = timed[i].end;
                }
            }, {"Re-time Words", {}});
        });
}

void EditorModel::retimeForLineID(const QString& lineID) {
    if (auto line = lineIndex(lineID)) retimeLine(*line);
}

void EditorModel::startSpeechJob(
    std::function<std::vector<Word>(const Transcriber::Status&, std::stop_token, const Services::VoiceUnusable&)> work,
    std::function<void(EditorModel&, const std::vector<Word>&)> apply) {
    setStatus("Getting ready…", std::nullopt);
    setErrorText(std::nullopt);
    jobs_->speech.begin("Making captions");

    jobs_->background.start(jobs_->speech, [work = std::move(work), apply = std::move(apply)](const auto& context) {
        auto report = [context](const std::string& text, std::optional<double> fraction) {
            context.post([text, fraction](EditorModel& m) {
                if (m.status_) m.setStatus(text, fraction);
            });
        };
        std::vector<Word> words;
        std::exception_ptr failure;
        bool withoutVoice = false;  // this thread's only
        const std::stop_token stop = context.stop();
        try {
            words = work(report, stop, [&withoutVoice] { withoutVoice = true; });
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && stop.stop_requested()) failure = std::make_exception_ptr(Cancelled());
        context.post([failure, apply, withoutVoice, words = std::move(words)](EditorModel& m) {
            // A Stop pressed after the words came still leaves the lines alone.
            const bool stopped = m.jobs_->speech.stopRequested();
            if (!failure && !stopped) {
                apply(m, words);
                if (withoutVoice) m.setErrorText(VoiceProfile::unusableNote);
            } else if (failure && !isCancellation(failure) && !stopped) {
                m.setErrorText(failureMessage(failure));
            }
            m.setStatus(std::nullopt, std::nullopt);
            m.jobs_->speech.end();
        });
    });
}

void EditorModel::stopCaptions() {
    jobs_->speech.stop();
    setStatus(std::nullopt, std::nullopt);
}

}  // namespace orvana
