// The fixing commands run as processes on what the finders wrote: knn's suspects relabelled,
// dups' pairs dropped, subsets traced back to their originals; and relabel's exit codes.
#include "support/Compress.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& file) {
    const Bytes bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

// Seven images of 2 x 2, each of one grey: three dark (0) and four light (1), the last
// light one labelled dark, so that its three nearest neighbours all contradict it.
struct SevenImages {
    fs::path dir;
    std::string images, labels;
    explicit SevenImages(const std::string& name) : dir(freshDir(name)) {
        Bytes data;
        for (const std::uint8_t grey : {10, 12, 14, 200, 202, 204, 206})
            data.insert(data.end(), 4, grey);
        images = writeFile(dir / "set.idx", idxBytes(0x803, {7, 2, 2}, data));
        labels = writeFile(dir / "labels.idx.gz",
                           gzipBytes(idxBytes(0x801, {7}, {0, 0, 0, 1, 1, 1, 0})));
    }
};

}  // namespace

TEST(CurationLoop, KnnsSuspectsRelabelledAgreeWithTheVote) {
    const SevenImages set("loop_relabel");
    const std::string suspects = (set.dir / "suspects.csv").string();
    const std::string out = (set.dir / "relabelled.idx").string();
    const Ran found =
        cli({"knn", set.images, "-k", "3", "--labels", set.labels, "--suspects", suspects});
    ASSERT_EQ(found.exit, 1) << found.out;
    ASSERT_EQ(text(suspects), "index,label,predicted,agree,nearest,rms\n6,0,1,0,5,2.000\n");
    const Ran fixed = cli({"relabel", set.labels, "-o", out, "--set", suspects, "--column",
                           "predicted", "--names", "digits"});
    ASSERT_EQ(fixed.exit, 0) << fixed.out;
    EXPECT_EQ(fixed.out, "1 of 7 labels changed, written to " + out +
                             " (1 image listed, 0 already with that label)\n  0 0 -> 1 1: 1\n");
    EXPECT_EQ(readFile(out), idxBytes(0x801, {7}, {0, 0, 0, 1, 1, 1, 1}));
    const Ran again = cli({"knn", set.images, "-k", "3", "--labels", out});
    EXPECT_EQ(again.exit, 0) << again.out;
}

TEST(CurationLoop, RelabelsExitCodesOfTheTable) {
    const SevenImages set("loop_relabel_exit");
    const std::string csv = writeText(set.dir / "set.csv", "index,label\n2,1\n");
    const std::string past = writeText(set.dir / "past.csv", "index,label\n2,1\n7,1\n");
    const std::string out = (set.dir / "out.idx").string();
    const std::string existing = writeText(set.dir / "existing.idx", "an earlier output");
    const std::string missing = (set.dir / "missing.csv").string();
    const std::string folder = (set.dir / "folder").string();
    fs::create_directories(folder);
    const Bytes labelsBefore = readFile(set.labels);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
        bool writes;  // `out` or `existing` is written
    };
    const Case cases[] = {
        {{set.labels, "-o", out, "--set", csv}, 0, "1 of 7 labels changed", true},
        {{set.labels, "-o", set.labels, "--set", csv}, 2, "is the input itself", false},
        {{set.labels, "-o", set.labels, "--set", csv, "--force"}, 2, "is the input itself", false},
        {{set.labels, "-o", csv, "--set", csv, "--force"}, 2, "is the input itself", false},
        {{set.labels, "--set", csv}, 2, "-o OUT is required", false},
        {{set.labels, "-o", out}, 2, "--set CSV is required", false},
        {{set.labels, "-o", out, "--set", csv, "--column", ""}, 2, "--column takes a name", false},
        {{set.labels, "-o", out, "--set", past},
         1,
         "line 3: image 7 is past the last label",
         false},
        {{set.labels, "-o", out, "--set", csv, "--column", "predicted"},
         1,
         "needs the columns \"index\" and \"predicted\"",
         false},
        {{set.images, "-o", out, "--set", csv}, 1, "is not a label file", false},
        {{set.labels, "-o", out, "--set", missing}, 3, "No such file", false},
        {{set.labels, "-o", out, "--set", folder}, 3, "cannot read", false},
        {{set.labels, "-o", existing, "--set", csv}, 4, "--force", false},
        {{set.labels, "-o", existing, "--set", csv, "--force"}, 0, "written to", true},
        {{set.labels, "-o", (set.dir / "none" / "out.idx").string(), "--set", csv},
         4,
         "cannot write",
         false},
    };
    for (const Case& c : cases) {
        fs::remove(out);
        writeText(existing, "an earlier output");
        std::vector<std::string> args{"relabel"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, c.exit) << c.says << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        const bool wrote = fs::exists(out) || text(existing) != "an earlier output";
        EXPECT_EQ(wrote, c.writes) << c.says;
        if (c.writes) {
            const std::string written = fs::exists(out) ? out : existing;
            EXPECT_EQ(readFile(written), idxBytes(0x801, {7}, {0, 0, 1, 1, 1, 1, 0}));
        }
    }
    EXPECT_EQ(readFile(set.labels), labelsBefore);
}
