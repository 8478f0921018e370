/*
 * Turns the sound of a video into timed words by driving a speech engine, and chooses among the
 * languages that engine offers. A run begins a session, takes the sound out to a temporary file,
 * attaches a journal when one is asked for, and lets the session recognise the sound. The pieces
 * it returns go through one writing step, which also serves words recovered from a journal, so
 * both read alike. The journal is removed once the words exist, so a stopped or failed run can be
 * taken up again.
 */
#include "speech/transcriber.h"

#include "model/cuts.h"
#include "model/text.h"

#include "model/builder.h"
#include "model/error.h"
#include "speech/audio.h"
#include "speech/journal.h"
#include "speech/locale.h"
#include "speech/pocketsphinx.h"
#include "video/pipeline.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace orvana::Transcriber {

namespace fs = std::filesystem;

std::vector<Language> languages(const SpeechEngine& engine, const std::string& displayLocale) {
    std::vector<Language> list;
    std::set<std::string> seen;
    for (const auto& tag : engine.languages())
        if (seen.insert(tag).second) list.push_back({tag, SpeechLocale::displayName(tag, displayLocale)});

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(displayLocale.c_str()), status));
    if (U_FAILURE(status) || !collator) return list;  // unsorted beats nothing
    // Secondary strength tells accents apart but not case.
    collator->setStrength(icu::Collator::SECONDARY);
    // Names are turned into UTF-16 once here instead of at every comparison. Reading l.name beside
    // std::move(l) works because the move is a mere cast until the pair is built, when the key
    // already exists. The entries left in the list are moved-from, hence the clear and refill
    // below.
    std::vector<std::pair<icu::UnicodeString, Language>> keyed;
    for (auto& l : list) keyed.emplace_back(icu::UnicodeString::fromUTF8(l.name), std::move(l));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(a.first, b.first, s) == UCOL_LESS;
    });
    list.clear();
    for (auto& k : keyed) list.push_back(std::move(k.second));
    return list;
}

std::vector<Language> languages() { return languages(PocketSphinxEngine(), SpeechLocale::user()); }

// With language "de", region "AT" and a list of de-CH and de-DE, "de-AT" is not listed, both
// entries become matches, and the variants table picks de-DE although de-CH comes first. With
// de-CH alone the table finds nothing and the first match is returned.
std::string preferred(const std::string& current, const std::vector<Language>& list, const std::string& language,
                      const std::optional<std::string>& region) {
    auto listed = [&](const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const Language& l) { return l.id == id; });
    };
    if (!current.empty() && listed(current)) return current;
    if (region && listed(language + "-" + *region)) return language + "-" + *region;

    std::vector<const Language*> matches;
    // The hyphen keeps a longer code from passing for a shorter one: "fi" matches "fi-FI" but not
    // "fil-PH".
    for (const auto& l : list)
        if (l.id == language || l.id.starts_with(language + "-")) matches.push_back(&l);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> variants{{
        {"en", "en-US"},
        {"es", "es-ES"},
        {"fr", "fr-FR"},
        {"de", "de-DE"},
        {"pt", "pt-BR"},
        {"zh", "zh-CN"},
        {"it", "it-IT"},
        {"ja", "ja-JP"},
    }};
    for (const auto& [code, tag] : variants)
        if (code == language)
            for (const Language* m : matches)
                if (m->id == tag) return m->id;
    if (!matches.empty()) return matches.front()->id;
    if (listed("en-US")) return "en-US";
    if (!list.empty()) return list.front().id;
    return "en-US";
}

std::string preferred(const std::string& current, const std::vector<Language>& list) {
    const auto user = SpeechLocale::parts(SpeechLocale::user());
    return preferred(current, list, user.language, user.region);
}

namespace {

// Passes reports on one at a time, whatever thread they come from, and
// keeps the fraction inside 0…1 and from going back.
class Reports {
public:
    explicit Reports(const Status& status) : status_(status) {}

    void say(const std::string& text, std::optional<double> fraction) {
        // Held through the callback as well, so reports cannot overlap. The mutex is not
        // recursive: a status function that led back into say() on the same thread would deadlock.
        std::lock_guard lock(mutex_);
        if (fraction) {
            // NaN would slip through clamp, so a value that is not finite counts as 0, and the
            // maximum then lifts it to the last one: after 0.4, both NaN and 0.2 are reported as
            // 0.4.
            const double f = std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
            last_ = std::max(last_, f);
            fraction = last_;
        }
        if (status_) status_(text, fraction);
    }

private:
    const Status& status_;
    std::mutex mutex_;
    double last_ = 0;  // guarded by mutex_
};

// Removes the extracted sound however transcription ends.
struct TemporaryFile {
    fs::path path;
    ~TemporaryFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// The words of the engine's pieces, written by the rules; fillers marked
// and in time order with the rest.
std::vector<Word> writtenWords(const std::vector<CaptionBuilder::Piece>& pieces, const std::string& tag,
                               const SpeechText::Rules& rules) {
    // Fillers are set aside before the writing rules run, so the spoken words on either side of an
    // "um" are neighbours in what written() gets.
    std::vector<CaptionBuilder::Piece> spoken, fillers;
    for (const auto& p : pieces) (Cuts::isFillerText(p.text) ? fillers : spoken).push_back(p);
    auto words = CaptionBuilder::words(SpeechText::written(spoken, tag, rules));
    if (fillers.empty()) return words;
    for (auto& w : CaptionBuilder::words(fillers)) {
        w.text = text::lowercaseAscii(std::move(w.text));
        w.filler = true;
        words.push_back(std::move(w));
    }
    // Fillers were appended last, so with equal start times the stable sort leaves the spoken word
    // first.
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.start < b.start; });
    return words;
}

}  // namespace

std::vector<Word> keptWords(const fs::path& journal, const SpeechText::Rules& rules) {
    const auto kept = SpeechJournal::read(journal);
    if (!kept || kept->heard.empty()) return {};
    SpeechText::Rules with = rules;
    with.vocabulary = kept->job.vocabulary;
    return writtenWords(PocketSphinxEngine::pieces(*kept), kept->job.language, with);
}

std::vector<Word> transcribe(const SpeechEngine& engine, const fs::path& video, const std::string& languageID,
                             const Status& status, std::stop_token stop, const std::string& displayLocale,
                             const SpeechText::Rules& rules, const Keeping& keeping) {
    Reports reports(status);
    reports.say("Getting the sound from the video…", std::nullopt);
    // The id is kept beside the canonical tag because the error for an unsupported language has to
    // name it even when no tag could be made.
    const std::string id = languageID.empty() ? "en-US" : languageID;
    const auto tag = SpeechLocale::canonicalTag(id);
    const auto installed = engine.languages();
    const bool supported = tag && std::find(installed.begin(), installed.end(), *tag) != installed.end();

    // The engine gets ready (loads its model) while the sound is taken out
    // of the video. Its failure, like a language it lacks, is told only once
    // the sound is there: the video's own problems come first.
    std::unique_ptr<SpeechEngine::Session> session;
    std::exception_ptr notReady;
    if (supported) {
        try {
            session = rules.vocabulary.empty() ? engine.begin(*tag) : engine.begin(*tag, rules.vocabulary);
        } catch (...) {
            notReady = std::current_exception();
        }
    }
    const TemporaryFile audio{VideoPipeline::extractAudio(video, stop)};
    // These three checks fix which outcome wins: a stop, then a missing language, then the
    // engine's own failure. Past them the tag holds a value, which the dereferences below rely on.
    if (stop.stop_requested()) throw Cancelled();
    if (!supported) throw CaptionError::languageNotSupported(SpeechLocale::displayName(id, displayLocale));
    if (notReady) std::rethrow_exception(notReady);

    std::optional<SpeechJournal::Writer> journal;
    if (!keeping.journal.empty()) {
        auto job = SpeechJournal::jobFor(video, *tag, rules.vocabulary, engine.identity(*tag));
        job.seconds = SpeechAudio::wavDuration(audio.path);
        job.to = job.seconds;
        journal.emplace(keeping.journal, std::move(job));
        if (!journal->before().empty() && keeping.resumed)
            keeping.resumed(SpeechJournal::Journal{journal->job(), journal->before()}.heardSeconds(), journal->job().seconds);
    }

    reports.say("Listening…", 0.0);
    const auto progress = [&](double f) { reports.say("Listening…", f); };
    const auto pieces = journal ? session->transcribe(audio.path, progress, stop, *journal)
                                : session->transcribe(audio.path, progress, stop);
    // A stopped session may hand back part of the words. Throwing here, before the journal is
    // removed, keeps that part from passing as a finished result and leaves the journal for the
    // next run.
    if (stop.stop_requested()) throw Cancelled();
    auto words = writtenWords(pieces, *tag, rules);
    if (journal) journal->remove();
    return words;
}

std::vector<Word> transcribe(const fs::path& video, const std::string& languageID, const Status& status,
                             std::stop_token stop, const SpeechText::Rules& rules, const Keeping& keeping) {
    return transcribe(PocketSphinxEngine(), video, languageID, status, std::move(stop), SpeechLocale::user(), rules,
                      keeping);
}

}  // namespace orvana::Transcriber
