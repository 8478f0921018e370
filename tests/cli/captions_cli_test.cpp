// orvana-cli transcribe on a project that another program (the window)
// changes while the command listens, and on a project file it cannot write.
#include "fixtures/speech.h"
#include "library/store.h"
#include "model/files.h"
#include "support/env.h"
#include "support/faults.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string cli = ORVANA_CLI;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CliCaptions : public ::testing::Test {
protected:
    TempDir cache_;
    testing::ScopedEnv env_{"XDG_CACHE_HOME", cache_.path()};
    TempDir library;
    // A man reading "he was not an ill disposed young man", about 3 s.
    Project project = ProjectStore::makeProject(testing::speechVideo({testing::librivoxRecordings()[1]}),
                                                library.path(), false, "Talk");
    fs::path folder = fs::path(library.path()) / project.id.text();
    fs::path file = folder / "project.json";
};

// The window saves a project while the lock on its folder is held, as
// every writer of a project does; held here, it keeps the command's write
// waiting until the window's edit is on disk.
class WindowWriting {
public:
    explicit WindowWriting(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~WindowWriting() { done(); }
    void done() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

TEST_F(CliCaptions, NewCaptionsGoIntoTheProjectAsItIsWhenTheyAreReady) {
    WindowWriting window(folder);
    testing::Background job({cli, "transcribe", folder.string(), "--words", "2"},
                            (fs::path(library.path()) / "err.txt").string());
    ASSERT_TRUE(job.started());
    ASSERT_TRUE(job.waitFor("\n", 120)) << job.err();  // listening: the project was read before

    // Meanwhile the user renames the project and picks a style in the window.
    Project edited = readProjectFile(file);
    edited.name = "Renamed meanwhile";
    edited.style = CaptionStyle::preset(StyleKind::boxed, edited.style);
    files::writeAtomically(file, projectFileText(edited));
    window.done();

    ASSERT_EQ(job.wait(), 0) << job.err();
    const Project after = readProjectFile(file);
    EXPECT_EQ(after.name, "Renamed meanwhile");
    EXPECT_EQ(after.style, edited.style);
    EXPECT_EQ(after.maxWords, 2);
    ASSERT_FALSE(after.lines.empty());
    for (const auto& line : after.lines) EXPECT_LE(line.words.size(), 2u) << line.text();
}

TEST_F(CliCaptions, AProjectFileThatCannotBeWrittenFailsWithTheReasonAndStaysWhole) {
    testing::Immutable locked(file);
    if (!locked.set()) GTEST_SKIP() << "no immutable flag on this file system";
    const std::string before = slurp(file);
    const auto r = testing::run({cli, "transcribe", folder.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.rfind("orvana-cli:")),
              "orvana-cli: cannot save " + file.string() + ": the project file is locked against changes\n");
    EXPECT_EQ(slurp(file), before);
}

}  // namespace
}  // namespace orvana
