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
// (pronouncer.h).
#include "speech/decoder.h"
#include "speech/pronouncer.h"
#include "speech/worker_protocol.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    using namespace orvana::SpeechWorker;
    // Die with the thread that started us, and give up if it has already gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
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
