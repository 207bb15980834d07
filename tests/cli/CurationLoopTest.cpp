// The fixing commands run as processes on what the finders wrote: knn's suspects relabelled,
// dups' pairs dropped, subsets traced back to their originals; and relabel's exit codes.
#include "support/Compress.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Seven images of 2 x 2, each of one grey: three dark (0) and four light (1), the last
// light one labelled dark, so that its three nearest neighbours all contradict it.
struct SevenImages {
    fs::path dir;
    std::string images, labels;
    explicit SevenImages(const std::string& name) : dir(freshDir(name)) {
        Bytes data;
        // Four equal bytes fill one 2 x 2 image, so the rms distance between two images is simply
        // the difference of their greys.
        for (const std::uint8_t grey : {10, 12, 14, 200, 202, 204, 206})
            data.insert(data.end(), 4, grey);
        // The images are written plain and the labels gzip-compressed, so the commands given this
        // set read both forms.
        images = writeFile(dir / "set.idx", idxBytes(0x803, {7, 2, 2}, data));
        labels = writeFile(dir / "labels.idx.gz",
                           gzipBytes(idxBytes(0x801, {7}, {0, 0, 0, 1, 1, 1, 0})));
    }
};

// A set of 2 x 2 images, each of one grey.
Bytes greys(const std::vector<std::uint8_t>& values) {
    // The image count in the header comes from the list's length, so header and data can't
    // disagree. The tests compare whole output files with what this returns.
    Bytes data;
    for (const std::uint8_t grey : values) data.insert(data.end(), 4, grey);
    return idxBytes(0x803, {static_cast<std::uint32_t>(values.size()), 2, 2}, data);
}

}  // namespace

// Image 6 (grey 206, label 0) has 204, 202 and 200 as its three nearest, all labelled 1, so the
// vote is 1 with no neighbour agreeing. Image 3 (grey 200) also meets the wrong label among its
// neighbours, but 202 and 204 outvote it, so image 6 is the one suspect.
TEST(CurationLoop, KnnsSuspectsRelabelledAgreeWithTheVote) {
    const SevenImages set("loop_relabel");
    const std::string suspects = (set.dir / "suspects.csv").string();
    const std::string out = (set.dir / "relabelled.idx").string();
    const Ran found =
        cli({"knn", set.images, "-k", "3", "--labels", set.labels, "--suspects", suspects});
    // knn ends in 1 when it has found suspects, which is not a failure here; the second run, on
    // the corrected labels, ends in 0.
    ASSERT_EQ(found.exit, 1) << found.out;
    // The nearest image is 5, at 206 - 204 = 2. relabel reads this same file below, so its column
    // names are a contract between the two commands.
    ASSERT_EQ(readText(suspects), "index,label,predicted,agree,nearest,rms\n6,0,1,0,5,2.000\n");
    const Ran fixed = cli({"relabel", set.labels, "-o", out, "--set", suspects, "--column",
                           "predicted", "--names", "digits"});
    ASSERT_EQ(fixed.exit, 0) << fixed.out;
    // With the names given, each label is followed by its name: label 0, named 0, became label 1,
    // named 1, once.
    EXPECT_EQ(fixed.out, "1 of 7 labels changed, written to " + out +
                             " (1 image listed, 0 already with that label)\n  0 0 -> 1 1: 1\n");
    // The labels came in compressed and go out as a plain file; the last label alone differs from
    // the input.
    EXPECT_EQ(readFile(out), idxBytes(0x801, {7}, {0, 0, 0, 1, 1, 1, 1}));
    const Ran again = cli({"knn", set.images, "-k", "3", "--labels", out});
    EXPECT_EQ(again.exit, 0) << again.out;
}

TEST(CurationLoop, EachOutcomeOfRelabelEndsInItsExitCode) {
    const SevenImages set("loop_relabel_exit");
    const std::string csv = writeText(set.dir / "set.csv", "index,label\n2,1\n");
    // The set holds images 0 to 6, so 7 is the first number past the end. The row before it is
    // valid, which shows that a bad row stops the whole output and not just its own change.
    const std::string past = writeText(set.dir / "past.csv", "index,label\n2,1\n7,1\n");
    const std::string out = (set.dir / "out.idx").string();
    const std::string existing = writeText(set.dir / "existing.idx", "an earlier output");
    const std::string missing = (set.dir / "missing.csv").string();
    const std::string folder = (set.dir / "folder").string();
    // A folder exists but can't be read as a list, which is told apart from a missing file by the
    // message, with the same exit code.
    fs::create_directories(folder);
    const Bytes labelsBefore = readFile(set.labels);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
        bool writes;  // `out` or `existing` is written
    };
    // Exit 2 is for a command line that can't be carried out, 1 for files whose content doesn't
    // fit, 3 for input that can't be read and 4 for output that can't be written. `--force` allows
    // replacing an earlier output but not an input, and the CSV counts as an input as much as the
    // labels do.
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
        // Both possible outputs are put back to a known state, so that what is found after the run
        // was written by this case and not by an earlier one.
        fs::remove(out);
        writeText(existing, "an earlier output");
        std::vector<std::string> args{"relabel"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, c.exit) << c.says << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // `out` was removed, so its existence is enough; `existing` is always there, so its text
        // has to have changed.
        const bool wrote = fs::exists(out) || readText(existing) != "an earlier output";
        EXPECT_EQ(wrote, c.writes) << c.says;
        if (c.writes) {
            const std::string written = fs::exists(out) ? out : existing;
            // The list gives image 2 the label 1 and leaves the other six alone.
            EXPECT_EQ(readFile(written), idxBytes(0x801, {7}, {0, 0, 1, 1, 1, 1, 0}));
        }
    }
    // Compared after all the cases, two of which named the labels themselves as the output, one of
    // them with `--force`.
    EXPECT_EQ(readFile(set.labels), labelsBefore);
}

TEST(CurationLoop, ALeakDroppedByDupsListsLeavesNoPair) {
    const auto dir = freshDir("loop_leak");
    // Test image 0 (grey 10) equals train image 2, and test image 1 (grey 50) equals train images
    // 0 and 3. Dropping those from the training set leaves greys 7 and 33 with labels 2 and 5.
    const std::string test = writeFile(dir / "test.idx", greys({10, 50, 200}));
    const std::string train =
        writeFile(dir / "train.idx.gz", gzipBytes(greys({50, 7, 10, 50, 33})));
    const std::string labels =
        writeFile(dir / "train-labels.idx", idxBytes(0x801, {5}, {1, 2, 3, 4, 5}));
    const std::string csv = (dir / "pairs.csv").string(), list = (dir / "drop.txt").string();
    const Ran found = cli({"dups", test, train, "--csv", csv, "--drop-list", list});
    ASSERT_EQ(found.exit, 1) << found.out;
    EXPECT_NE(found.out.find("3 images to drop (of " + train + ") written to " + list),
              std::string::npos)
        << found.out;
    EXPECT_EQ(readText(csv), "a,b,rms\n0,2,0.000\n1,0,0.000\n1,3,0.000\n");
    // The list is in ascending order, while column b of the pairs runs 2, 0, 3.
    EXPECT_EQ(readText(list), "0\n2\n3\n");
    struct Case {
        std::vector<std::string> drop;
        std::string out;
    };
    // The two lists given together drop each image once, and the summary says what each named.
    const std::string part = writeText(dir / "part.txt", "3\n0\n");
    // Column b has to be named for the pairs file, because column a holds numbers of the test set,
    // which would drop the wrong training images.
    const Case cases[] = {{{"--drop", csv, "--column", "b"}, "by-column.idx"},
                          {{"--drop", list}, "by-list.idx"},
                          {{"--drop", part, "--drop", list}, "by-two-lists.idx"}};
    for (const Case& c : cases) {
        const std::string out = (dir / c.out).string();
        std::vector<std::string> args{"subset",   train,  "-o",           out,
                                      "--labels", labels, "--labels-out", out + "-labels"};
        args.insert(args.end(), c.drop.begin(), c.drop.end());
        const Ran kept = cli(args);
        ASSERT_EQ(kept.exit, 0) << kept.out;
        EXPECT_EQ(readFile(out), greys({7, 33})) << c.out;
        EXPECT_EQ(readFile(out + "-labels"), idxBytes(0x801, {2}, {2, 5})) << c.out;
        // The loop closes here: dups finds no pair between the test set and what was kept.
        EXPECT_EQ(cli({"dups", test, out}).exit, 0) << c.out;
        // Picks the case with two lists. The size is checked first because the case with one list
        // has just two entries, and index 2 would lie past its end.
        if (c.drop.size() == 4 && c.drop[2] == "--drop") {
            EXPECT_NE(
                kept.out.find("\"" + part + "\" names 2 images\n\"" + list + "\" names 3 images"),
                std::string::npos)
                << kept.out;
        }
    }
}

TEST(CurationLoop, CopiesWithinASetDroppedKeepTheSmallestOfEachGroup) {
    const auto dir = freshDir("loop_copies");
    // Grey 10 stands at 0, 2 and 5, grey 50 at 1 and 4, grey 90 at 3 and 7, and 130 once at 6.
    // Keeping the first of each group drops 2, 4, 5 and 7.
    const std::string set = writeFile(dir / "set.idx", greys({10, 50, 10, 90, 50, 10, 130, 90}));
    const std::string list = (dir / "drop.txt").string(), out = (dir / "kept.idx").string();
    const std::string numbers = (dir / "kept.txt").string();
    ASSERT_EQ(cli({"dups", set, "--drop-list", list}).exit, 1);
    EXPECT_EQ(readText(list), "2\n4\n5\n7\n");
    const Ran kept = cli({"subset", set, "-o", out, "--drop", list, "--indices-out", numbers});
    ASSERT_EQ(kept.exit, 0) << kept.out;
    EXPECT_NE(kept.out.find("their numbers in \"" + set + "\" to " + numbers), std::string::npos)
        << kept.out;
    EXPECT_EQ(readFile(out), greys({10, 50, 90, 130}));
    EXPECT_EQ(readText(numbers), "0\n1\n3\n6\n");
    // `--force` is needed because the first run left its list under this name.
    const Ran again = cli({"dups", out, "--drop-list", list, "--force"});
    EXPECT_EQ(again.exit, 0) << again.out;
    // With nothing to drop the list is still written, empty. Old numbers left in it would name
    // images of the earlier set.
    EXPECT_EQ(readText(list), "");
}

// A list in any order, from a CSV's column: the subset and every export follow it, and
// --indices-out and the manifest say where each record came from.
TEST(CurationLoop, ImagesComeInTheListsOrderAndAreTracedBack) {
    const auto dir = freshDir("loop_order");
    // Each grey is ten times the image's number, so the output shows which image landed where.
    const std::string set = writeFile(dir / "set.idx.xz", xzBytes(greys({0, 10, 20, 30, 40, 50})));
    const std::string labels =
        writeFile(dir / "labels.idx", idxBytes(0x801, {6}, {0, 1, 2, 3, 4, 5}));
    // The column gives 4, 0, 5, 2, with the blank line passed over. The drop list takes out 5, and
    // naming it twice there is no error, which leaves 4, 0, 2.
    const std::string list = writeText(dir / "kept.csv", "note,image\nx,4\ny,0\n\nz,5\nw,2\n");
    const std::string drop = writeText(dir / "drop.csv", "note,image\nq,5\nr,5\n");
    const std::string out = (dir / "out.idx").string(), numbers = (dir / "out.txt").string();
    // One `--column` serves both lists, so both files carry a column of that name. The same choice
    // is then handed to subset and to both exports.
    const std::vector<std::string> chosen{"--indices", list, "--drop", drop, "--column", "image"};
    std::vector<std::string> subset{"subset",        set,    "-o",           out,
                                    "--labels",      labels, "--labels-out", out + "-labels",
                                    "--indices-out", numbers};
    subset.insert(subset.end(), chosen.begin(), chosen.end());
    const Ran run = cli(subset);
    ASSERT_EQ(run.exit, 0) << run.out;
    EXPECT_EQ(readFile(out), greys({40, 0, 20}));
    EXPECT_EQ(readFile(out + "-labels"), idxBytes(0x801, {3}, {4, 0, 2}));
    EXPECT_EQ(readText(numbers), "4\n0\n2\n");

    std::vector<std::string> npy{"export",   set,   "--npy", (dir / "out.npy").string(),
                                 "--labels", labels};
    npy.insert(npy.end(), chosen.begin(), chosen.end());
    ASSERT_EQ(cli(npy).exit, 0);
    const Bytes array = readFile(dir / "out.npy"), expected = greys({40, 0, 20});
    // 128 bytes of npy header, then three images of four bytes.
    ASSERT_EQ(array.size(), 128u + 12);
    // The set's own header is 16 bytes, the signature and three sizes of four bytes each; past it
    // the pixels must match the array's last 12 bytes.
    EXPECT_EQ(Bytes(array.end() - 12, array.end()), Bytes(expected.begin() + 16, expected.end()));
    // The labels' file takes its name from the array's: out.npy gives out-labels.npy.
    const Bytes arrayLabels = readFile(dir / "out-labels.npy");
    EXPECT_EQ(Bytes(arrayLabels.end() - 3, arrayLabels.end()), (Bytes{4, 0, 2}));

    std::vector<std::string> png{"export", set, "--png-dir", (dir / "pictures").string()};
    png.insert(png.end(), chosen.begin(), chosen.end());
    ASSERT_EQ(cli(png).exit, 0);
    // The rows follow the list's order and the files carry the original numbers. The label column
    // stays empty because this export was given no labels.
    EXPECT_EQ(readText(dir / "pictures" / "manifest.csv"),
              "index,label,file\n4,,4.png\n0,,0.png\n2,,2.png\n");
}

TEST(CurationLoop, AnImageListedTwiceToKeepIsRefusedByItsLine) {
    const auto dir = freshDir("loop_twice");
    const std::string set = writeFile(dir / "set.idx", greys({0, 10, 20}));
    const std::string list = writeText(dir / "list.txt", "2\n0\n2\n");
    const std::string out = (dir / "out.idx").string();
    for (const char* command : {"subset", "export"}) {
        std::vector<std::string> args{command, set, "--indices", list};
        // Turned into a string first, since == on two char pointers would compare addresses and
        // not text.
        if (std::string(command) == "subset")
            args.insert(args.end(), {"-o", out});
        else
            args.insert(args.end(), {"--npy", out});
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, 1) << run.out;
        EXPECT_NE(run.out.find("list.txt\", line 3: image 2 is listed again"), std::string::npos)
            << run.out;
        EXPECT_FALSE(fs::exists(out));
    }
    // `--column` without a list to read it from is a usage error, so the exit code is 2 and not 1.
    EXPECT_EQ(cli({"subset", set, "-o", out, "--column", "b"}).exit, 2);
}

// A list as spreadsheets and tools save it drops its images, or is refused with nothing
// written: never taken for a header alone, which would drop nothing and say it was done.
TEST(CurationLoop, AListSavedAnyWayDropsItsImagesOrIsRefused) {
    const auto dir = freshDir("loop_saved");
    const std::string set = writeFile(dir / "set.idx", greys({0, 10, 20, 30, 40}));
    const std::string list = (dir / "drop.txt").string(), out = (dir / "out.idx").string();
    struct Case {
        const char* name;
        // Kept as bytes and not as a C string, because some of the lists contain NUL bytes.
        Bytes list;
        int exit;
        const char* says;
    };
    // A bare literal converts to a view that stops at its first NUL, so the UTF-16 case passes its
    // length: 2 bytes of mark and 6 for each of two lines make 14. Its literal is split so that
    // the digits 1 and 3 aren't read as part of the escapes before them.
    const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    const Case cases[] = {
        {"LF", text("1\n3\n"), 0, "3 images written"},
        {"CR LF, a byte-order mark, a header", text("\xEF\xBB\xBFimage\r\n1\r\n3\r\n"), 0,
         "3 images written"},
        {"CR alone", text("image\r1\r3\r"), 0, "3 images written"},
        {"numbers on one line", text("1 3\n"), 1, "drop.txt\", line 1: \"1 3\" is not an image"},
        {"gzip-compressed", gzipBytes(text("1\n3\n")), 1, "drop.txt\", line 1: a NUL byte"},
        {"UTF-16",
         text(std::string_view("\xFF\xFE"
                               "1\0\r\0\n\0"
                               "3\0\r\0\n\0",
                               14)),
         1, "drop.txt\", line 1: a NUL byte"},
    };
    for (const Case& c : cases) {
        // An output left by an earlier case would get in the way of this run, which has no
        // `--force`, and would spoil the check that a refused list writes nothing.
        fs::remove(out);
        writeFile(list, c.list);
        const Ran run = cli({"subset", set, "-o", out, "--drop", list});
        EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.name << ": " << run.out;
        // Dropping images 1 and 3 of the five leaves 0, 2 and 4, whose greys are 0, 20 and 40.
        if (c.exit == 0)
            EXPECT_EQ(readFile(out), greys({0, 20, 40})) << c.name;
        else
            EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}
