// The captions part's spelling: the marks of misspelled words in the rows,
// the spellings offered for them, and the word menu's commands.
//
// The dictionary of the project's language is opened on a worker; until it
// is open, and when there is none, no word is marked. Each word text is
// asked about once, on a worker, first whether it is known (the marks come
// with that answer), then what to offer instead of those that are not
// (slower, and only needed when a word's menu opens). A new language
// begins a new spelling job, so answers still on their way for the old
// dictionary are dropped.
#include "editor/captions_part.h"

#include "editor/editor_model.h"
#include "editor/qt_values.h"
#include "model/vocabulary.h"

#include <QStringList>

namespace orvana {

namespace {

constexpr std::size_t suggestionsOffered = 5;

}  // namespace

void CaptionsPart::updateSpelling(bool wordsChanged) {
    const Project& p = editor_.project();
    const auto& services = editor_.services();
    if (wordsChanged) {
        const auto mine = services.userWords ? services.userWords() : std::vector<std::string>{};
        userWords_ = Spelling::userWords(Vocabulary::merged(p.vocabulary, mine));
    }
    const std::string language = p.languageID.empty() ? "en-US" : p.languageID;
    if (!spellingStarted_ || language != spellingLanguage_) {
        spellingStarted_ = true;
        spellingLanguage_ = language;
        spelling_.clear();
        const bool wasOn = spellingOn();
        dictionary_.reset();
        spellingJob_.begin();
        if (wasOn) emit spellingChanged();
        markSpelling();
        if (!services.spelling) return;
        background_.start(spellingJob_, [open = services.spelling, language](const auto& context) {
            std::shared_ptr<const Spelling::Dictionary> found;
            try {
                found = open(language);
            } catch (...) {
                // Unreadable: spelling stays off.
            }
            context.post([found = std::move(found)](CaptionsPart& c) {
                c.dictionary_ = found;
                emit c.spellingChanged();
                if (found) c.updateSpelling(false);
            });
        });
        return;
    }
    if (!dictionary_) return;
    auto forms = spelling_.unasked(p.lines, userWords_);
    if (!forms.empty()) {
        background_.start(spellingJob_, [d = dictionary_, forms = std::move(forms)](const auto& context) {
            std::vector<SpellingCache::Verdict> verdicts;
            verdicts.reserve(forms.size());
            for (const std::string& f : forms) verdicts.push_back({f, d->known(f)});
            context.post([verdicts](CaptionsPart& c) {
                c.spelling_.take(verdicts);
                c.markSpelling();
            });
            std::vector<std::pair<std::string, std::vector<std::string>>> offered;
            for (const auto& v : verdicts) {
                if (context.stop().stop_requested()) return;
                if (!v.known) offered.emplace_back(v.form, d->suggestions(v.form, suggestionsOffered));
            }
            if (!offered.empty())
                context.post([offered = std::move(offered)](CaptionsPart& c) mutable {
                    c.spelling_.takeSuggestions(std::move(offered));
                    emit c.spellingChanged();
                });
        });
    }
    markSpelling();
}

void CaptionsPart::markSpelling() {
    auto misspelled = dictionary_ ? Spelling::misspelled(editor_.project().lines, userWords_,
                                                         [this](std::string_view w) { return spelling_.known(w); })
                                  : std::unordered_set<Uuid>{};
    lines_->setMisspelled(std::move(misspelled));
}

QStringList CaptionsPart::suggestionsFor(const QString& word) const {
    QStringList out;
    const std::string text = word.toStdString();
    for (const auto& s : spelling_.suggestions(Spelling::stripped(text))) out << qs(s);
    return out;
}

void CaptionsPart::editWord(const QString& lineID, const QString& wordID, const std::function<void(Word&)>& edit,
                            const char* action) {
    const auto line = lineIndex(lineID);
    const auto word = line ? wordIndex(*line, wordID) : std::nullopt;
    if (!word) return;
    Word changed = editor_.project().lines[static_cast<std::size_t>(*line)].words[static_cast<std::size_t>(*word)];
    edit(changed);
    if (changed == editor_.project().lines[static_cast<std::size_t>(*line)].words[static_cast<std::size_t>(*word)])
        return;
    editor_.editProject([&](Project& p) {
        p.lines[static_cast<std::size_t>(*line)].words[static_cast<std::size_t>(*word)] = std::move(changed);
    }, {action, {}});
}

void CaptionsPart::replaceWordForLineID(const QString& lineID, const QString& wordID, const QString& replacement) {
    const std::string with = replacement.simplified().toStdString();
    if (with.empty()) return;
    editWord(lineID, wordID, [&](Word& w) {
        w.text = Spelling::replaced(w.text, with);
        w.confidence.reset();
    }, "Correct Spelling");
}

void CaptionsPart::markWordRightForLineID(const QString& lineID, const QString& wordID) {
    editWord(lineID, wordID, [](Word& w) { w.confidence.reset(); }, "Mark as Right");
}

void CaptionsPart::addToMyWords(const QString& word) {
    const std::string text = word.toStdString();
    const std::string_view form = Spelling::stripped(text);
    const auto& add = editor_.services().addUserWord;
    if (form.empty() || !add) return;
    add(std::string(form));
    updateSpelling(true);
}

}  // namespace orvana
