// The captions part's speech commands: captions from the speech, from the
// user's script, and one line re-timed. They share the editor's speech job:
// one at a time, reporting through its status and statusFraction, stopped
// by its stopCaptions(). Its worker gets copies of the video's path, the language
// and the words; the result is applied on the main thread as one step of
// the history, unless the job was stopped or replaced meanwhile. When the
// user's voice profile could not be read and the words were made without
// it, errorText says so once they are applied.
#include "editor/captions_part.h"

#include "editor/editor_model.h"
#include "editor/speakers_part.h"
#include "model/builder.h"
#include "model/line_breaks.h"
#include "model/speakers.h"
#include "model/vocabulary.h"
#include "speech/journal.h"
#include "speech/locale.h"
#include "speech/voice_profile.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace orvana {

namespace {

constexpr double retimeMargin = 0.5;  // sound listened to on each side of a line being re-timed

}  // namespace

std::filesystem::path CaptionsPart::journalFile() const {
    return editor_.videoFile().parent_path() / SpeechJournal::fileName;
}

SpeechText::Rules CaptionsPart::recognitionRules() const {
    SpeechText::Rules rules = editor_.services().textRules ? editor_.services().textRules() : SpeechText::Rules{};
    rules.vocabulary = Vocabulary::merged(editor_.project().vocabulary, rules.vocabulary);
    return rules;
}

void CaptionsPart::makeCaptions() {
    if (editor_.status()) return;
    const int maxWords = editor_.project().maxWords, maxChars = editor_.project().maxChars;
    const std::string languageID = editor_.project().languageID;
    // Read here, on the main thread; the job gets a copy.
    SpeechText::Rules rules = recognitionRules();
    // Whether the user's voice profile made the words: set by the job, read
    // when its words are applied.
    auto voice = std::make_shared<std::atomic<bool>>(false);
    // Who speaks when: found by the job after listening, read when its
    // words are applied (the job's post orders the two).
    auto turns = std::make_shared<std::vector<SpeakerTurn>>();
    // "Stop and keep what's done" for this job: its words so far, from the
    // journal, are its words.
    auto keep = std::make_shared<std::atomic<bool>>(false);
    startSpeechJob(
        [video = editor_.videoFile(), languageID, rules = std::move(rules), maxWords, maxChars, journal = journalFile(),
         transcribe = editor_.services().transcribe, voiceFor = editor_.services().voiceFor,
         findSpeakers = editor_.services().findSpeakers, voice, turns,
         keep](const Transcriber::Status& report, std::stop_token stop, const EditorServices::VoiceUnusable& unusable) {
            *voice = voiceFor && voiceFor(languageID);
            // Listening takes nearly all of the job's time, finding the
            // speakers the last few hundredths.
            const double listening = findSpeakers ? 0.97 : 1.0;
            std::vector<Word> words;
            try {
                words = transcribe(
                    video, languageID, rules,
                    [&](const std::string& text, std::optional<double> f) {
                        report(text, f ? std::optional(*f * listening) : f);
                    },
                    stop, [&] {
                        *voice = false;
                        unusable();
                    },
                    journal);
            } catch (const Cancelled&) {
                if (!*keep) throw;
            }
            if (*keep && stop.stop_requested()) {
                words = Transcriber::keptWords(journal, rules);
                if (words.empty()) throw Cancelled();
                SpeechJournal::remove(journal);
                return words;
            }
            if (std::all_of(words.begin(), words.end(), [](const Word& w) { return w.filler; }))
                throw CaptionError::noSpeech();
            if (findSpeakers && !stop.stop_requested()) {
                const auto heard = Cuts::splitFillers(words);
                const auto lines = CaptionBuilder::groupReadably(heard.words, languageID, maxWords, maxChars);
                auto say = [&](double f) {
                    report(QCoreApplication::translate("CaptionsPart", "Finding speakers…").toStdString(),
                           listening + (1 - listening) * f);
                };
                // The captions are worth having without the speakers.
                try {
                    *turns = findSpeakers(video, lines, 0, stop, say);
                } catch (const std::exception&) {
                    turns->clear();
                }
            }
            return words;
        },
        [maxWords, maxChars, languageID, voice, turns](CaptionsPart& m, const std::vector<Word>& words) {
            auto heard = Cuts::splitFillers(words);
            auto lines = CaptionBuilder::groupReadably(heard.words, languageID, maxWords, maxChars);
            auto assigned = Speakers::assign(lines, *turns);
            SpeakersPart::nameForTheWindow(assigned.speakers);
            m.editor_.editProject(
                [&](Project& p) {
                    p.speakers = std::move(assigned.speakers);
                    p.lines = p.speakers.size() >= 2 ? std::move(assigned.lines) : std::move(lines);
                    if (p.speakers.size() >= 2) p.style.colourBySpeaker = true;
                    p.fillers = std::move(heard.fillers);
                    p.madeWithVoice = *voice;
                },
                {"Make Captions", {}});
        },
        keep);
}

void CaptionsPart::stopKeeping() {
    if (!keep_) return;
    *keep_ = true;
    editor_.stopCaptions();
}

void CaptionsPart::resumeListening() {
    if (editor_.status() || !editor_.open()) return;
    const auto job = SpeechJournal::readJob(journalFile());
    if (!job) return;
    const auto tag = SpeechLocale::canonicalTag(editor_.project().languageID.empty() ? "en-US" : editor_.project().languageID);
    // Only the run that was stopped goes on by itself; a journal of
    // another language or other words waits for the user's next
    // "Make captions", which begins it afresh.
    if (!tag || job->language != *tag || job->vocabulary != recognitionRules().vocabulary ||
        !SpeechJournal::sameSource(*job, editor_.videoFile()))
        return;
    makeCaptions();
}

void CaptionsPart::makeCaptionsFromScript(const QString& script) {
    if (editor_.status()) return;
    std::vector<std::string> words = ScriptAligner::words(script.toStdString());
    if (words.empty()) return;
    const int maxWords = editor_.project().maxWords, maxChars = editor_.project().maxChars;
    const std::string languageID = editor_.project().languageID;
    startSpeechJob(
        [video = editor_.videoFile(), languageID, align = editor_.services().align, words = std::move(words)](const Transcriber::Status& report, std::stop_token stop,
                                   const EditorServices::VoiceUnusable& unusable) {
            auto timed = align(video, words, languageID, report, std::move(stop), std::nullopt, unusable);
            if (timed.size() != words.size()) throw std::logic_error("The script's words were not all timed.");
            // The text is the user's, whatever the aligner made of it.
            for (std::size_t i = 0; i < words.size(); ++i) timed[i].text = words[i];
            return timed;
        },
        [maxWords, maxChars, languageID](CaptionsPart& m, const std::vector<Word>& words) {
            auto lines = CaptionBuilder::groupReadably(words, languageID, maxWords, maxChars);
            m.editor_.editProject([&](Project& p) {
                p.lines = std::move(lines);
                p.markAllKnown();  // the words are the user's own
                p.madeWithVoice = false;
            }, {"Use Script", {}});
        });
}

ScriptAligner::Span CaptionsPart::retimeSpan(std::size_t line) const {
    const CaptionLine& l = editor_.project().lines[line];
    // Widened, but never into a neighbour, nor past the line's own words
    // when a neighbour overlaps them.
    double start = std::max(l.start() - retimeMargin, 0.0);
    double end = l.end() + retimeMargin;
    if (line > 0) start = std::max(start, std::min(editor_.project().lines[line - 1].end(), l.start()));
    if (line + 1 < editor_.project().lines.size()) end = std::min(end, std::max(editor_.project().lines[line + 1].start(), l.end()));
    if (editor_.project().duration > 0) end = std::min(end, std::max(editor_.project().duration, l.end()));
    return {start, std::max(end, start)};
}

void CaptionsPart::retimeLine(int line) {
    if (editor_.status() || line < 0 || line >= lineCount()) return;
    const CaptionLine& l = editor_.project().lines[static_cast<std::size_t>(line)];
    if (l.words.empty()) return;
    std::vector<std::string> texts;
    for (const Word& w : l.words) texts.push_back(w.text);
    const ScriptAligner::Span within = retimeSpan(static_cast<std::size_t>(line));
    startSpeechJob(
        [video = editor_.videoFile(), languageID = editor_.project().languageID, align = editor_.services().align, texts,
         within](const Transcriber::Status& report, std::stop_token stop, const EditorServices::VoiceUnusable& unusable) {
            auto timed = align(video, texts, languageID, report, std::move(stop), within, unusable);
            if (timed.size() != texts.size()) throw std::logic_error("The caption's words were not all timed.");
            return timed;
        },
        [before = l](CaptionsPart& m, const std::vector<Word>& timed) {
            // The line is found by its id; its words must be the ones that were timed.
            const auto& lines = m.editor_.project().lines;
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const CaptionLine& x) { return x.id == before.id; });
            if (it == lines.end() || it->words.size() != before.words.size()) return;
            for (std::size_t i = 0; i < before.words.size(); ++i)
                if (it->words[i].id != before.words[i].id || it->words[i].text != before.words[i].text) return;
            const auto index = it - lines.begin();
            m.editor_.editProject([&](Project& p) {
                auto& words = p.lines[static_cast<std::size_t>(index)].words;
                for (std::size_t i = 0; i < words.size(); ++i) {
                    words[i].start = timed[i].start;
                    words[i].end = timed[i].end;
                }
            }, {"Re-time Words", {}});
        });
}

void CaptionsPart::retimeForLineID(const QString& lineID) {
    if (auto line = lineIndex(lineID)) retimeLine(*line);
}

void CaptionsPart::startSpeechJob(
    std::function<std::vector<Word>(const Transcriber::Status&, std::stop_token, const EditorServices::VoiceUnusable&)> work,
    std::function<void(CaptionsPart&, const std::vector<Word>&)> apply, std::shared_ptr<std::atomic<bool>> keep) {
    editor_.setStatus("Getting ready…", std::nullopt);
    editor_.setErrorText(std::nullopt);
    editor_.speechJob().begin("Making captions");
    keep_ = keep;
    emit listeningChanged();

    background_.start(editor_.speechJob(), [work = std::move(work), apply = std::move(apply), keep](const auto& context) {
        auto report = [context](const std::string& text, std::optional<double> fraction) {
            context.post([text, fraction](CaptionsPart& m) {
                if (m.editor_.status()) m.editor_.setStatus(text, fraction);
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
        // Words kept when the job was stopped are its words.
        const bool kept = keep && *keep;
        if (!failure && stop.stop_requested() && !kept) failure = std::make_exception_ptr(Cancelled());
        context.post([failure, apply, withoutVoice, kept, words = std::move(words)](CaptionsPart& m) {
            // A Stop pressed after the words came still leaves the lines alone.
            const bool stopped = m.editor_.speechJob().stopRequested() && !kept;
            if (!failure && !stopped) {
                apply(m, words);
                if (withoutVoice) m.editor_.setErrorText(VoiceProfile::unusableNote);
            } else if (failure && !isCancellation(failure) && !stopped) {
                m.editor_.setErrorText(failureMessage(failure));
            }
            m.editor_.setStatus(std::nullopt, std::nullopt);
            m.editor_.speechJob().end();
            m.keep_.reset();
            emit m.listeningChanged();
        });
    });
}

}  // namespace orvana
