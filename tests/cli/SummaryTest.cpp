// What each command says when it is done, run as a process: every path it wrote, found by
// what appeared in its folder, and counts of one in the singular.
#include "support/Compress.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Three images of 2 x 4, the first two identical; their labels.
const Bytes kSet = idxBytes(0x803, {3, 2, 4}, [] {
    Bytes data = patternData(3, 8);
    std::copy(data.begin(), data.begin() + 8, data.begin() + 8);
    return data;
}());
const Bytes kLabels = idxBytes(0x801, {3}, {4, 4, 9});

std::set<fs::path> entries(const fs::path& dir) {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path());
    return found;
}

}  // namespace

// Each case names its outputs in its own folder, beside a copy of the set and its labels:
// every file or folder that appears there must be named in what the command says.
TEST(Summary, EveryCommandSaysEveryPathItWrote) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const fs::path& dir)> args;
    };
    const auto in = [](const fs::path& dir, const char* name) { return (dir / name).string(); };
    const Case cases[] = {
        {"unpack",
         [&](const fs::path& d) {
             writeFile(d / "set.gz", gzipBytes(kSet));
             return std::vector<std::string>{"unpack", in(d, "set.gz"), "-o", in(d, "out.idx")};
         }},
        {"labels",
         [&](const fs::path& d) {
             return std::vector<std::string>{"labels", in(d, "set.idx"), in(d, "labels.idx")};
         }},
        {"montage",
         [&](const fs::path& d) {
             return std::vector<std::string>{"montage", in(d, "set.idx"), "-o", in(d, "m.png")};
         }},
        {"subset",
         [&](const fs::path& d) {
             return std::vector<std::string>{"subset",       in(d, "set.idx"), "-o",
                                             in(d, "s.idx"), "--labels",       in(d, "labels.idx"),
                                             "--labels-out", in(d, "sl.idx"),  "--indices-out",
                                             in(d, "i.txt"), "--range",        "1:3"};
         }},
        {"export-png",
         [&](const fs::path& d) {
             return std::vector<std::string>{"export",    in(d, "set.idx"),
                                             "--labels",  in(d, "labels.idx"),
                                             "--png-dir", in(d, "pictures")};
         }},
        {"export-npy",
         [&](const fs::path& d) {
             return std::vector<std::string>{"export",   in(d, "set.idx"),
                                             "--labels", in(d, "labels.idx"),
                                             "--npy",    in(d, "a.npy")};
         }},
        {"export-npz",
         [&](const fs::path& d) {
             return std::vector<std::string>{"export",   in(d, "set.idx"),
                                             "--labels", in(d, "labels.idx"),
                                             "--npz",    in(d, "a.npz")};
         }},
        {"import",
         [&](const fs::path& d) {
             const fs::path pictures = d.parent_path() / "summary_import_pictures";
             fs::remove_all(pictures);
             cli({"export", in(d, "set.idx"), "--labels", in(d, "labels.idx"), "--names",
                  "fashion-mnist", "--png-dir", pictures.string()});
             return std::vector<std::string>{"import",       pictures.string(), "-o",
                                             in(d, "i.idx"), "--labels-out",    in(d, "il.idx"),
                                             "--names-out",  in(d, "names.txt")};
         }},
        {"dups",
         [&](const fs::path& d) {
             return std::vector<std::string>{"dups",         in(d, "set.idx"), "--csv",
                                             in(d, "p.csv"), "--montage",      in(d, "p.png"),
                                             "--sidefile",   "--values-out",   in(d, "v.csv"),
                                             "--drop-list",  in(d, "drop.txt")};
         }},
        {"knn",
         [&](const fs::path& d) {
             return std::vector<std::string>{
                 "knn",        in(d, "set.idx"),    "-k",           "1",
                 "--labels",   in(d, "labels.idx"), "--neighbours", in(d, "n.csv"),
                 "--suspects", in(d, "s.csv"),      "--values-out", in(d, "v.csv"),
                 "--montage",  in(d, "k.png")};
         }},
        {"odd",
         [&](const fs::path& d) {
             return std::vector<std::string>{
                 "odd",       in(d, "set.idx"), "--labels",    in(d, "labels.idx"),
                 "--csv",     in(d, "o.csv"),   "--drop-list", in(d, "o.txt"),
                 "--montage", in(d, "o.png")};
         }},
        {"relabel",
         [&](const fs::path& d) {
             writeText(d / "fix.csv", "index,label\n2,4\n");
             return std::vector<std::string>{"relabel", in(d, "labels.idx"),
                                             "-o",      in(d, "fixed.idx"),
                                             "--set",   in(d, "fix.csv")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = freshDir(std::string("summary_") + c.name);
        writeFile(dir / "set.idx", kSet);
        writeFile(dir / "labels.idx", kLabels);
        const std::vector<std::string> args = c.args(dir);
        const std::set<fs::path> before = entries(dir);
        const Ran run = cli(args);
        EXPECT_LE(run.exit, 1) << run.out;
        std::size_t written = 0;
        for (const fs::path& made : entries(dir)) {
            if (before.contains(made)) continue;
            ++written;
            EXPECT_NE(run.out.find(made.string()), std::string::npos) << made << "\n" << run.out;
        }
        EXPECT_GE(written, 1u) << run.out;
    }
}

// One of a kind is said as one: a picture, a pair, an image; and the command table names
// every kind of file export writes.
TEST(Summary, OneIsSaidInTheSingular) {
    const fs::path dir = freshDir("summary_singular");
    const std::string one = writeFile(dir / "one.idx", idxBytes(0x803, {1, 2, 2}, {1, 2, 3, 4}));
    const std::string twins =
        writeFile(dir / "twins.idx", idxBytes(0x803, {2, 2, 2}, {1, 2, 3, 4, 1, 2, 3, 4}));
    const std::string blankAndNot =
        writeFile(dir / "blank.idx", idxBytes(0x803, {2, 2, 2}, {0, 0, 0, 0, 1, 2, 3, 4}));
    const std::string pictures = (dir / "pictures").string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"export", one, "--png-dir", pictures}, "1 picture written to"},
        {{"import", pictures, "-o", (dir / "again.idx").string()}, "1 picture written to"},
        {{"export", one, "--npy", (dir / "one.npy").string()}, "1 image written to"},
        {{"subset", twins, "-o", (dir / "sub.idx").string(), "--range", "0:1"},
         "1 image written to"},
        {{"montage", one, "-o", (dir / "one.png").string()}, "1 image drawn into"},
        {{"dups", twins, "--drop-list", (dir / "drop.txt").string()},
         "1 pair found, 2 images involved\n"},
        {{"dups", twins, "--drop-list", (dir / "drop2.txt").string()}, "\n1 image to drop"},
        {{"odd", blankAndNot, "--drop-list", (dir / "odd.txt").string()}, "1 image of 2 flagged"},
        {{"odd", blankAndNot, "--drop-list", (dir / "odd2.txt").string()}, "\n1 image to drop"},
        {{"--help"}, "a folder of PNG pictures, or a NumPy .npy or .npz array"},
    };
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_LE(run.exit, 1) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

// labels was to write a side file beside the set, so a count that differs says that nothing
// was; open writes nothing beside the user's files, so it says only the counts.
TEST(Summary, NothingWasWrittenIsSaidOnlyWhereAFileWasDue) {
    const fs::path dir = freshDir("summary_nothing_written");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string four = writeFile(dir / "four.idx", idxBytes(0x801, {4}, {1, 2, 3, 4}));
    const std::string counts = "holds 4 labels, the image file 3 images";
    const Ran labelled = cli({"labels", set, four});
    EXPECT_EQ(labelled.exit, 1) << labelled.out;
    EXPECT_NE(labelled.out.find(counts + "; nothing was written"), std::string::npos)
        << labelled.out;
    const Ran opened =
        cliWith("XDG_CACHE_HOME=" + (dir / "cache").string(), {"open", set, "--labels", four});
    EXPECT_EQ(opened.exit, 1) << opened.out;
    EXPECT_NE(opened.out.find(counts), std::string::npos) << opened.out;
    EXPECT_EQ(opened.out.find("nothing was written"), std::string::npos) << opened.out;
    EXPECT_FALSE(fs::exists(dir / "set.txt"));
}

// Names too wide for most cells at a scale: the command says the smallest scale whose cells
// hold them, and at that scale they all fit; a name no cell holds is said to fit none.
TEST(Summary, MontageSaysFromWhichScaleTheNamesFit) {
    const fs::path dir = freshDir("summary_montage_names");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {4, 4, 28}, patternData(4, 4 * 28)));
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, {0, 0, 0, 1}));
    const std::string names = writeText(dir / "names.txt", "Ankle boot or sandal\nBag\n");
    const auto montage = [&](int scale, const std::string& namesFile) {
        return cli({"montage", set, "--labels", labels, "--names", namesFile, "--scale",
                    std::to_string(scale), "-o", (dir / "m.png").string(), "--force"});
    };
    const Ran small = montage(1, names);
    ASSERT_EQ(small.exit, 0) << small.out;
    const std::string from = "did not fit their cells at scale 1: they fit from --scale ";
    const std::size_t at = small.out.find(from);
    ASSERT_NE(at, std::string::npos) << small.out;
    const int scale = small.out[at + from.size()] - '0';
    ASSERT_GE(scale, 2);
    ASSERT_LE(scale, 6);
    const Ran fits = montage(scale, names);
    EXPECT_EQ(fits.exit, 0) << fits.out;
    EXPECT_EQ(fits.out.find("did not fit"), std::string::npos) << fits.out;
    if (scale > 2) {
        const Ran below = montage(scale - 1, names);
        EXPECT_NE(below.out.find("did not fit"), std::string::npos) << below.out;
    }
    const std::string wide = writeText(dir / "wide.txt", std::string(300, 'W') + "\n");
    const Ran none = montage(1, wide);
    EXPECT_EQ(none.exit, 0) << none.out;
    EXPECT_NE(none.out.find("3 of 3 names did not fit their cells at scale 1: the widest fit no "
                            "scale up to 6"),
              std::string::npos)
        << none.out;
}

// A montage asked for more rows than a sheet of 8192 pixels holds says how many it drew and
// how many it left out, and why.
TEST(Summary, AMontageSaysWhatItLeftOut) {
    const auto dir = freshDir("summary_left_out");
    // 120 images of 16 x 16, each a copy of one of two: 3,540 identical pairs; the first two
    // labelled 1 and the rest 0, every image's nearest (its smallest-numbered copy) carries the
    // other label, so every image is a suspect.
    Bytes images, labels;
    for (int i = 0; i < 120; ++i) {
        images.insert(images.end(), 256, static_cast<std::uint8_t>(i % 2 ? 200 : 20));
        labels.push_back(i < 2 ? 1 : 0);
    }
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {120, 16, 16}, images));
    const std::string labelFile = writeFile(dir / "labels.idx", idxBytes(0x801, {120}, labels));
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"dups", set, "--montage", (dir / "pairs.png").string(), "--count", "1000", "--scale",
          "6"},
         " left out: a sheet is at most 8192 pixels high"},
        {{"knn", set, "--labels", labelFile, "-k", "1", "--montage",
          (dir / "suspects.png").string(), "--count", "1000", "--scale", "6"},
         " left out: a sheet is at most 8192 pixels high"},
    };
    for (const auto& c : cases) {
        const Ran run = cli(c.arguments);
        EXPECT_EQ(run.exit, 1) << run.out;
        const std::size_t at = run.out.find(c.said);
        ASSERT_NE(at, std::string::npos) << run.out;
        // "N drawn, M left out": the two add up to what was asked.
        const std::size_t drawn = run.out.rfind(" drawn, ", at);
        ASSERT_NE(drawn, std::string::npos) << run.out;
        const std::size_t start = run.out.find_last_of("( \n", run.out.rfind(' ', drawn - 1) - 1);
        const std::uint64_t shown = std::stoull(run.out.substr(start + 1));
        const std::uint64_t left = std::stoull(run.out.substr(drawn + 8));
        EXPECT_GT(shown, 0u) << run.out;
        EXPECT_EQ(shown + left, c.arguments[0] == "dups" ? 1000u : 120u) << run.out;
    }
}
