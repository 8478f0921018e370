/*
 * Binds each of the editor's outside services to its real implementation and hands them back as
 * one table of callables and folders. Most entries are thin lambdas that forward their arguments,
 * so work such as opening a model or reading a profile happens when the editor calls the entry,
 * not when the table is built. Recognition and alignment both add the user's voice profile to
 * their options before they run, and both pass a profile failure back through the caller's
 * callback.
 */
#include "editor/services.h"

#include "editor/app_settings.h"
#include "editor/export_controller.h"
#include "model/vocabulary.h"
#include "speech/locale.h"
#include "speech/models.h"
#include "speech/pocketsphinx.h"
#include "speech/speaker_search.h"
#include "speech/spelling.h"
#include "speech/voice_profile.h"

namespace orvana {

EditorServices EditorServices::installed() {
    EditorServices s;
    s.languages = [] { return Transcriber::languages(); };
    s.preferred = [](const std::string& current, const std::vector<Transcriber::Language>& list) {
        return Transcriber::preferred(current, list);
    };
    s.transcribe = [](const std::filesystem::path& video, const std::string& languageID,
                      const SpeechText::Rules& rules, const Transcriber::Status& status, std::stop_token stop,
                      const VoiceUnusable& voiceUnusable, const std::filesystem::path& journal) {
        // The user's voice profile, when there is one for the language.
        PocketSphinxEngine::Options options;
        // The engine's callback carries a string that the editor's has no place for, so it is
        // dropped here. The inner check is needed because calling an empty std::function throws
        // std::bad_function_call.
        options.voiceUnusable = [voiceUnusable](const std::string&) {
            if (voiceUnusable) voiceUnusable();
        };
        // Built anew for each run, so the profile is looked up each time and one made between two
        // runs is used by the second.
        const PocketSphinxEngine engine(standardModelRoots(), VoiceProfile::withStandardProfile(std::move(options)));
        return Transcriber::transcribe(engine, video, languageID, status, std::move(stop), SpeechLocale::user(), rules,
                                       {journal, {}});
    };
    s.textRules = &AppSettings::textRules;
    s.uncertainBelow = &AppSettings::uncertainThreshold;
    s.voiceFor = [](const std::string& languageID) {
        const auto found = VoiceProfile::read(VoiceProfile::standardFolder());
        // An empty language counts as en-US: with a profile recorded for de-DE, "" gives false.
        // The tests for a profile and a tag must come before the comparison, which dereferences
        // both.
        const auto tag = SpeechLocale::canonicalTag(languageID.empty() ? "en-US" : languageID);
        return found.profile && tag && found.profile->record.language == *tag;
    };
    s.align = [](const std::filesystem::path& video, const std::vector<std::string>& words,
                 const std::string& languageID, const Transcriber::Status& status, std::stop_token stop,
                 std::optional<ScriptAligner::Span> within, const VoiceUnusable& voiceUnusable) {
        // Timed with the user's voice profile too, when there is one.
        ScriptAligner::Options options;
        options.voiceUnusable = [voiceUnusable](const std::string&) {
            if (voiceUnusable) voiceUnusable();
        };
        return ScriptAligner::alignVideo(video, words, languageID, status, std::move(stop),
                                         VoiceProfile::withStandardProfile(std::move(options)), within);
    };
    s.spelling = [](const std::string& tag) -> std::shared_ptr<const Spelling::Dictionary> {
        return Spelling::Dictionary::open(tag);
    };
    // A fresh AppSettings per call, so the list is read at the moment of asking.
    s.userWords = [] { return Vocabulary::parseLenient(AppSettings().vocabulary().toStdString()); };
    s.addUserWord = [](const std::string& word) { AppSettings().addWord(QString::fromStdString(word)); };
    // Unlike the callables, both folders are fixed when the table is built.
    s.exportsFolder = ExportController::defaultFolder();
    s.peaksRoot = PreviewMedia::defaultRoot();
    s.analyseFaces = [](const std::filesystem::path& video, const std::filesystem::path& copy, double from, double to,
                        std::stop_token stop, const std::function<void(double)>& progress) {
        return VideoPipeline::analyseFaces(video, copy, from, to, std::move(stop), progress);
    };
    s.findSpeakers = [](const std::filesystem::path& video, const std::vector<CaptionLine>& lines, int count,
                        std::stop_token stop, const std::function<void(double)>& progress) {
        return SpeakerSearch::find(video, lines, {count}, std::move(stop), progress);
    };
    // encoders and previewMedia keep their defaults; the caller sets previewMedia if the preview
    // is to use copies.
    return s;
}

}  // namespace orvana
