// What the editor asks of the world beyond the project store: the speech
// engine and its languages, the aligner, the encoders, where exports and
// preview copies go, the face search. installed() gives the real ones;
// tests replace the speech engine where a real one cannot answer
// deterministically.
#pragma once

#include "editor/preview_media_queue.h"
#include "model/caption.h"
#include "model/speakers.h"
#include "speech/aligner.h"
#include "speech/readable.h"
#include "speech/spelling.h"
#include "speech/transcriber.h"
#include "video/export.h"
#include "video/faces.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana {

struct EditorServices {
    // Called, on the speech job's thread, when recognition could not
    // use the user's voice profile (a damaged file) and made the words
    // without it.
    using VoiceUnusable = std::function<void()>;

    std::function<std::vector<Transcriber::Language>()> languages;
    std::function<std::string(const std::string& current, const std::vector<Transcriber::Language>&)> preferred;
    // Recognises the speech in a video, as Transcriber::transcribe, writing
    // the words by the rules given, and keeping what it hears in `journal`
    // (speech/journal.h) as it goes, going on from what a run stopped half
    // way kept there.
    std::function<std::vector<Word>(const std::filesystem::path& video, const std::string& languageID,
                                    const SpeechText::Rules& rules, const Transcriber::Status& status,
                                    std::stop_token stop, const VoiceUnusable& voiceUnusable,
                                    const std::filesystem::path& journal)>
        transcribe;
    // How recognised words are written, asked on the main thread each
    // time captions are made: AppSettings::textRules(). None: the defaults.
    std::function<SpeechText::Rules()> textRules;
    // The confidence below which a recognised word is marked for checking,
    // asked on the main thread: AppSettings::uncertainThreshold(). None:
    // the default.
    std::function<double()> uncertainBelow;
    // Whether recognition in a language uses the user's voice profile,
    // asked on the job's thread as captions are made. None: never.
    std::function<bool(const std::string& languageID)> voiceFor;
    // Times a script's words to the speech in a video, as ScriptAligner::alignVideo.
    std::function<std::vector<Word>(const std::filesystem::path& video, const std::vector<std::string>& words,
                                    const std::string& languageID, const Transcriber::Status& status,
                                    std::stop_token stop, std::optional<ScriptAligner::Span> within,
                                    const VoiceUnusable& voiceUnusable)>
        align;
    // The spelling dictionary for a language tag, opened on a worker
    // thread; null when none is installed. None: spelling is off.
    std::function<std::shared_ptr<const Spelling::Dictionary>(const std::string& tag)> spelling;
    // The user's "Words Orvana should know" (AppSettings), read on the main
    // thread, and one word added to them there. None: no such list.
    std::function<std::vector<std::string>()> userWords;
    std::function<void(const std::string& word)> addUserWord;
    VideoPipeline::EncoderSettings encoders;
    // The folder exports go to when none is given:
    // ExportController::defaultFolder().
    std::filesystem::path exportsFolder;
    // Where the preview's quick-to-seek copies of videos come from; none:
    // the preview always plays from the video itself.
    QPointer<PreviewMediaQueue> previewMedia;
    // Where the timeline's waveform peaks are kept, a folder per project
    // as the preview copies' (PreviewMedia::defaultRoot()); empty: made for
    // each opening and kept nowhere.
    std::filesystem::path peaksRoot;
    // Finds the faces and shot changes in source seconds from…to of a
    // video, read from its preview copy where one is given and can be
    // read, as VideoPipeline::analyseFaces; none: the camera path is
    // never analysed here (the crop stays where its shots say).
    std::function<VideoPipeline::FaceAnalysis(const std::filesystem::path& video, const std::filesystem::path& copy,
                                              double from, double to, std::stop_token stop,
                                              const std::function<void(double)>& progress)>
        analyseFaces;
    // Finds who speaks when in a video's sound where the lines' words are
    // spoken, as SpeakerSearch::find with a count of speakers (0: found,
    // 1…Speakers::most: that many at most): turns in source seconds, sorted,
    // the speaker numbers the search's own. Called on a worker thread;
    // `progress` (0…1) may be called from it. None: speakers are not found
    // here.
    std::function<std::vector<SpeakerTurn>(const std::filesystem::path& video, const std::vector<CaptionLine>& lines,
                                           int count, std::stop_token stop,
                                           const std::function<void(double)>& progress)>
        findSpeakers;

    [[nodiscard]] static EditorServices installed();
};

}  // namespace orvana
