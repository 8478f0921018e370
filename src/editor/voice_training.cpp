/*
 * Learns the user's voice from the known lines of their projects once enough of them are new.
 * consider() picks the language and the lines and starts a thread, which extracts the sound, runs
 * the learner, writes down the ids it tried and posts the result to ended(). The thread works on
 * its own copies and reaches the object only through queued calls, so the members change on the
 * object's thread alone. stop() asks the thread to end and waits for it, as the destructor does.
 */
#include "editor/voice_training.h"
#include "editor/core_text.h"

#include "model/error.h"
#include "model/files.h"
#include "speech/locale.h"
#include "video/pipeline.h"

#include <QMetaObject>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

namespace orvana {

namespace fs = std::filesystem;

namespace {

// One project's part in learning.
struct Source {
    fs::path video;
    std::vector<VoiceLearner::KnownLine> lines;
    std::vector<std::string> ids;  // its known lines, as text
};

// A file beside the profile, named after it: a profile "voice" has its ids in "voice.learned".
fs::path learnedFile(const fs::path& profile) {
    return profile.parent_path() / (profile.filename().string() + ".learned");
}

// A file that cannot be opened gives an empty set, and lines that are no id are skipped. Each id
// is written out again through text(), so it compares equal to the text of a caption line's id.
std::set<std::string> readLearned(const fs::path& file) {
    std::set<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (auto id = Uuid::parse(line)) out.insert(id->text());
    return out;
}

// Canonical where possible, so that projects whose tags differ only in spelling are added up as
// one language; a tag without a canonical form stands as it is.
std::string languageOf(const Project& p) {
    const std::string id = p.languageID.empty() ? "en-US" : p.languageID;
    return SpeechLocale::canonicalTag(id).value_or(id);
}

// A line that ends before it starts counts as 0, so it cannot take seconds away from the others.
double lineSeconds(const CaptionLine& l) { return std::max(0.0, l.end() - l.start()); }

std::string outcomeText(const VoiceLearner::Outcome& o) {
    const auto& r = o.record;
    const std::string measured = "on your own held-out lines, errors " +
                                 VoiceProfile::percentText(r.plainErrors, r.heldOutWords) + " → " +
                                 VoiceProfile::percentText(r.voiceErrors, r.heldOutWords);
    if (o.kept) return "Learned your voice from " + VoiceProfile::amountText(r.milliseconds) + " of speech; " + measured + ".";
    if (auto current = VoiceLearner::keptCurrentText(o)) return std::move(*current);
    return "Your voice was not learned again: the new model was no better " + measured + ".";
}

}  // namespace

struct VoiceTraining::Job {
    std::jthread thread;
};

VoiceTraining::VoiceTraining(QObject* parent) : VoiceTraining(Options{}, parent) {}

VoiceTraining::VoiceTraining(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), learned_(readLearned(learnedFile(options_.profile))) {}

VoiceTraining::~VoiceTraining() { stop(); }

// Lines are told apart by id alone, so one that was learned from stays counted as learned when its
// text changes.
double VoiceTraining::newSeconds(const std::vector<Project>& projects) const {
    double seconds = 0;
    for (const Project& p : projects)
        for (const CaptionLine& l : p.knownLines())
            if (!learned_.contains(l.id.text())) seconds += lineSeconds(l);
    return seconds;
}

void VoiceTraining::consider(const std::vector<Project>& projects, const fs::path& root) {
    // Only the new seconds decide whether to learn; the learning itself then takes the known lines
    // of the chosen language, old ones included.
    if (learning_ || newSeconds(projects) < options_.newSeconds) return;
    // The profile is for one language: the one most of the known speech is in.
    std::map<std::string, double> spoken;
    for (const Project& p : projects)
        for (const CaptionLine& l : p.knownLines()) spoken[languageOf(p)] += lineSeconds(l);
    std::string language;
    double most = -1;
    // Of two languages with equal seconds the first in the map's order wins: with 60 each for "de"
    // and "en" it is "de". Starting from -1 lets a language with 0 seconds be chosen too.
    for (const auto& [tag, seconds] : spoken)
        if (seconds > most) language = tag, most = seconds;
    std::vector<Source> sources;
    for (const Project& p : projects) {
        if (languageOf(p) != language) continue;
        Source s;
        s.video = root / p.id.text() / p.videoFile;
        // A project without a duration sets no upper limit for its lines.
        const double end = p.duration > 0 ? p.duration : std::numeric_limits<double>::infinity();
        const auto known = p.knownLines();
        s.lines = VoiceLearner::knownLines(known, 0, end);
        // Taken from all known lines, not from s.lines, so a line that VoiceLearner::knownLines()
        // leaves out is marked as learned with the rest.
        for (const CaptionLine& l : known) s.ids.push_back(l.id.text());
        if (!s.lines.empty()) sources.push_back(std::move(s));
    }
    if (sources.empty()) return;

    stop();  // the thread of the last learning, which has ended
    learning_ = true;
    emit learningChanged();
    setStatus(tr("Getting ready to learn your voice…"));
    job_ = std::make_unique<Job>();
    job_->thread = std::jthread([this, sources = std::move(sources), language, options = options_,
                                 learned = learned_](std::stop_token stop) mutable {
        // Background work: this thread and the programs it starts give way
        // to everything else.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        // Runs f later on this object's thread. The destructor joins the worker first, so the
        // object is still there whenever this is called.
        auto post = [this](auto f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
        // Removes the extracted sound files on every way out of the thread, the early returns
        // included. It stands outside the try block so that the files last until the learner is
        // done with them.
        struct Sounds {
            std::vector<fs::path> files;
            ~Sounds() {
                std::error_code ec;
                for (const auto& f : files) fs::remove(f, ec);
            }
        } sounds;
        bool kept = false;
        std::string message;
        try {
            std::vector<VoiceLearner::Recording> recordings;
            for (const auto& s : sources) {
                std::error_code ec;
                if (!fs::is_regular_file(s.video, ec)) continue;  // its video is gone: its lines are left out
                sounds.files.push_back(VideoPipeline::extractAudio(s.video, stop));
                recordings.push_back({sounds.files.back(), s.lines});
                // Reached only for a video that is there, so the lines of a missing one stay new
                // and count again next time.
                learned.insert(s.ids.begin(), s.ids.end());
            }
            const auto status = [&](const std::string& text, std::optional<double>) {
                post([this, text = QString::fromStdString(text)] {
                    // A status still in the queue when stop() ran would otherwise bring back the
                    // text that stop() cleared.
                    if (learning_) setStatus(text);
                });
            };
            const auto outcome = VoiceLearner::learn(recordings, language, options.profile, status, stop, options.learner);
            kept = outcome.kept;
            message = outcomeText(outcome);
        } catch (const Cancelled&) {
            // Nothing is posted or written down here; stop() resets the state itself.
            return;
        } catch (const VoiceLearner::NotEnoughSpeech& e) {
            message = e.what();  // the lines were tried: they count as learned from
        } catch (const std::exception& e) {
            // A stop can also surface as another error, which is then not reported as a failure to
            // learn.
            if (stop.stop_requested()) return;
            // Learning cannot run here (a tool missing, the disk full): the
            // same lines are not tried again on every save.
            message = std::string("Your voice could not be learned: ") + e.what();
        }
        if (stop.stop_requested()) return;
        std::string text;
        for (const auto& id : learned) text += id + "\n";
        try {
            files::writeAtomically(learnedFile(options.profile), text);
        } catch (const std::exception&) {
            // Not remembered: the lines count as new again next time.
        }
        post([this, kept, message = QString::fromStdString(message), learned = std::move(learned)] {
            ended(kept, message, learned);
        });
    });
}

void VoiceTraining::stop() {
    if (!job_) return;
    // The join that follows blocks the caller until the thread has noticed the request and
    // returned.
    job_->thread.request_stop();
    job_->thread.join();
    job_.reset();
    // Still true only when the learning was cut short before ended() ran. After a normal end the
    // thread is just cleared away, without signals.
    if (learning_) {
        learning_ = false;
        emit learningChanged();
        setStatus({});
    }
}

void VoiceTraining::setStatus(const QString& text) {
    // The learner's own steps and outcomes are the core's English.
    const QString shown = shownText(text);
    if (shown == status_) return;
    status_ = shown;
    emit statusChanged();
}

// The ids and the flag are set before any signal goes out, so a handler that calls consider()
// finds these lines counted as learned and no learning under way. The finished thread stays in
// job_ until the next stop().
void VoiceTraining::ended(bool kept, const QString& message, const std::set<std::string>& learned) {
    learned_ = learned;
    learning_ = false;
    setStatus(message);
    emit learningChanged();
    emit finished(kept);
}

}  // namespace orvana
