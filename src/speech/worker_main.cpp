// orvana-speech-worker: the first of the recogniser's worker processes
// (decoder.h), started by WorkerProcess (worker.h) and not meant for people.
//
// It exists so that the application never forks itself: a process with
// other threads may be forked only to exec at once, since a lock another
// thread held at the fork stays held forever in the child. This program
// is single-threaded, so it may fork the other workers from itself after
// loading the model, sharing the model's memory with them.
//
// The setup arrives in argv (worker_protocol.h); file descriptor 3 is the
// command channel, 4 the results pipe; the standard streams lead nowhere.
// Started with "--pronounce", it guesses pronunciations instead
// (pronouncer.h); with "--features", it computes cepstra for learning a
// voice (features.h); with "--run", it becomes another program (one of
// SphinxTrain's) that dies with us as well, at low priority, its output
// going to the results pipe.
#include "speech/decoder.h"
#include "speech/features.h"
#include "speech/pronouncer.h"
#include "speech/worker_protocol.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    using namespace orvana::SpeechWorker;
    // Die with the thread that started us, and give up if it has already gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // "--features PARENT ACOUSTIC" and "--run PARENT PROGRAM ARGUMENT…".
    if (arguments.size() >= 3 && (arguments[0] == "--features" || arguments[0] == "--run")) {
        long parent = 0;
        const auto p = arguments[1];
        if (std::from_chars(p.data(), p.data() + p.size(), parent).ec != std::errc() || ::getppid() != parent)
            return 1;
        ::close_range(5, ~0U, 0);
        // Learning is background work: it gives way to everything else.
        ::setpriority(PRIO_PROCESS, 0, 10);
        if (arguments[0] == "--features") ::_exit(features(argv[3], commandChannel, resultsChannel));
        if (::dup2(resultsChannel, 1) < 0 || ::dup2(resultsChannel, 2) < 0) return 1;
        ::close(commandChannel);
        ::close(resultsChannel);
        ::execv(argv[3], argv + 3);
        return 127;
    }
    const auto pronouncing = parsePronouncing(arguments);
    const auto setup = pronouncing ? std::nullopt : parseArguments(arguments);
    if (!pronouncing && !setup) return 1;
    if (::getppid() != (pronouncing ? pronouncing->parent : setup->parent)) return 1;
    // Descriptors that another thread of the parent opened without
    // close-on-exec are no business of ours.
    ::close_range(5, ~0U, 0);
    // Everything went out through write(); leaving at once spares the
    // teardown of the speech library's state, as the recogniser's workers do.
    if (pronouncing) ::_exit(pronounce(pronouncing->voice, commandChannel, resultsChannel));
    lead(*setup, commandChannel, resultsChannel);
}
