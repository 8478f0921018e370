/*
 * Turns stretches of one recording into files of cepstra. The front end is set up from the
 * acoustic model's settings before the commands are read, so bad settings end the run without
 * touching the sound. Each command line is then cut from the samples, computed, written and
 * reported before the next is looked at, and the first failure ends the run with the earlier files
 * left in place.
 */
#include "speech/features.h"

#include "speech/worker_protocol.h"

#include "speech/audio.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::SpeechWorker {

namespace {

struct ConfigFree {
    void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct FrontEndFree {
    void operator()(fe_t* f) const { fe_free(f); }
};

// Goes on after short writes and interrupted calls; false means that part of the data may already
// have been written.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The cepstra of `count` samples, a frame after another.
bool cepstra(fe_t* fe, const std::int16_t* samples, std::size_t count, std::vector<mfcc_t>& out) {
    const int width = fe_get_output_size(fe);
    constexpr int rows = 256;
    std::vector<mfcc_t> cep(static_cast<std::size_t>(rows * width));
    std::vector<mfcc_t*> row(rows);
    // The library wants a pointer for each frame. All point into one block, so frames lie end to
    // end and can be copied in one go: with a width of 13, row 2 starts at number 26.
    for (int r = 0; r < rows; ++r) row[static_cast<std::size_t>(r)] = cep.data() + r * width;
    out.clear();
    if (fe_start_utt(fe) < 0) return false;
    std::size_t left = count;
    while (left > 0) {
        // Goes in as the room available and comes back as the frames made, so it must be set again
        // each round. The call also moves samples and left past what it used.
        int32 n = rows;
        const std::size_t before = left;
        if (fe_process_frames(fe, &samples, &left, row.data(), &n, nullptr) < 0) return false;
        out.insert(out.end(), cep.begin(), cep.begin() + n * width);
        // Without this, a call that neither makes a frame nor uses a sample would repeat for ever.
        if (n == 0 && left == before) break;
    }
    int32 tail = 0;
    // Samples too few for a full frame are still held by the front end; ending the utterance may
    // give one more frame from them.
    if (fe_end_utt(fe, row[0], &tail) < 0) return false;
    out.insert(out.end(), cep.begin(), cep.begin() + tail * width);
    return true;
}

static_assert(sizeof(mfcc_t) == 4, "SphinxTrain reads 32-bit cepstra");

}  // namespace

int features(const std::filesystem::path& acoustic, int commands, int results) {
    err_set_logfp(nullptr);
    const std::string params = (acoustic / "feat.params").string();
    // FALSE makes the parser lenient, so a setting that ps_args() does not list is no failure.
    std::unique_ptr<cmd_ln_t, ConfigFree> config(cmd_ln_parse_file_r(nullptr, ps_args(), params.c_str(), FALSE));
    if (!config) return 2;
    std::unique_ptr<fe_t, FrontEndFree> fe(fe_init_auto_r(config.get()));
    if (!fe) return 2;

    const std::string text = readAll(commands);
    std::string_view rest = text;
    const auto first = rest.find('\n');
    if (first == std::string_view::npos) return 1;
    SpeechAudio::Pcm pcm;
    try {
        pcm = SpeechAudio::readWav(std::string(rest.substr(0, first)));
    } catch (const std::exception&) {
        return 4;
    }
    if (pcm.sampleRate != 16000) return 4;
    rest.remove_prefix(first + 1);

    std::vector<mfcc_t> cep;
    for (int index = 0; !rest.empty(); ++index) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        std::size_t begin = 0, end = 0;
        const char* p = line.data();
        const char* e = line.data() + line.size();
        auto r = std::from_chars(p, e, begin);
        // The end is checked before the character is read. The file name is everything after the
        // second space, so it may contain spaces itself.
        if (r.ec != std::errc() || r.ptr == e || *r.ptr != ' ') return 1;
        r = std::from_chars(r.ptr + 1, e, end);
        if (r.ec != std::errc() || r.ptr == e || *r.ptr != ' ') return 1;
        const std::string file(r.ptr + 1, e);
        // The end is clamped first because the begin is clamped to it. In 48000 samples, "40000
        // 60000" becomes [40000, 48000) and "50000 60000" becomes empty.
        end = std::min(end, pcm.samples.size());
        begin = std::min(begin, end);
        if (!cepstra(fe.get(), pcm.samples.data() + begin, end - begin, cep)) return 1;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return 1;
        // Counts numbers, not frames: 100 frames of 13 give 1300.
        const auto count = static_cast<std::int32_t>(cep.size());
        const bool ok = std::fwrite(&count, sizeof count, 1, out) == 1 &&
                        (cep.empty() || std::fwrite(cep.data(), sizeof(mfcc_t), cep.size(), out) == cep.size());
        if (std::fclose(out) != 0 || !ok) return 1;
        // Sent only once the file is closed, so whoever reads the report can open a complete file.
        const std::string done = "F " + std::to_string(index) + "\n";
        if (!writeAll(results, done.data(), done.size())) return 1;
    }
    return 0;
}

}  // namespace orvana::SpeechWorker
