// tesselo-cli knn, run as a process: a planted pair of sets whose neighbours are known, with
// every output read back (the values through labels --values into the viewer's records),
// across many blocks of the second set; the exit codes of the table.
#include "search/Neighbours.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"
#include "support/Compress.h"
#include "support/RunCli.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Runs knn with the second set read a few images at a time.
Ran knnInBlocks(const std::vector<std::string>& arguments, int blockBytes) {
    std::vector<std::string> knn{"knn"};
    knn.insert(knn.end(), arguments.begin(), arguments.end());
    return cliWith("TESSELO_SEARCH_BLOCK_BYTES=" + std::to_string(blockBytes), knn);
}

// Ten 2 x 3 images of two classes far apart (0: dark, 1: light), every one distinct.
struct Planted {
    Bytes train, test;
    std::vector<std::uint8_t> trainLabels, testLabels;
};

Planted planted() {
    Planted p;
    std::mt19937 random(5);
    for (std::uint32_t j = 0; j < 10; ++j) {
        const std::uint8_t base = j < 5 ? 20 : 200;
        for (int b = 0; b < 6; ++b)
            p.train.push_back(static_cast<std::uint8_t>(base + random() % 30));
        p.trainLabels.push_back(j < 5 ? 0 : 1);
    }
    // Test 0 is near the dark ones, test 1 the light ones, test 2 a copy of train 7 (light)
    // labelled dark: the vote must contradict it.
    for (const std::uint8_t base : {25, 205}) p.test.insert(p.test.end(), 6, base);
    p.test.insert(p.test.end(), p.train.begin() + 7 * 6, p.train.begin() + 8 * 6);
    p.testLabels = {0, 1, 0};
    return p;
}

HeldImages held(const Bytes& bytes, std::uint32_t count) {
    HeldImages set;
    set.bytes = bytes;
    set.count = count;
    set.imageBytes = 6;
    set.shape = {2, 3, 1};
    return set;
}

}  // namespace

TEST(Knn, FindsPlantedNeighboursAndTheMislabelledCopyInEveryOutput) {
    const auto dir = freshDir("knn_planted");
    const Planted p = planted();
    const std::string test = writeFile(dir / "test.idx", idxBytes(0x803, {3, 3, 2}, p.test));
    const std::string train =
        writeFile(dir / "train.idx.gz", gzipBytes(idxBytes(0x803, {10, 3, 2}, p.train)));
    const std::string testLabels =
        writeFile(dir / "test-labels.idx", idxBytes(0x801, {3}, p.testLabels));
    const std::string trainLabels =
        writeFile(dir / "train-labels.idx", idxBytes(0x801, {10}, p.trainLabels));
    const Ran run = knnInBlocks(
        {test, "--against", train, "-k", "3", "--labels", testLabels, "--other-labels", trainLabels,
         "--neighbours", (dir / "n.csv").string(), "--suspects", (dir / "s.csv").string(),
         "--values-out", (dir / "v.csv").string(), "--montage", (dir / "s.png").string()},
        2 * 6);                         // two images a block
    EXPECT_EQ(run.exit, 1) << run.out;  // a suspect
    EXPECT_NE(run.out.find("accuracy 0.6667 (2 of 3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 suspect (labels"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("wrote \"" + (dir / "s.png").string() + "\""), std::string::npos);

    // The neighbours file holds exactly what measuring every pair gives.
    const HeldImages trainHeld = held(p.train, 10);
    const NeighbourTable measured = nearestByMeasuringAll(held(p.test, 3), &trainHeld, 3);
    std::istringstream rows(readText(dir / "n.csv"));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "index,neighbour_1,neighbour_2,neighbour_3,rms_1,rms_2,rms_3");
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::getline(rows, line));
        std::string want = std::to_string(i);
        for (const Neighbour& n : measured.of(i)) want += "," + std::to_string(n.index);
        EXPECT_EQ(line.substr(0, want.size() + 1), want + ",") << line;
    }
    EXPECT_EQ(measured.of(2)[0], (Neighbour{0, 7}));  // the copy
    EXPECT_EQ(readText(dir / "s.csv"),
              "index,label,predicted,agree,nearest,rms\n2,0,1,0,7,0.000\n");

    // The values become value lines of the side file, which the viewer lists.
    const Ran labels = cli({"labels", test, testLabels, "--values", (dir / "v.csv").string()});
    ASSERT_EQ(labels.exit, 0) << labels.out;
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines((dir / "test.txt").string(), lines).ok());
    const auto record =
        ReadStatisticRecord(lines, static_cast<std::int32_t>(statisticValueLines(lines).size()), 2);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->label, 0);
    ASSERT_EQ(record->values.size(), 2u);
    EXPECT_EQ(record->values[0].integer, 1);  // predicted
    EXPECT_EQ(record->values[1].integer, 0);  // agree

    // One row: the suspect and its three neighbours at 2x, then the text box.
    const QImage sheet(QString::fromStdString((dir / "s.png").string()));
    ASSERT_FALSE(sheet.isNull());
    const int cell = 2 * 2 + 12;  // 2x of 2 columns, and the label's margin
    EXPECT_EQ(sheet.width(), 4 * (cell + 1) + 200);
    EXPECT_EQ(sheet.pixel(0, 0) & 0xFFFFFF, 0x010101u * p.train[7 * 6]);         // the suspect
    EXPECT_EQ(sheet.pixel(cell + 1, 0) & 0xFFFFFF, 0x010101u * p.train[7 * 6]);  // train 7
    EXPECT_EQ(sheet.pixel(cell, 0) & 0xFFFFFF, 0xC0C0C0u);  // the grid's line between
}

TEST(Knn, LeavingEachImageOutAcrossBlocksMatchesMeasuringEveryPair) {
    const auto dir = freshDir("knn_within");
    std::mt19937 random(11);
    Bytes bytes(57 * 6);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 5);  // many ties
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {57, 3, 2}, bytes));
    const Ran run = knnInBlocks({set, "-k", "6", "--neighbours", (dir / "n.csv").string()}, 7 * 6);
    ASSERT_EQ(run.exit, 0) << run.out;  // no labels: nothing to contradict
    const NeighbourTable measured = nearestByMeasuringAll(held(bytes, 57), nullptr, 6);
    std::istringstream rows(readText(dir / "n.csv"));
    std::string line;
    std::getline(rows, line);
    for (std::uint32_t i = 0; i < 57; ++i) {
        ASSERT_TRUE(std::getline(rows, line));
        std::string want = std::to_string(i);
        for (const Neighbour& n : measured.of(i)) {
            ASSERT_NE(n.index, i);
            want += "," + std::to_string(n.index);
        }
        EXPECT_EQ(line.substr(0, want.size() + 1), want + ",") << "image " << i;
    }
}

TEST(Knn, EachOutcomeEndsInItsExitCode) {
    const auto dir = freshDir("knn_exit");
    const std::string set =
        writeFile(dir / "set.idx", idxBytes(0x803, {4, 2, 3}, patternData(4, 6)));
    const std::string wide =
        writeFile(dir / "wide.idx", idxBytes(0x803, {4, 3, 2}, patternData(4, 6)));
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, {0, 1, 0, 1}));
    const std::string three = writeFile(dir / "three.idx", idxBytes(0x801, {3}, {0, 1, 0}));
    Bytes cut = gzipBytes(idxBytes(0x803, {4, 2, 3}, patternData(4, 6)));
    cut.resize(cut.size() - 12);
    const std::string damaged = writeFile(dir / "cut.idx.gz", cut);
    Bytes badCheck = gzipBytes(idxBytes(0x803, {4, 2, 3}, patternData(4, 6)));
    for (std::size_t b = badCheck.size() - 8; b < badCheck.size() - 4; ++b) badCheck[b] ^= 0xFF;
    const std::string unchecked = writeFile(dir / "check.idx.gz", badCheck);
    Bytes more = idxBytes(0x803, {4, 2, 3}, patternData(4, 6));
    more.insert(more.end(), 6, 1);
    const std::string longer = writeFile(dir / "longer.idx.gz", gzipBytes(more));
    const std::string tall =
        writeFile(dir / "tall.idx", idxBytes(0x803, {4, 1, 700}, patternData(4, 700)));
    Bytes cutShort = idxBytes(0x803, {4, 2, 3}, patternData(4, 6));
    cutShort.resize(cutShort.size() - 6);
    const std::string shortSet = writeFile(dir / "short.idx", cutShort);
    const std::string class300 =
        writeFile(dir / "qmnist.idx", extendedLabelBytes({{0}, {1}, {300}, {1}}, true));
    std::string lines;
    for (int k = 0; k < 300; ++k) lines += "class " + std::to_string(k) + "\n";
    const std::string oversized = writeText(dir / "names.txt", lines);
    const std::string missing = (dir / "none" / "n.csv").string();
    const std::string linked = writeText(dir / "hx.csv", "mine\n");
    fs::create_hard_link(linked, dir / "hy.csv");
    const std::string n2 = (dir / "n2.csv").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{"knn", set, "-k", "3"}, 0, "4 images, each with its 3 nearest"},
        // 1 says only that a label disagrees with the vote: a refusal is 2 or 3.
        {{"knn", set, "-k", "4"}, 2, "-k 4 needs 5 at least"},
        {{"knn", set, "--against", set, "-k", "5"}, 2, "-k 5 needs 5 at least"},
        {{"knn", set, "--against", wide}, 2, "hold images of different sizes"},
        {{"knn", set, "-k", "1", "--labels", three}, 2, "holds 3 labels, the image file 4 images"},
        {{"knn", shortSet, "-k", "1"}, 3, "the data is shorter than announced"},
        {{"knn", set, "-k", "1", "--labels", class300}, 3, "class 300"},
        {{"knn", set, "-k", "1", "--labels", labels, "--names", oversized},
         3,
         "more than 256 lines"},
        {{"knn", set, "-k", "0"}, 2, "-k takes 1 to 100"},
        {{"knn", set, "-k", "101"}, 2, "-k takes 1 to 100"},
        {{"knn", set, "-k", "2x"}, 2, "-k takes 1 to 100"},
        {{"knn", set, "--scale", "7"}, 2, "--scale takes 1 to 6"},
        {{"knn", set, "--other-labels", labels}, 2, "--other-labels needs --against"},
        {{"knn", set, "--against", set, "--labels", labels}, 2, "needs --other-labels"},
        {{"knn", set, "--suspects", (dir / "s.csv").string()}, 2, "--suspects needs --labels"},
        {{"knn", set, "--names", "digits"}, 2, "--names needs --labels"},
        {{"knn", set, "-k", "1", "--neighbours", set}, 2, "is the input itself"},
        {{"knn", (dir / "absent.idx").string()}, 3, "No such file"},
        {{"knn", set, "--against", damaged, "-k", "1"}, 3, "cannot read"},
        {{"knn", set, "-k", "1", "--neighbours", missing}, 4, "cannot write"},
        // A damaged or longer compressed set is found at its end, before any output.
        {{"knn", unchecked, "-k", "1", "--neighbours", n2}, 3, "cannot read"},
        {{"knn", set, "--against", unchecked, "-k", "1", "--neighbours", n2}, 3, "cannot read"},
        {{"knn", set, "--against", longer, "-k", "1", "--neighbours", n2}, 3, "goes on past"},
        // Found before the search: nothing is written.
        {{"knn", tall, "-k", "3", "--labels", labels, "--montage", (dir / "w.png").string(),
          "--scale", "6", "--neighbours", n2},
         2,
         "past 8192: lower -k or --scale"},
        {{"knn", set, "-k", "1", "--labels", labels, "--neighbours", n2, "--montage",
          (dir / "none" / "m.png").string()},
         4,
         "No such file"},
        {{"knn", set, "-k", "1", "--labels", labels, "--neighbours", linked, "--suspects",
          (dir / "hy.csv").string(), "--force"},
         2,
         "is named as two outputs"},
        {{"knn", set, "--against", set, "-k", "1", "--other-labels", labels},
         2,
         "--other-labels needs --labels"},
    };
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(n2)) << run.out;
    }
    // Past a file-size limit (1 KB; the CSV takes about 6) the write fails in words, and
    // no temporary stays.
    const std::string many =
        writeFile(dir / "many.idx", idxBytes(0x803, {200, 1, 1}, patternData(200, 1)));
    const Ran limited = runShell("ulimit -f 1 && " + quoted(TESSELO_CLI) + " knn " + quoted(many) +
                                 " -k 3 --neighbours " + quoted(n2));
    EXPECT_EQ(limited.exit, 4) << limited.out;
    EXPECT_NE(limited.out.find("File too large"), std::string::npos) << limited.out;
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tesselo-"), std::string::npos)
            << entry.path();
    EXPECT_FALSE(fs::exists(n2));
    // An existing output is replaced only with --force.
    const std::string n = writeText(dir / "n.csv", "mine\n");
    EXPECT_EQ(cli({"knn", set, "-k", "1", "--neighbours", n}).exit, 4);
    EXPECT_EQ(readText(n), "mine\n");
    EXPECT_EQ(cli({"knn", set, "-k", "1", "--neighbours", n, "--force"}).exit, 0);
    EXPECT_EQ(readText(n).substr(0, 17), "index,neighbour_1");
}

TEST(Knn, ImageNumbersFitUnderTinyCells) {
    // 1-byte images at 1x make cells 13 pixels wide, narrower than "199".
    const auto dir = freshDir("knn_tiny");
    const std::string set =
        writeFile(dir / "tiny.idx", idxBytes(0x803, {200, 1, 1}, patternData(200, 1)));
    std::vector<std::uint8_t> labels(200, 0);
    labels[5] = 1;  // its neighbours all say 0
    const std::string labelFile =
        writeFile(dir / "tiny-labels.idx", idxBytes(0x801, {200}, labels));
    const std::string png = (dir / "s.png").string();
    const Ran run =
        cli({"knn", set, "-k", "3", "--labels", labelFile, "--montage", png, "--scale", "1"});
    ASSERT_EQ(run.exit, 1) << run.out;
    const QImage sheet(QString::fromStdString(png));
    ASSERT_FALSE(sheet.isNull());
    const int cell = 1 + 12;
    EXPECT_GT(sheet.width(), 4 * (cell + 1) + 200);  // columns widened for the numbers
    EXPECT_EQ((sheet.width() - 200) % 4, 0);         // four columns of one width
}

TEST(Knn, EveryKernelTheSettingForcesWritesTheSameBytes) {
    // Images of 10 x 10 bytes of a narrow spread, so that distances tie often; the setting
    // forces each kernel the processor runs, and names no kernel, in turn.
    const auto dir = freshDir("knn_kernels");
    std::mt19937 random(23);
    Bytes train(90 * 100), test(41 * 100), trainLabels(90), testLabels(41);
    for (Bytes* bytes : {&train, &test})
        for (std::uint8_t& b : *bytes) b = static_cast<std::uint8_t>(100 + random() % 4);
    for (std::uint8_t& l : trainLabels) l = static_cast<std::uint8_t>(random() % 3);
    for (std::uint8_t& l : testLabels) l = static_cast<std::uint8_t>(random() % 3);
    const std::string a = writeFile(dir / "test.idx", idxBytes(0x803, {41, 10, 10}, test));
    const std::string b = writeFile(dir / "train.idx", idxBytes(0x803, {90, 10, 10}, train));
    const std::string la = writeFile(dir / "test-l.idx", idxBytes(0x801, {41}, testLabels));
    const std::string lb = writeFile(dir / "train-l.idx", idxBytes(0x801, {90}, trainLabels));
    const auto run = [&](const std::string& kernel, const std::vector<std::string>& sets) {
        std::vector<std::string> args{"knn"};
        args.insert(args.end(), sets.begin(), sets.end());
        for (const std::string& o :
             {std::string("-k"), std::string("7"), std::string("--neighbours"),
              (dir / (kernel + "-n.csv")).string(), std::string("--force")})
            args.push_back(o);
        return cliWith("TESSELO_KERNEL=" + kernel, args);
    };
    const std::vector<std::string> between{a, "--against", b, "--labels", la, "--other-labels", lb},
        within{b};
    for (const auto* sets : {&between, &within}) {
        const Ran baseline = run("baseline", *sets);
        ASSERT_LE(baseline.exit, 1) << baseline.out;
        const Bytes rows = readFile(dir / "baseline-n.csv");
        for (const Kernel kernel : kernelsHere()) {
            const std::string name(kernelName(kernel));
            const Ran forced = run(name, *sets);
            EXPECT_EQ(forced.exit, baseline.exit) << name << ": " << forced.out;
            // Said alike up to the path written, which names the kernel.
            EXPECT_EQ(forced.out.substr(0, forced.out.find("wrote ")),
                      baseline.out.substr(0, baseline.out.find("wrote ")))
                << name;
            EXPECT_EQ(readFile(dir / (name + "-n.csv")), rows) << name;
        }
        const Ran refused = run("sse9", *sets);
        EXPECT_EQ(refused.exit, 2) << refused.out;
        EXPECT_NE(refused.out.find("TESSELO_KERNEL=sse9: no such kernel"), std::string::npos)
            << refused.out;
        EXPECT_FALSE(fs::exists(dir / "sse9-n.csv"));
    }
}
