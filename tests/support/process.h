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
