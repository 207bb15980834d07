// The progress line's words, and that a command whose standard error is no terminal draws
// none.
#include "options/ProgressLine.h"

#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

using namespace tesselo::cli;
using namespace tesselo::fixtures;

TEST(ProgressLine, SaysDoneOfTotalTheRateAndTheTimeLeft) {
    EXPECT_EQ(ProgressLine::text("export", "images", 2500, 10000, 2.0),
              "export: 2500/10000 images, 1250/s, 6 s left");
    EXPECT_EQ(ProgressLine::text("unpack", "bytes", 3000000, 0, 1.5),
              "unpack: 3000000 bytes, 2000000/s");
    EXPECT_EQ(ProgressLine::text("import", "steps", 0, 10, 0.0), "import: 0/10 steps, 0/s");
}

TEST(ProgressLine, NoneWhenStandardErrorIsNoTerminal) {
    const auto dir = freshDir("progress_pipe");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {2000, 1, 1}, Bytes(2000, 7)));
    // Into a pipe, even when lines are drawn from the start: none is.
    const Ran run = runShell("TESSELO_PROGRESS_DELAY_MS=0 " + quoted(TESSELO_CLI) + " export " +
                             quoted(set) + " --png-dir " + quoted((dir / "pictures").string()));
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
}

TEST(ProgressLine, DrawnInPlaceOnATerminalAndClearedAtTheEnd) {
    if (runShell("command -v script").exit != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    const auto dir = freshDir("progress_terminal");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {2000, 1, 1}, Bytes(2000, 7)));
    // Drawn from the start, not after a second, so that a short run shows it.
    const std::string command = "TESSELO_PROGRESS_DELAY_MS=0 " + quoted(TESSELO_CLI) + " export " +
                                quoted(set) + " --png-dir " + quoted((dir / "pictures").string());
    // script(1) runs the command on a terminal of its own and copies what it shows.
    const Ran run = runShell("script -qec " + quoted(command) + " /dev/null");
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_NE(run.out.find("\r\033[Kexport: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("/2000 images"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\033[K2000 pictures written"), std::string::npos) << run.out;
    const Ran quiet =
        runShell("script -qec " + quoted(command + " --force --quiet") + " /dev/null");
    EXPECT_EQ(quiet.exit, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("export: "), std::string::npos) << quiet.out;
}

// The searches draw theirs too: images of the first set searched, against every block of
// the second.
TEST(ProgressLine, TheSearchesDrawTheirLineOnATerminal) {
    if (runShell("command -v script").exit != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    const auto dir = freshDir("progress_searches");
    Bytes distinct(2000 * 4, 0);
    for (std::size_t i = 0; i < 2000; ++i) {
        distinct[i * 4] = static_cast<std::uint8_t>(i);
        distinct[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
    }
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {2000, 1, 4}, distinct));
    const std::vector<std::pair<std::string, std::string>> searches = {
        {"dups", ""},
        {"knn", " -k 1"},
    };
    for (const auto& [name, options] : searches) {
        SCOPED_TRACE(name);
        const std::string command = "TESSELO_PROGRESS_DELAY_MS=0 " + quoted(TESSELO_CLI) + " " +
                                    name + " " + quoted(set) + options;
        const Ran run = runShell("script -qec " + quoted(command) + " /dev/null");
        EXPECT_EQ(run.exit, 0) << run.out;
        EXPECT_NE(run.out.find("\r\033[K" + name + ": "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("/2000 images"), std::string::npos) << run.out;
        const Ran quiet = runShell("script -qec " + quoted(command + " --quiet") + " /dev/null");
        EXPECT_EQ(quiet.out.find(name + ": "), std::string::npos) << quiet.out;
    }
}
