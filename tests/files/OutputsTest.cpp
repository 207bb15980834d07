// A command's outputs land all or none, never over a name that appeared while it ran unless
// it may replace it, and a later run removes only the temporaries that are exactly ours.
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/Temporaries.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <set>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// The number of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace

// Two outputs over two earlier files; something happens to the second target between the
// writing and the commit. Whatever fails, the first target keeps its earlier bytes.
TEST(Outputs, OutputsLandAllOrNone) {
    struct Case {
        const char* name;
        bool replace;
        bool earlier;                                 // both targets hold earlier files
        std::function<void(const fs::path&)> meddle;  // with the second target
        bool lands;
        const char* said;  // in the failure's message
    };
    const std::vector<Case> cases = {
        {"replaced together", true, true, [](const fs::path&) {}, true, ""},
        {"made together", false, false, [](const fs::path&) {}, true, ""},
        {"the second became a folder", true, true,
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         false, "is no longer a file; nothing was replaced; every output is as it was"},
        {"the second appeared meanwhile", false, false,
         [](const fs::path& p) { writeText(p, "theirs"); }, false,
         "appeared while the command ran and was not replaced (--force replaces it); every "
         "output is as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = freshDir("outputs_all_or_none");
        const fs::path first = dir / "images.idx", second = dir / "labels.idx";
        if (c.earlier) {
            writeText(first, "old images");
            writeText(second, "old labels");
        }
        Result<void> r;
        {
            OutputFile a(first.string(), c.replace), b(second.string(), c.replace);
            ASSERT_TRUE(a.write(std::string_view("new images")).ok());
            ASSERT_TRUE(b.write(std::string_view("new labels")).ok());
            c.meddle(second);
            OutputFile* const both[] = {&a, &b};
            r = commitOutputs(both);
        }
        // Every temporary is gone with the outputs, landed or not.
        const std::set<std::string> left = c.lands || c.earlier
                                               ? std::set<std::string>{"images.idx", "labels.idx"}
                                               : std::set<std::string>{"labels.idx"};
        EXPECT_EQ(namesIn(dir), left);
        if (c.lands) {
            EXPECT_TRUE(r.ok()) << r.message;
            EXPECT_EQ(readText(first), "new images");
            EXPECT_EQ(readText(second), "new labels");
            continue;
        }
        EXPECT_EQ(r.outcome, Outcome::Unwritable);
        EXPECT_NE(r.message.find(c.said), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(second.string()), std::string::npos) << r.message;
        if (c.earlier) {
            EXPECT_EQ(readText(first), "old images");
        }
        if (fs::is_regular_file(second)) {
            EXPECT_EQ(readText(second), "theirs");
        }
    }
}

// What stopped runs leave beside an output is cleared by the next run that writes it, and
// nothing else is, whatever its name.
TEST(Temporaries, OnlyOurOwnStaleTemporariesAreRemoved) {
    const auto dir = freshDir("temporaries_ours");
    const std::string ended = std::to_string(endedProcess());
    const std::string live = std::to_string(::getpid());
    const auto name = [](const std::string& pid, const std::string& rest) {
        return ".p.csv.tesselo-" + pid + "-" + rest;
    };
    writeText(dir / name(ended, "aB3xY9"), "a stopped run's half a file");
    fs::create_directories(dir / name(ended, "Qw12er"));
    writeText(dir / name(ended, "Qw12er") / temporaries::kFolderMark, "");
    writeText(dir / name(ended, "Qw12er") / "0.png", "half a picture");
    const std::set<std::string> kept = {
        name(ended, "E"),                       // not the pattern: a folder of the user's
        name(ended, "abcdefg"),                 // seven letters
        name(ended, "abc-ef"),                  // not letters and digits
        name(ended, "Zz99zz"),                  // a folder without our mark
        name(ended, "linked"),                  // a link, whatever it leads to
        name(live, "aaaaaa"),                   // its maker still runs
        ".q.csv.tesselo-" + ended + "-aaaaaa",  // beside another output
        "mine.txt",
    };
    fs::create_directories(dir / name(ended, "E") / "sub");
    writeText(dir / name(ended, "abcdefg"), "x");
    writeText(dir / name(ended, "abc-ef"), "x");
    fs::create_directories(dir / name(ended, "Zz99zz"));
    writeText(dir / "mine.txt", "the user's");
    fs::create_symlink("mine.txt", dir / name(ended, "linked"));
    writeText(dir / name(live, "aaaaaa"), "x");
    writeText(dir / (".q.csv.tesselo-" + ended + "-aaaaaa"), "x");
    if (::geteuid() == 0) {
        // Another user's file is not ours, even named so.
        const std::string theirs = name(ended, "nobody");
        writeText(dir / theirs, "x");
        ASSERT_EQ(::chown((dir / theirs).c_str(), 65534, 65534), 0);
        EXPECT_EQ(temporaries::removeStale((dir / "p.csv").string()), 2);
        EXPECT_TRUE(fs::exists(dir / theirs));
        fs::remove(dir / theirs);
    } else {
        EXPECT_EQ(temporaries::removeStale((dir / "p.csv").string()), 2);
    }
    EXPECT_EQ(namesIn(dir), kept);
    EXPECT_EQ(readText(dir / "mine.txt"), "the user's");
    EXPECT_TRUE(fs::exists(dir / name(ended, "E") / "sub"));
}

// What the plan saw before any work is what the final move holds to, --force or not: a
// name that was free must still be free, and a file replaced must still be the one it saw.
TEST(Outputs, WhatChangedWhileTheCommandRanIsNeverReplaced) {
    const auto dir = freshDir("outputs_changed");
    const std::string free = (dir / "free.csv").string(), earlier = (dir / "earlier.csv").string();
    writeText(earlier, "earlier");
    OutputPlan plan(true);
    plan.addOutput(free);
    plan.addOutput(earlier);
    ASSERT_TRUE(plan.check().ok());
    OutputFile a(free, true), b(earlier, true);
    a.write(std::string_view("ours"));
    b.write(std::string_view("ours"));
    writeText(free, "written meanwhile");
    fs::remove(earlier);
    writeText(earlier, "written again meanwhile");  // a new file under the old name
    for (OutputFile* out : {&a, &b}) {
        const Result<void> r = out->commit();
        EXPECT_EQ(r.outcome, Outcome::Unwritable);
        EXPECT_NE(r.message.find("changed while the command ran and was not replaced"),
                  std::string::npos)
            << r.message;
    }
    EXPECT_EQ(readText(free), "written meanwhile");
    EXPECT_EQ(readText(earlier), "written again meanwhile");
}

TEST(Outputs, AFolderThatAppearedWhileTheCommandRanIsNeverReplaced) {
    const auto dir = freshDir("outputs_folder_appeared");
    const fs::path pictures = dir / "pictures";
    OutputPlan plan(true);
    plan.addOutput(pictures.string(), OutputKind::ExportFolder);
    ASSERT_TRUE(plan.check().ok());
    OutputFolder folder(pictures.string());
    ASSERT_TRUE(folder.open().ok());
    ASSERT_TRUE(folder.write("0.png", Bytes{1}).ok());
    // An earlier export copied here meanwhile.
    fs::create_directories(pictures);
    writeText(pictures / "manifest.csv", "index,label,file\n0,,0.png\n");
    writeText(pictures / "0.png", "theirs");
    const Result<void> r = folder.commit();
    EXPECT_EQ(r.outcome, Outcome::Unwritable);
    EXPECT_NE(r.message.find("changed while the command ran"), std::string::npos) << r.message;
    EXPECT_EQ(readText(pictures / "0.png"), "theirs");
}

// What stands at an output's name is said as what it is, links followed, --force or not: a
// device or a pipe is never written through (an output is moved into place whole), and a
// link to a missing file is a name in the way.
TEST(OutputPlan, SaysWhatStandsAtAnOutputsName) {
    const auto dir = freshDir("output_plan_kinds");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path toNull = dir / "null-link", dangling = dir / "dangling";
    fs::create_symlink("/dev/null", toNull);
    fs::create_symlink(dir / "missing", dangling);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string ownPipe = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    const struct {
        std::string path;
        bool force;
        std::string says;
    } cases[] = {
        {"/dev/null", true, "is a device, not a file"},
        {toNull.string(), false, "is a device, not a file"},
        {fifo, true, "is a pipe, not a file"},
        {ownPipe, true, "is a pipe, not a file"},
        {dangling.string(), false, "exists (a link to a missing file); --force replaces it"},
        {dir.string(), true, "is a folder; name a file to write"},
    };
    for (const auto& c : cases) {
        OutputPlan plan(c.force);
        plan.addOutput(c.path);
        const Result<void> r = plan.check();
        EXPECT_EQ(r.outcome, Outcome::Unwritable) << c.path;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.path << ": " << r.message;
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
