// A file written whole or not at all, alone and as a command's output: every step reports
// the one Result, and a step that failed is what every later step reports.
#include "files/AtomicFile.h"
#include "files/Outputs.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace

TEST(AtomicFile, WritesAndCommitsWhole) {
    const auto dir = freshDir("atomic_whole");
    AtomicFile file((dir / "out.bin").string());
    EXPECT_TRUE(file.write(Bytes{1, 2}).ok());
    EXPECT_TRUE(file.write(std::string_view("ab")).ok());
    EXPECT_TRUE(file.commit().ok());
    EXPECT_TRUE(file.status().ok());
    EXPECT_EQ(readFile(dir / "out.bin"), (Bytes{1, 2, 'a', 'b'}));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.bin"});
}

// The file cannot be made: its folder is missing. AtomicFile gives the reason alone, for
// its caller to name the file; OutputFile names its target.
TEST(AtomicFile, AFailedStepIsWhatEveryLaterStepReports) {
    const auto dir = freshDir("atomic_failed");
    const std::string target = (dir / "missing" / "out.bin").string();
    const std::string reason = std::strerror(ENOENT);

    AtomicFile file(target);
    const Result<void> expected{Outcome::Unwritable, reason};
    for (const Result<void>& step :
         {file.status(), file.write(Bytes{1}), file.commit(), file.status()}) {
        EXPECT_EQ(step.outcome, expected.outcome);
        EXPECT_EQ(step.message, expected.message);
    }

    OutputFile output(target, false);
    const std::string named = "cannot write \"" + target + "\": " + reason;
    for (const Result<void>& step : {output.status(), output.write("x"), output.commit()}) {
        EXPECT_EQ(step.outcome, Outcome::Unwritable);
        EXPECT_EQ(step.message, named);
    }
    EXPECT_TRUE(entries(dir).empty());
}

// Without `replace`, a target that exists is kept as it is and the commit says why.
TEST(AtomicFile, ACommitThatMayNotReplaceKeepsTheTarget) {
    const auto dir = freshDir("atomic_keep");
    const std::string target = writeText(dir / "out.txt", "theirs");
    AtomicFile file(target, false);
    EXPECT_TRUE(file.write(std::string_view("ours")).ok());
    const Result<void> commit = file.commit();
    EXPECT_EQ(commit.outcome, Outcome::Unwritable);
    EXPECT_EQ(commit.message, std::strerror(EEXIST));
    EXPECT_EQ(file.write(std::string_view("more")).message, commit.message);
    EXPECT_EQ(readText(target), "theirs");
}
