// The words the recogniser hears in WAV files (16 kHz mono), with what
// bench/confidence.py needs to fit and measure their confidence. Not a
// benchmark of its own; see that script.
//
//   confidence_words cues WAV…   a line per recognised token: "<wav>\t<start>\t<end>\t<word>\t<posterior>\t
//                                <estimate>\t<feature>…\t|\t<cue>…" (SpeechConfidence::features, then the
//                                Cues and seconds as they came), the
//                                decoder's own tokens as the engine gets them
//   confidence_words words WAV…  a line per caption word as the engine and the text rules make it:
//                                "<wav>\t<start>\t<end>\t<word>\t<confidence or ->", then
//                                "#seconds\t<wall time of the recognition>"
#include "model/builder.h"
#include "speech/confidence.h"
#include "speech/dictionary_cache.h"
#include "speech/models.h"
#include "speech/pocketsphinx.h"
#include "speech/readable.h"
#include "speech/worker.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

using namespace orvana;

namespace {

void cues(const std::string& wav) {
    const auto models = findModels(standardModelRoots());
    if (models.empty()) throw std::runtime_error("no speech model");
    SpeechWorker::Setup setup;
    setup.model = models.front();
    setup.workers = PocketSphinxEngine::defaultWorkers();
    setup.trimmed = SpeechDictionaryCache::find(trimmedDictionaryKey(setup.model, standardCacheFolder()));
    SpeechWorker::WorkerProcess worker(standardWorkerProgram(), setup);
    const auto heard = SpeechWorker::collect(worker, wav, {}, {});
    for (const auto& tokens : heard.utterances)
        for (const auto& t : tokens) {
            auto word = SpeechText::fillerWord(t.text);
            if (!word) word = SpeechText::spokenWord(t.text);
            if (!word || !t.cues) continue;
            const SpeechConfidence::Word w{*t.cues, t.end - t.start, SpeechConfidence::common(*word)};
            std::printf("%s\t%.3f\t%.3f\t%s\t%.6f\t%.6f", wav.c_str(), t.start, t.end, word->c_str(), t.cues->posterior,
                        SpeechConfidence::estimate(w));
            for (const double f : SpeechConfidence::features(w)) std::printf("\t%.6f", f);
            const auto& c = *t.cues;
            std::printf("\t|\t%.6f\t%d\t%d\t%d\t%d\t%.3f\t%d\t%.6f\t%.6f\n", c.overlap, int(c.lighter),
                        int(c.heavier), c.backoff, c.phones, t.end - t.start, int(w.known), c.spread, c.kept);
        }
}

void words(const std::string& wav) {
    const auto begun = std::chrono::steady_clock::now();
    const PocketSphinxEngine engine;
    const auto pieces = engine.transcribe(wav, "en-US", {}, {});
    const auto made = CaptionBuilder::words(SpeechText::written(pieces, "en-US"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    for (const auto& w : made) {
        std::printf("%s\t%.3f\t%.3f\t%s\t", wav.c_str(), w.start, w.end, w.text.c_str());
        if (w.confidence) std::printf("%.6f\n", *w.confidence);
        else std::printf("-\n");
    }
    std::printf("#seconds\t%.4f\n", seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::string(argv[1]) != "cues" && std::string(argv[1]) != "words")) {
        std::cerr << "usage: confidence_words cues|words WAV…\n";
        return 2;
    }
    try {
        for (int k = 2; k < argc; ++k) (std::string(argv[1]) == "cues" ? cues : words)(argv[k]);
    } catch (const std::exception& e) {
        std::cerr << "confidence_words: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
