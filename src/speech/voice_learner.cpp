/*
 * Adapts a packaged acoustic model to one speaker from recordings whose words are known, running
 * SphinxTrain's tools in a temporary folder. Known lines become utterances of dictionary words,
 * those that do not fit their sound are dropped, and the rest are split into training and held-out
 * lines. One set of statistics from the training lines feeds several adapted models, which are
 * scored by word errors on the held-out lines beside the plain model and any profile in place. The
 * winner is installed if it beats both. The steps share members that earlier steps fill, so their
 * order is fixed.
 */
#include "speech/voice_learner.h"

#include "model/error.h"
#include "model/files.h"
#include "model/uuid.h"
#include "speech/aligner.h"
#include "speech/audio.h"
#include "speech/dictionary_cache.h"
#include "speech/locale.h"
#include "speech/model_files.h"
#include "speech/pronunciation.h"
#include "speech/readable.h"
#include "speech/worker.h"
#include "speech/worker_protocol.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace orvana::VoiceLearner {

namespace fs = std::filesystem;

namespace {

// Utterance positions count samples at this rate, 1.5 seconds being sample 24000. They also index
// sound read back from the recordings, so that sound has to come at the same rate.
constexpr int sampleRate = 16000;
// Silence put between held-out lines, so that the recogniser hears each
// on its own as it would in a recording.
constexpr double heldOutPause = 0.6;

// The working folder beside the profile, removed however learning ends.
struct WorkingFolder {
    fs::path path;
    // Sharing the profile's parent folder normally keeps both on one filesystem, and the random
    // name keeps two runs from working in the same folder.
    explicit WorkingFolder(const fs::path& beside)
        : path(beside.parent_path() / (".learning-" + Uuid::random().text())) {
        fs::create_directories(path);
    }
    ~WorkingFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // A copy would remove the folder in its destructor while the original still works in it.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
};

bool executable(const fs::path& file) {
    std::error_code ec;
    // access() alone would also accept a directory, for which X_OK means that it may be entered.
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// Runs `tool` with `arguments` as a worker program at low priority; its
// output is kept to name the reason when it fails.
void runTool(const Options& options, const fs::path& tool, const std::vector<std::string>& arguments,
             std::stop_token stop) {
    // Checked before starting so that the message can name the package to install. The tool's
    // folder decides which: one directly in options.sphinxtrain belongs to sphinxtrain, another,
    // such as the mdef converter, to pocketsphinx.
    if (!executable(tool))
        throw std::runtime_error(tool.string() + " is missing; learning a voice needs the package " +
                                 (tool.parent_path() == options.sphinxtrain ? "sphinxtrain" : "pocketsphinx"));
    std::vector<std::string> argv{"--run", std::to_string(::getpid()), tool.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpeechWorker::WorkerProcess process(options.worker, argv);
    std::deque<std::string> last;
    process.readLines(
        stop,
        [&](std::string_view line) {
            // Ordinary output is dropped and the last three error lines are kept, so a tool that
            // prints five of them is reported with the third to the fifth.
            if (line.find("ERROR") == std::string_view::npos && line.find("FATAL") == std::string_view::npos) return;
            last.emplace_back(line);
            if (last.size() > 3) last.pop_front();
        },
        std::chrono::minutes(10));
    // Asked before reap(), because a tool ended by the stop would otherwise be reported as one
    // that failed.
    if (stop.stop_requested()) throw Cancelled();
    if (!process.reap()) {
        std::string why;
        for (const auto& l : last) why += (why.empty() ? "" : " ") + l;
        throw std::runtime_error(tool.filename().string() + " failed" + (why.empty() ? "" : ": " + why));
    }
}

std::string readText(const fs::path& file) {
    // A file that cannot be opened reads as empty text, in which setting() finds nothing.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of a setting in feat.params ("-feat 1s_c_d_dd").
std::string setting(const std::string& params, std::string_view name) {
    // Tokens are taken two at a time, so the text must be strict pairs of name and value. From
    // "-feat 1s_c_d_dd -model ptm", asking for "-model" skips the first pair and gives "ptm"; a
    // name that is absent gives an empty string.
    std::istringstream in(params);
    for (std::string key, value; in >> key >> value;)
        if (key == name) return value;
    return {};
}

// The packaged model's files in the form SphinxTrain reads them.
void baseModel(const SpeechModel& model, const fs::path& to, const Options& options, std::stop_token stop) {
    fs::create_directories(to);
    for (const char* name : {"mdef", "feat.params", "noisedict", "means", "variances", "transition_matrices"})
        if (fs::exists(model.acoustic / name)) files::copyAtomically(model.acoustic / name, to / name, stop);
    // A packaged model may carry its mixture weights only in the compact sendump form, which the
    // training tools do not read. They are then unpacked into a full mixture_weights file, so that
    // later steps find the same file in either case.
    if (fs::exists(model.acoustic / "mixture_weights"))
        files::copyAtomically(model.acoustic / "mixture_weights", to / "mixture_weights", stop);
    else
        SpeechModelFiles::writeMixtureWeights(to / "mixture_weights",
                                              SpeechModelFiles::readSendump(model.acoustic / "sendump"));
    // The training tools are given the text form, while the mdef copied above stays as it was for
    // the adapted model folders that the recogniser loads.
    runTool(options, options.mdefConvert, {"-text", (to / "mdef").string(), (to / "mdef.txt").string()}, stop);
}

// A line ready to learn from: where its cepstra are and what was said.
struct Utterance {
    std::size_t recording = 0;
    // Half open: the sample at `end` is no longer part of the line, so end - begin is its length.
    std::size_t begin = 0, end = 0;   // samples
    std::vector<std::string> forms;   // dictionary words
};

// A 16-bit mono PCM WAV file's bytes.
std::string wavBytes(const std::vector<std::int16_t>& samples) {
    // The header fields are copied as they lie in memory, which matches WAV's little-endian order
    // on a little-endian machine. One second of sound is 16000 samples, so `data` is 32000 and the
    // RIFF size 32036: the 36 header bytes that follow the size field, plus the samples.
    std::string out;
    const auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    // The format chunk in order: its length of 16 bytes, PCM, one channel, samples per second,
    // bytes per second, bytes per sample frame, bits per sample.
    u32(16), u16(1), u16(1), u32(sampleRate), u32(sampleRate * 2), u16(2), u16(16);
    out += "data";
    u32(data);
    out.append(reinterpret_cast<const char*>(samples.data()), data);
    return out;
}

}  // namespace

// Seconds are rounded to whole milliseconds for the texts. With 12.5 seconds held and 30 needed,
// the message asks for 17500 ms more; the sentence about lines left out appears only when there
// are some.
NotEnoughSpeech::NotEnoughSpeech(double h, double n, std::size_t l)
    : std::runtime_error("Learning your voice needs at least " + VoiceProfile::amountText(std::llround(n * 1000)) +
                         " of speech with known words; these lines hold " +
                         VoiceProfile::amountText(std::llround(h * 1000)) + ", so " +
                         VoiceProfile::amountText(std::llround(std::max(0.0, n - h) * 1000)) + " more is needed." +
                         (l == 0 ? std::string()
                                 : " " + std::to_string(l) + (l == 1 ? " line was" : " lines were") +
                                       " left out: " + (l == 1 ? "its" : "their") +
                                       " words did not match the sound.")),
      have(h),
      need(n),
      leftOut(l) {}

std::vector<KnownLine> knownLines(const std::vector<CaptionLine>& lines, double from, double to, double join,
                                  double longest, double margin) {
    // The lines that can be used, as stretches of their words.
    std::vector<KnownLine> plain;
    for (const auto& l : lines) {
        if (l.words.empty()) continue;
        KnownLine k{l.words.front().start, l.words.back().end, {}};
        bool inside = k.start >= from && k.end <= to && k.start <= k.end;
        for (const auto& w : l.words) {
            // NaN has to be caught here: std::min and std::max keep their first argument when the
            // second is NaN, so it would leave no trace in the span tested below.
            if (!std::isfinite(w.start) || !std::isfinite(w.end)) inside = false;
            k.start = std::min(k.start, w.start);
            k.end = std::max(k.end, w.end);
            k.words.push_back(w.text);
        }
        // The range is tested again because words need not be in time order, and the loop may have
        // widened the span past the first word's start or the last word's end.
        if (inside && k.start >= from && k.end <= to) plain.push_back(std::move(k));
    }
    std::sort(plain.begin(), plain.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<KnownLine> joined;
    for (auto& k : plain) {
        // With join 0.5 and longest 10, lines at 1.0–3.0 and 3.4–6.0 have a gap of 0.4 and a joint
        // length of 5.0, so they become one line at 1.0–6.0. Overlapping lines have a negative
        // gap, which passes the first test; the last condition keeps them apart.
        if (!joined.empty() && k.start - joined.back().end <= join && k.end - joined.back().start <= longest &&
            k.start >= joined.back().end) {
            joined.back().end = k.end;
            joined.back().words.insert(joined.back().words.end(), k.words.begin(), k.words.end());
        } else {
            joined.push_back(std::move(k));
        }
    }
    // Widens each line by the margin without running into its neighbours. With margin 0.3 and a
    // line ending at 3.0 before one starting at 3.4, the first stops at the midpoint 3.2. The
    // second then sees that new end, so its limit is 3.3, halfway from 3.2 to 3.4. Where lines
    // overlap, the earlier one is cut at the later one's start.
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const double before = i > 0 ? std::max(joined[i - 1].end, (joined[i - 1].end + joined[i].start) / 2) : from;
        const double after =
            i + 1 < joined.size() ? std::min(joined[i + 1].start, (joined[i].end + joined[i + 1].start) / 2) : to;
        joined[i].start = std::max({from, before, joined[i].start - margin});
        joined[i].end = std::min({to, after, joined[i].end + margin});
    }
    return joined;
}

std::optional<std::string> keptCurrentText(const Outcome& o) {
    const auto& r = o.record;
    // Gives a text in just one case: the new voice beat the plain model, yet was not kept because
    // the current profile did at least as well. When it did not even beat the plain model, the
    // current profile was not the reason.
    if (o.kept || !o.currentErrors || r.voiceErrors >= r.plainErrors) return std::nullopt;
    return "Kept your current voice profile: on these held-out lines its errors are " +
           VoiceProfile::percentText(*o.currentErrors, r.heldOutWords) + ", the new one's " +
           VoiceProfile::percentText(r.voiceErrors, r.heldOutWords) + ".";
}

// The order matters: run() takes a later method only if it makes fewer errors, so on a tie the one
// listed first wins. At 59.9 seconds the bias alone is tried, from 60 all three, and from 180 the
// bias is dropped.
std::vector<std::string> methods(double seconds) {
    if (seconds < 60) return {"bias"};
    if (seconds < 180) return {"bias", "mllr", "map"};
    return {"mllr", "map"};
}

// Edit distance over words, keeping two rows of the table: row[j] is the fewest insertions,
// deletions and substitutions between the first i words said and the first j heard. Said "a b c"
// and heard "a c" gives 1. Extra words heard count too, so the result can exceed the number of
// words said.
std::size_t wordErrors(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
    std::vector<std::size_t> row(heard.size() + 1), next(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= said.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (said[i - 1] == heard[j - 1] ? 0 : 1)});
        // The finished row becomes the previous one, which is why the result is read from `row`
        // after the loop, also when nothing was said.
        std::swap(row, next);
    }
    return row[heard.size()];
}

namespace {

// Everything learn() works with, in the working folder.
class Learning {
public:
    Learning(const std::vector<Recording>& recordings, SpeechModel model, const fs::path& work, const Status& status,
             std::stop_token stop, const Options& options)
        : recordings_(recordings), model_(std::move(model)), work_(work), status_(status), stop_(std::move(stop)),
          options_(options) {}

    Outcome run(const fs::path& folder);

private:
    void say(const std::string& text, std::optional<double> f) const {
        if (status_) status_(text, f);
    }
    void check() const {
        if (stop_.stop_requested()) throw Cancelled();
    }
    void pronounce();
    void matchSound();
    void features();
    void statistics();
    fs::path adapted(const std::string& method);
    std::size_t heldOutErrors(const fs::path& acoustic, std::size_t& words);

    const std::vector<Recording>& recordings_;
    SpeechModel model_;
    fs::path work_;
    const Status& status_;
    std::stop_token stop_;
    const Options& options_;
    // Feature files are named by position in this list, and training_ and heldOut_ hold positions
    // in it, so it must not be reordered or shortened once run() has split it.
    std::vector<Utterance> utterances_;
    std::vector<std::size_t> training_, heldOut_;
    std::size_t leftOut_ = 0;  // lines whose words did not match their sound
    std::map<std::string, std::string> phones_;  // the dictionary words used, with their phones
};

void Learning::pronounce() {
    const std::string language = SpeechLocale::parts(model_.tag).language;
    std::vector<std::string> forms;
    std::set<std::string> seen;
    for (std::size_t r = 0; r < recordings_.size(); ++r) {
        // Throws, naming the file, when it is no sound file.
        const double length = SpeechAudio::wavDuration(recordings_[r].wav);
        for (const auto& line : recordings_[r].lines) {
            // Times beyond the sound are pulled to its end: in a recording of 10 seconds, 12.5
            // becomes sample 160000. A line lying wholly past the end thus gets equal begin and
            // end, and is dropped below.
            const auto at = [&](double t) { return static_cast<std::size_t>(std::clamp(t, 0.0, length) * sampleRate); };
            Utterance u{r, at(line.start), at(line.end), {}};
            for (const auto& w : line.words)
                for (auto& f : SpeechPronunciation::spokenForms(w, language)) u.forms.push_back(std::move(f));
            for (const auto& f : u.forms)
                if (seen.insert(f).second) forms.push_back(f);
            if (!u.forms.empty() && u.end > u.begin) utterances_.push_back(std::move(u));
        }
    }
    // The model's dictionary is asked first, and guesses are made just for the words it lacks.
    // Forms were gathered without duplicates, so a word said in many lines is looked up once.
    auto phones = SpeechPronunciation::lookup(model_.dictionary, forms);
    std::vector<std::string> unknown;
    for (const auto& f : forms)
        if (!phones.contains(f)) unknown.push_back(f);
    if (!unknown.empty())
        for (auto& [form, p] : SpeechPronunciation::guess(unknown, model_.tag, model_.acoustic, stop_, options_.worker))
            phones.emplace(form, std::move(p));
    // A stop may have cut the guessing short. Without this check, lines would be dropped as
    // unsayable merely because their words had not been reached.
    check();
    // bw needs every word of a line in the dictionary: a line with a word
    // that cannot be said is left out.
    std::erase_if(utterances_, [&](const Utterance& u) {
        return std::any_of(u.forms.begin(), u.forms.end(), [&](const std::string& f) {
            const auto it = phones.find(f);
            return it == phones.end() || it->second.empty();
        });
    });
    // Collected after the erasure, so the training dictionary holds words of the remaining lines
    // and at() finds every one of them.
    for (const auto& u : utterances_)
        for (const auto& f : u.forms) phones_.emplace(f, phones.at(f));
}

// Leaves out the lines whose words the aligner does not find in their
// sound: a caption confirmed with a wrong word, or lines whose times are
// off, would teach the model the wrong sounds.
void Learning::matchSound() {
    // A minimum of zero turns the matching off; written this way round, the test treats NaN as off
    // too.
    if (!(options_.minimumMatch > 0) || utterances_.empty()) return;
    say("Matching the known lines to the speech…", std::nullopt);
    std::vector<bool> keep(utterances_.size(), true);
    ScriptAligner::Options aligning;
    aligning.roots = options_.roots;
    aligning.worker = options_.worker;
    aligning.workers = options_.workers;
    for (std::size_t r = 0; r < recordings_.size(); ++r) {
        std::vector<ScriptAligner::Passage> passages;
        // Runs parallel to `passages`: entry k is the place in utterances_ of passage k, which
        // leads each share back to its line. A share equal to the minimum keeps the line.
        std::vector<std::size_t> of;
        for (std::size_t i = 0; i < utterances_.size(); ++i)
            if (utterances_[i].recording == r) {
                const auto& u = utterances_[i];
                passages.push_back({{double(u.begin) / sampleRate, double(u.end) / sampleRate}, u.forms});
                of.push_back(i);
            }
        if (passages.empty()) continue;
        const auto shares = ScriptAligner::matchShares(recordings_[r].wav, passages, model_.tag, stop_, aligning);
        for (std::size_t k = 0; k < of.size(); ++k)
            if (shares[k] < options_.minimumMatch) keep[of[k]] = false;
    }
    // Comes before any line is dropped, so that shares from an interrupted match are not taken for
    // bad lines.
    check();
    std::vector<Utterance> kept;
    for (std::size_t i = 0; i < utterances_.size(); ++i)
        if (keep[i]) kept.push_back(std::move(utterances_[i]));
    leftOut_ = utterances_.size() - kept.size();
    utterances_ = std::move(kept);
}

void Learning::features() {
    fs::create_directories(work_ / "features");
    std::size_t done = 0;
    for (std::size_t r = 0; r < recordings_.size(); ++r) {
        // One worker reads one recording: the first line sent is the sound file, and each further
        // line gives the first sample, the end sample and the file to write. Utterance 3 at
        // seconds 1 to 3 is sent as "16000 48000" and a path ending in u3.mfc.
        std::string command = fs::absolute(recordings_[r].wav).string() + "\n";
        std::size_t count = 0;
        for (std::size_t i = 0; i < utterances_.size(); ++i)
            if (utterances_[i].recording == r) {
                command += std::to_string(utterances_[i].begin) + " " + std::to_string(utterances_[i].end) + " " +
                           (work_ / "features" / ("u" + std::to_string(i) + ".mfc")).string() + "\n";
                ++count;
            }
        if (count == 0) continue;
        const std::vector<std::string> arguments{"--features", std::to_string(::getpid()), model_.acoustic.string()};
        SpeechWorker::WorkerProcess process(options_.worker, arguments);
        process.send(command);
        process.readLines(stop_, [&](std::string_view line) {
            // `done` runs on across recordings and is divided by the number of utterances overall,
            // so progress does not start again with each file.
            if (line.starts_with("F ")) say("Reading your speech…", double(++done) / double(utterances_.size()));
        });
        check();
        if (!process.reap()) throw std::runtime_error(recordings_[r].wav.string() + ": its sound could not be read");
    }
}

void Learning::statistics() {
    std::string dictionary, control, transcript;
    for (const auto& [form, p] : phones_) dictionary += form + " " + p + "\n";
    // The control file and the transcript are written in one loop because bw pairs them line by
    // line. Utterance 3 saying "hello world" gives "u3" in one and "<s> hello world </s> (u3)" in
    // the other; bw adds the features folder and the extension to the id to find its cepstra.
    for (const std::size_t i : training_) {
        const std::string id = "u" + std::to_string(i);
        control += id + "\n";
        transcript += "<s>";
        for (const auto& f : utterances_[i].forms) transcript += " " + f;
        transcript += " </s> (" + id + ")\n";
    }
    files::writeAtomically(work_ / "words.dict", dictionary);
    files::writeAtomically(work_ / "lines.ctl", control);
    files::writeAtomically(work_ / "lines.lsn", transcript);
    fs::create_directories(work_ / "statistics");
    const fs::path base = work_ / "base";
    const std::string params = readText(base / "feat.params");
    std::vector<std::string> args{"-hmmdir",  base.string(),
                                  "-moddeffn", (base / "mdef.txt").string(),
                                  "-ts2cbfn",  setting(params, "-model") == "ptm" ? ".ptm." : ".semi.",
                                  "-dictfn",   (work_ / "words.dict").string(),
                                  "-fdictfn",  (base / "noisedict").string(),
                                  "-ctlfn",    (work_ / "lines.ctl").string(),
                                  "-lsnfn",    (work_ / "lines.lsn").string(),
                                  "-cepdir",   (work_ / "features").string(),
                                  "-cepext",   "mfc",
                                  "-accumdir", (work_ / "statistics").string()};
    // The statistics must be gathered with the same feature settings the model was trained with,
    // so these are handed on from feat.params; one that is absent there is not passed.
    for (const char* name : {"-feat", "-svspec", "-cmn", "-agc", "-varnorm"})
        if (const auto v = setting(params, name); !v.empty()) args.insert(args.end(), {name, v});
    say("Learning your voice…", std::nullopt);
    runTool(options_, options_.sphinxtrain / "bw", args, stop_);
}

// A complete acoustic model folder adapted by `method`.
fs::path Learning::adapted(const std::string& method) {
    // Each method has its own folder and starts from the untouched base and the same statistics,
    // so the methods do not build on one another and bw runs once.
    const fs::path base = work_ / "base", to = work_ / method;
    fs::create_directories(to);
    for (const char* name : {"mdef", "feat.params", "noisedict"})
        if (fs::exists(base / name)) files::copyAtomically(base / name, to / name, stop_);
    const std::string params = readText(base / "feat.params");
    const std::string stats = (work_ / "statistics").string();
    // MAP re-estimates means, variances, mixture weights and transitions and writes all four
    // itself. The other methods change the means alone, so the remaining three are copied from the
    // base to complete the folder.
    if (method == "map") {
        runTool(options_, options_.sphinxtrain / "map_adapt",
                {"-moddeffn", (base / "mdef.txt").string(), "-ts2cbfn",
                 setting(params, "-model") == "ptm" ? ".ptm." : ".semi.", "-meanfn", (base / "means").string(),
                 "-varfn", (base / "variances").string(), "-mixwfn", (base / "mixture_weights").string(), "-tmatfn",
                 (base / "transition_matrices").string(), "-accumdir", stats, "-mapmeanfn", (to / "means").string(),
                 "-mapvarfn", (to / "variances").string(), "-mapmixwfn", (to / "mixture_weights").string(),
                 "-maptmatfn", (to / "transition_matrices").string()},
                stop_);
    } else {
        // "bias" moves all means by one shift and nothing else: the
        // gentlest adaptation, for the least speech.
        const fs::path matrix = work_ / (method + "_matrix");
        runTool(options_, options_.sphinxtrain / "mllr_solve",
                {"-meanfn", (base / "means").string(), "-varfn", (base / "variances").string(), "-outmllrfn",
                 matrix.string(), "-accumdir", stats, "-mllrmult", method == "bias" ? "no" : "yes"},
                stop_);
        runTool(options_, options_.sphinxtrain / "mllr_transform",
                {"-inmeanfn", (base / "means").string(), "-outmeanfn", (to / "means").string(), "-mllrmat",
                 matrix.string()},
                stop_);
        for (const char* name : {"variances", "mixture_weights", "transition_matrices"})
            files::copyAtomically(base / name, to / name, stop_);
    }
    return to;
}

// The word errors of the model with acoustic folder `acoustic` on the
// held-out lines; `words` gets the number of words said in them.
std::size_t Learning::heldOutErrors(const fs::path& acoustic, std::size_t& words) {
    const fs::path wav = work_ / "held-out.wav";
    std::vector<std::string> said;
    // The test sound is put together on the first call and reused afterwards, so the plain model,
    // the current profile and the adapted ones are all scored on identical sound.
    if (!fs::exists(wav)) {
        std::vector<std::int16_t> joined;
        std::map<std::size_t, SpeechAudio::Pcm> sounds;
        for (const std::size_t i : heldOut_) {
            const auto& u = utterances_[i];
            auto it = sounds.find(u.recording);
            if (it == sounds.end())
                it = sounds.emplace(u.recording, SpeechAudio::readWav(recordings_[u.recording].wav)).first;
            const auto& s = it->second.samples;
            // The end is limited first and the beginning then to that end, so the range stays
            // inside the samples, and is at worst empty, if fewer were read than the line's times
            // suggest.
            const std::size_t end = std::min(u.end, s.size()), begin = std::min(u.begin, end);
            // A pause goes before every line and one more after the last. At 0.6 seconds each is
            // 9600 zero samples, so three lines are set between four pauses.
            joined.insert(joined.end(), static_cast<std::size_t>(heldOutPause * sampleRate), 0);
            joined.insert(joined.end(), s.begin() + static_cast<std::ptrdiff_t>(begin),
                          s.begin() + static_cast<std::ptrdiff_t>(end));
        }
        joined.insert(joined.end(), static_cast<std::size_t>(heldOutPause * sampleRate), 0);
        files::writeAtomically(wav, wavBytes(joined));
    }
    // Must follow the order in which the sound was joined, since the comparison runs over all
    // lines as one sequence of words.
    for (const std::size_t i : heldOut_)
        said.insert(said.end(), utterances_[i].forms.begin(), utterances_[i].forms.end());
    words = said.size();

    SpeechWorker::Setup setup;
    setup.model = model_;
    // Only the acoustic folder is exchanged; the dictionary and the rest stay those of the
    // packaged model. The key below is made from model_, so the models under test share one
    // trimmed dictionary.
    setup.model.acoustic = acoustic;
    setup.workers = options_.workers > 0 ? options_.workers : PocketSphinxEngine::defaultWorkers();
    // The trimmed dictionary loads sooner, as in transcription.
    const fs::path key = trimmedDictionaryKey(model_, options_.cache);
    setup.trimmed = SpeechDictionaryCache::find(key);
    if (setup.trimmed.empty()) setup.newTrimmed = key;
    SpeechWorker::WorkerProcess worker(options_.worker, setup);
    const auto heard = SpeechWorker::collect(worker, wav, {}, stop_);
    std::vector<std::string> recognised;
    const std::string language = SpeechLocale::parts(model_.tag).language;
    // What was heard goes through the same spokenForms() as the known words did in pronounce(), so
    // a mere difference in writing is not counted as an error. Tokens for which spokenWord() gives
    // nothing are skipped.
    for (const auto& tokens : heard.utterances)
        for (const auto& t : tokens)
            if (auto w = SpeechText::spokenWord(t.text))
                for (auto& f : SpeechPronunciation::spokenForms(*w, language)) recognised.push_back(std::move(f));
    return wordErrors(said, recognised);
}

Outcome Learning::run(const fs::path& folder) {
    say("Getting ready…", std::nullopt);
    pronounce();
    // A function rather than a number, because matchSound() may shorten the list and the total is
    // then needed afresh.
    auto known = [&] {
        double seconds = 0;
        for (const auto& u : utterances_) seconds += double(u.end - u.begin) / sampleRate;
        return seconds;
    };
    // Too little is said before the sound is matched, which takes a while.
    if (known() < options_.minimumSeconds || utterances_.size() < 2)
        throw NotEnoughSpeech(known(), std::max(options_.minimumSeconds, known() + 1));
    matchSound();
    const double seconds = known();
    if (seconds < options_.minimumSeconds || utterances_.size() < 2)
        throw NotEnoughSpeech(seconds, std::max(options_.minimumSeconds, seconds + 1), leftOut_);
    // Every tenth line (at least one) is held out, spread over all of them.
    const std::size_t held = std::max<std::size_t>(1, (utterances_.size() + 5) / 10);
    const std::size_t every = utterances_.size() / held;
    for (std::size_t i = 0; i < utterances_.size(); ++i)
        ((i % every == every / 2 && heldOut_.size() < held) ? heldOut_ : training_).push_back(i);

    baseModel(model_, work_ / "base", options_, stop_);
    features();
    statistics();
    check();

    Outcome outcome;
    outcome.knownSeconds = seconds;
    outcome.leftOut = leftOut_;
    auto& r = outcome.record;
    r.language = model_.tag;
    // Counts the training lines alone, unlike knownSeconds, which includes those held out. The
    // methods are chosen by this smaller amount.
    for (const std::size_t i : training_)
        r.milliseconds += std::llround(double(utterances_[i].end - utterances_[i].begin) / sampleRate * 1000);
    std::size_t words = 0;
    say("Checking your voice on lines held out…", 0.0);
    r.plainErrors = static_cast<std::int64_t>(heldOutErrors(model_.acoustic, words));
    r.heldOutWords = static_cast<std::int64_t>(words);
    const std::vector<std::string> methods = VoiceLearner::methods(double(r.milliseconds) / 1000);
    // The profile in place is measured on the same lines: it may have been
    // learned from far more speech than these recordings hold.
    const auto current = VoiceProfile::read(folder);
    // A profile for another language is not measured, as its errors on these lines would say
    // nothing.
    const bool rival = current.profile && current.profile->record.language == model_.tag;
    const double steps = double(methods.size() + (rival ? 1 : 0));
    if (rival) {
        try {
            outcome.currentErrors = static_cast<std::int64_t>(heldOutErrors(current.profile->acoustic, words));
        } catch (const CaptionError& e) {
            // Other errors end the run. After this one currentErrors stays unset, so the new voice
            // has just the plain model to beat, while the attempt still counts as a step of
            // progress.
            if (e.kind() != CaptionError::Kind::speechUnavailable) throw;
            // One the recogniser cannot load is no rival, and is remembered
            // as such (voice_profile.h) when it did not load.
            if (!e.payload().empty()) VoiceProfile::markUnreadable(*current.profile, e.payload());
        }
        check();
        say("Checking your voice on lines held out…", 1 / steps);
    }
    // A starting value just worse than the plain model. The first method is taken whatever its
    // score, through best.empty(), so the record describes a voice that was really tried even when
    // none is an improvement.
    r.voiceErrors = r.plainErrors + 1;
    fs::path best;
    for (std::size_t k = 0; k < methods.size(); ++k) {
        const fs::path acoustic = adapted(methods[k]);
        check();
        const auto errors = static_cast<std::int64_t>(heldOutErrors(acoustic, words));
        say("Checking your voice on lines held out…", double(k + 1 + (rival ? 1 : 0)) / steps);
        if (errors < r.voiceErrors || best.empty()) {
            r.voiceErrors = errors;
            r.method = methods[k];
            best = acoustic;
        }
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    r.learned = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    check();
    // A new profile must do better than what recognition would use
    // otherwise; on a tie the profile in place stays.
    outcome.kept = r.voiceErrors < r.plainErrors && (!outcome.currentErrors || r.voiceErrors < *outcome.currentErrors);
    if (!outcome.kept) return outcome;

    const fs::path fresh = work_ / "profile";
    fs::create_directories(fresh);
    // Both paths lie in the working folder, so this is a plain rename. The record is written
    // beside the model before install(), which therefore receives a complete profile.
    fs::rename(best, fresh / "acoustic");
    files::writeAtomically(fresh / "voice.json", VoiceProfile::recordText(r));
    // The last point at which a stop is noticed; until here nothing new has been installed.
    check();
    VoiceProfile::install(fresh, folder);
    return outcome;
}

}  // namespace

Outcome learn(const std::vector<Recording>& recordings, const std::string& language, const fs::path& folder,
              const Status& status, std::stop_token stop, const Options& options) {
    const std::string id = language.empty() ? "en-US" : language;
    const auto tag = SpeechLocale::canonicalTag(id);
    std::optional<SpeechModel> model;
    // The loop runs on after a match, so when several models carry the tag, the one listed last is
    // used. An id without a canonical tag matches none and ends in the error below.
    for (auto& m : findModels(options.roots))
        if (tag && m.tag == *tag) model = std::move(m);
    if (!model) throw CaptionError::languageNotSupported(SpeechLocale::displayName(id, SpeechLocale::user()));
    if (stop.stop_requested()) throw Cancelled();
    fs::create_directories(folder.parent_path());
    // Made before the Learning object and so destroyed after it: the folder is there for the whole
    // run and is removed on return as well as on an exception.
    const WorkingFolder work(folder);
    return Learning(recordings, std::move(*model), work.path, status, std::move(stop), options).run(folder);
}

}  // namespace orvana::VoiceLearner
