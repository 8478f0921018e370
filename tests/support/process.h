// Running a program from a test and collecting what it printed.
#pragma once

#include <string>
#include <vector>

namespace orvana::testing {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs argv[0] with the arguments (no shell), waits for it to end.
RunResult run(const std::vector<std::string>& argv);

// A program running in the background, its standard output discarded and
// its standard error going to `errFile`, so a test can watch its progress,
// signal it and wait for it.
class Background {
public:
    Background(const std::vector<std::string>& argv, std::string errFile);
    ~Background();  // waits for the program if the test did not
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    // What the program has written to standard error so far.
    [[nodiscard]] std::string err() const;
    // Waits until standard error holds `text` (true) or `seconds` pass.
    bool waitFor(const std::string& text, double seconds);
    void signal(int sig);
    // Waits for the end; the exit status, or 128 + signal.
    int wait();

private:
    int pid_ = -1;
    int status_ = -1;
    std::string errFile_;
};

// A fresh empty folder under the system temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orvana::testing
