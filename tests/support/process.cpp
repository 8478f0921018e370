/*
 * Starts programs for tests and gives them scratch folders. run() blocks until the program ends
 * and returns its status and both outputs, while Background returns at once and lets a test watch
 * the error output, send signals and collect the status later. Both report a death by signal as
 * 128 plus its number, so signal 9 gives 137.
 */
#include "support/process.h"

#include <filesystem>
#include <fstream>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Children get the environment as it is at the moment of the spawn, including variables a test has
// just set.
extern char** environ;

namespace orvana::testing {

namespace fs = std::filesystem;

namespace {
// Only makes up a name; nothing is created or reserved.
std::string uniqueName(const std::string& prefix) {
    std::random_device rd;
    return (fs::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(::getpid()))).string();
}

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

RunResult run(const std::vector<std::string>& argv) {
    // Output goes to files, not pipes, so a program that writes a lot cannot block while nobody
    // reads.
    std::string out = uniqueName("orv-out-"), err = uniqueName("orv-err-");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid;
    RunResult r;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = slurp(out);
    r.err = slurp(err);
    // If the program never started these files may be missing; remove() then returns false and
    // does not throw.
    fs::remove(out);
    fs::remove(err);
    return r;
}

Background::Background(const std::vector<std::string>& argv, std::string errFile) : errFile_(std::move(errFile)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

// Waits without sending a signal, so a program that runs until told to stop must be signalled
// before this.
Background::~Background() {
    if (pid_ > 0 && status_ < 0) wait();
}

std::string Background::err() const { return slurp(errFile_); }

bool Background::waitFor(const std::string& text, double seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The text is looked for before the clock, so even 0 seconds gives one look.
    while (err().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Background::signal(int sig) {
    // Once the status is collected, the system may give the pid to another process.
    if (pid_ > 0 && status_ < 0) ::kill(pid_, sig);
}

int Background::wait() {
    if (pid_ <= 0) return -1;
    // A child can be waited for only once, so the status is kept for later calls.
    if (status_ >= 0) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

TempDir::TempDir() : path_(uniqueName("orv-test-")) { fs::create_directories(path_); }

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace orvana::testing
