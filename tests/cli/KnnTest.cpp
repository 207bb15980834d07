// tesselo-cli knn, run as a process: a planted pair of sets whose neighbours are known, with
// every output read back (the values through labels --values into the viewer's records),
// across many blocks of the second set; the exit codes of the table.
#include "neighbours/Neighbours.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"
#include "support/Compress.h"
#include "support/PeakMemory.h"
#include "support/RunCli.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Runs knn with the second set read a few images at a time.
Ran knnInBlocks(const std::vector<std::string>& arguments, int blockBytes) {
    // The command name is put in front, so callers pass what follows knn. blockBytes counts bytes
    // and not images: callers multiply by the 6 bytes of an image, as in 2 * 6 for two.
    std::vector<std::string> knn{"knn"};
    knn.insert(knn.end(), arguments.begin(), arguments.end());
    return cliWith("TESSELO_SEARCH_BLOCK_BYTES=" + std::to_string(blockBytes), knn);
}

// Ten 2 x 3 images of two classes far apart (0: dark, 1: light), every one distinct.
struct Planted {
    // The images lie one after another without a header, 6 bytes each, and the label at position n
    // belongs to image n. idxBytes adds the header when a test writes them to a file.
    Bytes train, test;
    std::vector<std::uint8_t> trainLabels, testLabels;
};

Planted planted() {
    Planted p;
    std::mt19937 random(5);
    for (std::uint32_t j = 0; j < 10; ++j) {
        // Dark bytes lie in 20 to 49 and light ones in 200 to 229, so images of different classes
        // are at least 151 apart in every byte. With five images a class, the three nearest of a
        // dark image are dark and those of a light one light.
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

// Wraps plain bytes for nearestByMeasuringAll, the reference that the program's neighbours are
// compared with. The image size is fixed at 6 bytes, so bytes has to hold count * 6 of them.
HeldImages held(const Bytes& bytes, std::uint32_t count) {
    HeldImages set;
    set.bytes = bytes;
    set.count = count;
    set.imageBytes = 6;
    set.shape = {2, 3, 1};
    return set;
}

}  // namespace

// Test 2 carries the finding through the outputs: its three nearest are light (1) and its label
// says dark (0), which makes it the one suspect and leaves 2 of 3 votes right. Neighbours,
// suspects, values and montage are then read back in turn.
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
    // Twelve bytes a block cut the ten training images into five blocks, so three neighbours
    // cannot come from a single block and have to be merged across them.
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
    // A pointer to the second set asks for neighbours between two sets; the leave-one-out test
    // passes nullptr instead. The last argument has to equal the run's -k, or the rows differ in
    // length.
    const NeighbourTable measured = nearestByMeasuringAll(held(p.test, 3), &trainHeld, 3);
    std::istringstream rows(readText(dir / "n.csv"));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "index,neighbour_1,neighbour_2,neighbour_3,rms_1,rms_2,rms_3");
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::getline(rows, line));
        std::string want = std::to_string(i);
        for (const Neighbour& n : measured.of(i)) want += "," + std::to_string(n.index);
        // The row is compared up to the last neighbour's number and the distances after it are
        // left out. The comma added to want keeps a number from matching the beginning of a longer
        // one.
        EXPECT_EQ(line.substr(0, want.size() + 1), want + ",") << line;
    }
    EXPECT_EQ(measured.of(2)[0], (Neighbour{0, 7}));  // the copy
    // The row says that image 2 is labelled 0 and predicted 1, that no neighbour agrees with its
    // label, and that train 7 is nearest, at distance 0.
    EXPECT_EQ(readText(dir / "s.csv"),
              "index,label,predicted,agree,nearest,rms\n2,0,1,0,7,0.000\n");
    // With class names, the classes' names follow, where a reader of the columns before does
    // not meet them.
    const std::string named = (dir / "named.csv").string();
    ASSERT_EQ(cli({"knn", test, "--against", train, "-k", "3", "--labels", testLabels,
                   "--other-labels", trainLabels, "--names", "fashion-mnist", "--suspects", named})
                  .exit,
              1);
    // The first name is that of the label, class 0, and the second that of the vote, class 1.
    EXPECT_EQ(readText(named),
              "index,label,predicted,agree,nearest,rms,name,predicted_name\n"
              "2,0,1,0,7,0.000,T-shirt/top,Trouser\n");

    // The values become value lines of the side file, which the viewer lists.
    const Ran labels = cli({"labels", test, testLabels, "--values", (dir / "v.csv").string()});
    // The file that --values-out wrote goes straight into labels --values, so this also checks
    // that the two commands agree on its form. The result is test.txt, beside test.idx.
    ASSERT_EQ(labels.exit, 0) << labels.out;
    const Result<std::vector<std::string>> side = ReadTextLines((dir / "test.txt").string());
    ASSERT_TRUE(side.ok());
    const std::vector<std::string>& lines = *side;
    // The reader has to be told how many value lines the file has, so they are counted first. The
    // last argument, 2, is the suspect's image number.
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
    // A cell is 2 * 2 + 12 = 16 pixels wide. Four cells with a line pixel each take 68 and the
    // text box 200, so the sheet is 268 wide; the line after the suspect lies at x = 16 and the
    // first neighbour starts at x = 17.
    const int cell = 2 * 2 + 12;  // 2x of 2 columns, and the label's margin
    EXPECT_EQ(sheet.width(), 4 * (cell + 1) + 200);
    // Multiplying by 0x010101 repeats one grey byte in red, green and blue: 200 becomes 0xC8C8C8.
    // The mask takes off the alpha that pixel() returns with the colour.
    EXPECT_EQ(sheet.pixel(0, 0) & 0xFFFFFF, 0x010101u * p.train[7 * 6]);         // the suspect
    EXPECT_EQ(sheet.pixel(cell + 1, 0) & 0xFFFFFF, 0x010101u * p.train[7 * 6]);  // train 7
    EXPECT_EQ(sheet.pixel(cell, 0) & 0xFFFFFF, 0xC0C0C0u);  // the grid's line between
}

TEST(Knn, LeavingEachImageOutAcrossBlocksMatchesMeasuringEveryPair) {
    const auto dir = freshDir("knn_within");
    std::mt19937 random(11);
    // With 6 bytes of 0 to 4, a squared distance is a whole number from 0 to 6 * 16 = 96. Equal
    // distances are therefore common, and the order of tied neighbours is tested along with the
    // distances.
    Bytes bytes(57 * 6);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 5);  // many ties
    const std::string set = writeFile(dir / "set.idx", idxBytes(0x803, {57, 3, 2}, bytes));
    // Seven images a block do not divide 57: eight full blocks are followed by one of a single
    // image, so a short last block is covered too.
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
            // This checks the reference itself: if it listed an image as its own neighbour, a
            // program with the same mistake would match it.
            ASSERT_NE(n.index, i);
            want += "," + std::to_string(n.index);
        }
        // The closing comma matters here, where numbers have one or two digits: without it a last
        // neighbour 5 would also match 56.
        EXPECT_EQ(line.substr(0, want.size() + 1), want + ",") << "image " << i;
    }
}

TEST(Knn, TheSecondSetIsReadInBlocksWhateverItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    // 20 images against 600,000 (470 MB, sparse: every image black), so that ten blocks come
    // and the bounds, with every pair at distance 0, leave every pair to measure.
    const auto dir = freshDir("knn_large_other");
    const std::string images = twentyWithOneBlack(dir / "twenty.idx");
    // 600,000 images of 784 bytes are 470 MB, more than five times the limit checked below, so a
    // run that held the whole set would fail.
    const std::string other =
        sparseSet(dir / "large.idx", 0x803, {600000, 28, 28}, 600000ull * 784);
    const std::string neighbours = (dir / "n.csv").string();
    int exit = -1;
    const double megabytes = peakMegabytes(
        {"knn", images, "--against", other, "-k", "3", "--neighbours", neighbours}, exit);
    EXPECT_EQ(exit, 0);
    EXPECT_LT(megabytes, 85);  // a block of at most 64 MB in all, and its parts packed
    std::istringstream rows(readText(neighbours));
    std::string line;
    // Nine lines are read, the header and the rows of images 0 to 7, which leaves line at the row
    // of image 7.
    for (int row = 0; row <= 8; ++row) std::getline(rows, line);
    EXPECT_EQ(line.substr(0, 8), "7,0,1,2,");  // the black image: ties to the smaller numbers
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
    // A gzip stream ends in 8 bytes, a checksum and a length. Cutting 12 removes both and the last
    // 4 bytes of compressed data.
    cut.resize(cut.size() - 12);
    const std::string damaged = writeFile(dir / "cut.idx.gz", cut);
    Bytes badCheck = gzipBytes(idxBytes(0x803, {4, 2, 3}, patternData(4, 6)));
    // These four bytes are the CRC-32, which stands before the length at the end of a gzip stream.
    // The images still unpack in full and the mismatch shows at the very end, so the cases using
    // it test that no output is written before the stream has been checked.
    for (std::size_t b = badCheck.size() - 8; b < badCheck.size() - 4; ++b) badCheck[b] ^= 0xFF;
    const std::string unchecked = writeFile(dir / "check.idx.gz", badCheck);
    Bytes more = idxBytes(0x803, {4, 2, 3}, patternData(4, 6));
    // Six bytes are one image more than the 4 the header announces. They are added before
    // compressing, so they come to light only when the stream is unpacked past the announced data.
    more.insert(more.end(), 6, 1);
    const std::string longer = writeFile(dir / "longer.idx.gz", gzipBytes(more));
    // 700 columns at --scale 6 are 4200 pixels. The suspect and its three neighbours side by side
    // need more than 16,800, past the 8192 allowed.
    const std::string tall =
        writeFile(dir / "tall.idx", idxBytes(0x803, {4, 1, 700}, patternData(4, 700)));
    Bytes cutShort = idxBytes(0x803, {4, 2, 3}, patternData(4, 6));
    // Six bytes less is one image less, while the header still announces 4.
    cutShort.resize(cutShort.size() - 6);
    const std::string shortSet = writeFile(dir / "short.idx", cutShort);
    const std::string class300 =
        writeFile(dir / "qmnist.idx", extendedLabelBytes({{0}, {1}, {300}, {1}}, true));
    std::string lines;
    for (int k = 0; k < 300; ++k) lines += "class " + std::to_string(k) + "\n";
    const std::string oversized = writeText(dir / "names.txt", lines);
    // The folder none is not created, so an output named inside it cannot be written.
    const std::string missing = (dir / "none" / "n.csv").string();
    const std::string linked = writeText(dir / "hx.csv", "mine\n");
    // A hard link gives one file two names, so comparing paths would not show that hx.csv and
    // hy.csv are the same. Both exist already, and that case passes --force so that the refusal is
    // about naming one file twice and not about replacing a file.
    fs::create_hard_link(linked, dir / "hy.csv");
    // Many cases name this path although they must fail before writing. The loop looks for it
    // after every case, so a file left by one case also fails those after it; look at the first
    // failure.
    const std::string n2 = (dir / "n2.csv").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    // What -k may be depends on how many neighbours an image can have. Within a set of 4 an image
    // has 3 others, so -k 3 passes and -k 4 would need 5 images. Against a second set no image is
    // left out, yet 4 images are still too few for -k 5.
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
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. To exit with 4
    // and give the reason, the program has to outlive the signal and report the error of the
    // failed write.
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
    // Image 5 is alone in class 1, so its vote contradicts its label. With all labels equal there
    // would be no suspect to draw, and the run would not end in 1.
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
    // Columns as narrow as the cells would give 4 * 14 + 200 = 256 pixels, so a wider sheet shows
    // that they grew. The next check takes off the text box and divides the rest by four.
    EXPECT_GT(sheet.width(), 4 * (cell + 1) + 200);  // columns widened for the numbers
    EXPECT_EQ((sheet.width() - 200) % 4, 0);         // four columns of one width
}

namespace {

// Random 4 x 4 images with random labels of 3 classes: many suspects, many near ties.
struct RandomSets {
    std::string test, train, testLabels, trainLabels, fixedLabels;
};

RandomSets randomSets(const fs::path& dir) {
    std::mt19937 random(11);
    // The generator is captured by reference, so each call goes on where the last one stopped.
    // Reordering the calls below, or adding one between them, changes the sets and labels that
    // come after. With mod 256 a byte takes its full range, with mod 3 it is a class from 0 to 2.
    const auto bytes = [&](std::size_t n, int mod) {
        Bytes out(n);
        for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(random() % mod);
        return out;
    };
    RandomSets s;
    s.test = writeFile(dir / "test.idx", idxBytes(0x803, {60, 4, 4}, bytes(60 * 16, 256)));
    s.train = writeFile(dir / "train.idx", idxBytes(0x803, {200, 4, 4}, bytes(200 * 16, 256)));
    Bytes labels = bytes(60, 3);
    s.testLabels = writeFile(dir / "test-labels.idx", idxBytes(0x801, {60}, labels));
    s.trainLabels = writeFile(dir / "train-labels.idx", idxBytes(0x801, {200}, bytes(200, 3)));
    // Labels 0, 7, and so on to 56, nine in all, move to the next class; adding 1 modulo 3 cannot
    // give the same class back. The earlier labels are already in test-labels.idx, so the two
    // files differ in just those places.
    for (std::size_t i = 0; i < 60; i += 7)
        labels[i] = static_cast<std::uint8_t>((labels[i] + 1) % 3);
    s.fixedLabels = writeFile(dir / "fixed-labels.idx", idxBytes(0x801, {60}, labels));
    return s;
}

}  // namespace

// A curator who fixed some labels votes again on the neighbours found before: the same vote,
// accuracy and values as a new search, in no time.
TEST(Knn, AnEarlierRunsNeighboursAreVotedOnAgain) {
    const auto dir = freshDir("knn_from_neighbours");
    const RandomSets s = randomSets(dir);
    const std::string n = (dir / "n.csv").string();
    // Seven neighbours are stored, nearest first, so the first three of a row are also what a
    // search with -k 3 finds. That lets one file serve both passes of the loop.
    ASSERT_LE(cli({"knn", s.test, "--against", s.train, "-k", "7", "--neighbours", n}).exit, 1);
    for (const char* k : {"7", "3"}) {
        SCOPED_TRACE(k);
        // Apart from the path of the values, the two calls differ only in --from-neighbours, so a
        // difference in the results comes from where the neighbours were taken. --force lets the
        // pass for 3 replace the files of the pass for 7.
        const auto run = [&](bool search, const std::string& values) {
            std::vector<std::string> args{"knn",
                                          s.test,
                                          "--against",
                                          s.train,
                                          "--labels",
                                          s.fixedLabels,
                                          "--other-labels",
                                          s.trainLabels,
                                          "--values-out",
                                          values,
                                          "-k",
                                          k,
                                          "--force"};
            if (!search) args.insert(args.end(), {"--from-neighbours", n});
            return cli(args);
        };
        const Ran searched = run(true, (dir / "searched.csv").string());
        const Ran voted = run(false, (dir / "voted.csv").string());
        EXPECT_EQ(voted.exit, searched.exit) << voted.out;
        // Cuts out the text from the word accuracy to the line before confusion, since a vote on
        // stored neighbours also names their file and the whole outputs differ. If the word is
        // missing, substr is given npos and throws, which fails the test.
        const auto accuracy = [](const std::string& out) {
            return out.substr(out.find("accuracy"), out.find("\nconfusion") - out.find("accuracy"));
        };
        EXPECT_EQ(accuracy(voted.out), accuracy(searched.out));
        EXPECT_NE(voted.out.find("as \"" + n + "\" lists them"), std::string::npos) << voted.out;
        EXPECT_EQ(readText(dir / "voted.csv"), readText(dir / "searched.csv"));
    }
    // Rows it cannot take are refused by their line, and nothing is written.
    const std::string v = (dir / "v.csv").string();
    struct Case {
        const char* name;
        std::string text;  // the file's first lines, or all of it
        std::vector<std::string> more;
        int exit;
        const char* says;
    };
    // Two neighbours and two distances, so a row has five cells: 0,0,200,1.0,2.0 is image 0, its
    // neighbours 0 and 200, and their distances 1 and 2. OTHER holds 200 images, numbered 0 to
    // 199, which makes 200 the first number out of range.
    const std::string header = "index,neighbour_1,neighbour_2,rms_1,rms_2\n";
    // The file's first row with every distance 1 more: of other sets, as far as it shows.
    std::string moved = readText(n);
    {
        // start is the character after the header's newline and end the newline that closes the
        // row of image 0, so the replacement below leaves the header and the other 59 rows as they
        // were.
        const std::size_t start = moved.find('\n') + 1, end = moved.find('\n', start);
        std::vector<std::string> cells;
        std::istringstream row(moved.substr(start, end - start));
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        std::string again = cells[0];
        for (std::size_t c = 1; c < cells.size(); ++c) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", std::stod(cells[c]) + 1);
            // Cell 0 is the image, cells 1 to 7 its neighbours and 8 to 14 their distances. The
            // numbers are copied and the distances written 1 higher with three decimals. They
            // still ascend, so the row keeps the right form and its fault shows only when a pair
            // is measured.
            again += "," + (c <= 7 ? cells[c] : std::string(text));
        }
        moved.replace(start, end - start, again);
    }
    std::string wide = "index";
    for (int k = 1; k <= 101; ++k) wide += ",neighbour_" + std::to_string(k);
    for (int k = 1; k <= 101; ++k) wide += ",rms_" + std::to_string(k);
    // In these cases 3 means that the file cannot be taken as rows of knn, and 2 that its form is
    // accepted but does not suit the sets or -k. A distance of 300 falls under 3: two bytes differ
    // by 255 at most, so no RMS of them can be larger.
    const Case cases[] = {
        {"more neighbours than the file holds",
         readText(n),
         {"-k", "8"},
         2,
         "holds 7 neighbours an image: -k 8 needs 8 at least"},
        {"another command's CSV",
         "index,label,predicted\n",
         {},
         3,
         "is not a CSV of knn --neighbours"},
        {"a row out of its place",
         header + "1,0,1,1.0,2.0\n",
         {},
         3,
         "line 2: the row of image 0 was expected here"},
        {"an image OTHER does not hold",
         header + "0,0,200,1.0,2.0\n",
         {},
         3,
         "line 2: \"200\" is no neighbour of image 0"},
        {"distances out of order",
         header + "0,0,1,2.0,1.0\n",
         {},
         3,
         "the distances are not a row of knn's"},
        {"a distance no bytes can be",
         header + "0,0,1,1.0,300.0\n",
         {},
         3,
         "the distances are not a row of knn's"},
        {"a neighbour named twice",
         header + "0,5,5,1.0,1.0\n",
         {},
         3,
         "line 2: image 5 is named twice in the row"},
        {"more neighbours than -k takes",
         wide + "\n",
         {},
         2,
         "holds 101 neighbours an image, more than the 100 the sets given can have"},
        {"distances of other sets",
         moved,
         {},
         2,
         "is not of these sets: image 0 and its neighbour"},
        {"rows of another set",
         header + "0,0,1,1.0,2.0\n",
         {},
         2,
         "holds the neighbours of 1 images, the image set 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeText(dir / "given.csv", c.text);
        std::vector<std::string> args{"knn",
                                      s.test,
                                      "--against",
                                      s.train,
                                      "--labels",
                                      s.testLabels,
                                      "--other-labels",
                                      s.trainLabels,
                                      "--from-neighbours",
                                      file,
                                      "--values-out",
                                      v};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Ran run = cli(args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // The path is the same in every case, so the check covers what earlier cases left as well.
        EXPECT_FALSE(fs::exists(v));
    }
}

// Rows that are no longer the nearest, though each distance still measures true, would vote on
// stale neighbours: the sampled rows are searched again in full and must be the file's.
TEST(Knn, NeighboursThatAreNoLongerTheNearestAreRefused) {
    const auto dir = freshDir("knn_stale_neighbours");
    const RandomSets s = randomSets(dir);
    const std::string n = (dir / "n.csv").string(), n10 = (dir / "n10.csv").string();
    const std::string loo = (dir / "loo.csv").string();
    ASSERT_LE(cli({"knn", s.test, "--against", s.train, "-k", "5", "--neighbours", n}).exit, 1);
    ASSERT_LE(cli({"knn", s.test, "--against", s.train, "-k", "10", "--neighbours", n10}).exit, 1);
    ASSERT_LE(cli({"knn", s.train, "-k", "5", "--neighbours", loo}).exit, 1);
    // Splits a CSV into cells and keeps the header as the first row, so both loops below have to
    // pass over the row that begins with index. Quotes get no special treatment, which suits a
    // file of plain numbers.
    const auto rowsOf = [](const std::string& csv) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(readText(csv));
        for (std::string line; std::getline(lines, line);) {
            rows.emplace_back();
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) rows.back().push_back(cell);
        }
        return rows;
    };
    // OTHER changed since: the training images no row names replaced by copies of test images,
    // each then its copy's nearest, at distance 0.
    std::set<std::uint32_t> named;
    // Cells 1 to 5 are the neighbours' numbers. The training images they name have to stay
    // untouched: then each stored distance still measures true, and checking the listed pairs
    // alone could not show that the set has changed.
    for (const auto& row : rowsOf(n))
        for (std::size_t c = 1; c <= 5 && row[0] != "index"; ++c)
            named.insert(static_cast<std::uint32_t>(std::stoul(row[c])));
    Bytes train = readFile(s.train);
    const Bytes test = readFile(s.test);
    std::uint32_t copied = 0;
    for (std::uint32_t j = 0; j < 200 && copied < 60; ++j) {
        if (named.count(j)) continue;
        // The first 16 is the header, a 4-byte magic number and three 4-byte sizes; the others are
        // the 4 x 4 bytes of an image. At most 60 images are replaced, one for each test image.
        std::copy_n(test.begin() + 16 + copied * 16, 16, train.begin() + 16 + j * 16);
        ++copied;
    }
    // Sixty rows of five could between them name all 200 training images. Nothing would then be
    // replaced and the first case below would have nothing to refuse, so this stops the test
    // instead.
    ASSERT_GT(copied, 0u);
    const std::string changed = writeFile(dir / "changed.idx", train);
    // The 6th to 10th neighbours written as the 1st to 5th.
    std::string shifted =
        "index,neighbour_1,neighbour_2,neighbour_3,neighbour_4,neighbour_5,"
        "rms_1,rms_2,rms_3,rms_4,rms_5\n";
    for (const auto& row : rowsOf(n10)) {
        if (row[0] == "index") continue;
        shifted += row[0];
        // With ten neighbours the distances are cells 11 to 20, so 16 to 20 belong to the 6th to
        // 10th. The new row holds true distances in ascending order, and only a fresh search shows
        // that five nearer images are left out.
        for (const std::size_t c : {6, 7, 8, 9, 10, 16, 17, 18, 19, 20}) shifted += "," + row[c];
        shifted += "\n";
    }
    const std::string shiftedFile = writeText(dir / "shifted.csv", shifted);
    // In the second case the file comes from a search that left each image out. Against the same
    // set given as OTHER, an image finds itself at distance 0, so the file lacks its nearest
    // neighbour.
    const struct {
        const char* name;
        std::string images, other, otherLabels, file;
    } cases[] = {
        {"OTHER changed since", s.test, changed, s.trainLabels, n},
        {"a leave-one-out file against the same set", s.train, s.train, s.trainLabels, loo},
        {"the 6th to 10th neighbours as the 1st to 5th", s.test, s.train, s.trainLabels,
         shiftedFile},
    };
    const std::string v = (dir / "v.csv").string();
    for (const auto& c : cases) {
        // The labels have to follow the images, 60 or 200 of them. A count that did not fit would
        // also end in exit 2, but for that reason and not for the stale neighbours.
        const Ran run = cli({"knn", c.images, "--against", c.other, "--labels",
                             c.images == s.test ? s.testLabels : s.trainLabels, "--other-labels",
                             c.otherLabels, "--from-neighbours", c.file, "--values-out", v});
        EXPECT_EQ(run.exit, 2) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find("does not hold the nearest neighbours of these sets: image "),
                  std::string::npos)
            << c.name << ": " << run.out;
        EXPECT_FALSE(fs::exists(v)) << c.name;
    }
}

// OTHER made by subset --indices-out: its images are named in every output by their numbers
// in the file they came from, as a search of that file names them.
TEST(Knn, OtherImagesAreNamedAsInTheFileTheyCameFrom) {
    const auto dir = freshDir("knn_other_indices");
    const RandomSets s = randomSets(dir);
    const std::string part = (dir / "part.idx").string(), from = (dir / "from.txt").string();
    const std::string partLabels = (dir / "part-labels.idx").string();
    // Every third training image, the others dropped.
    std::string keep;
    // The numbers 0, 3, and so on to 198 keep 67 images, so image m of the part is image 3m of
    // train.idx. The expected neighbours can then be told by being multiples of 3.
    for (int j = 0; j < 200; j += 3) keep += std::to_string(j) + "\n";
    const std::string kept = writeText(dir / "keep.txt", keep);
    // subset writes from.txt, the number in train.idx of each image it kept, and knn reads it back
    // through --other-indices. The labels are cut down in the same run, so they stay in step with
    // the images.
    ASSERT_EQ(cli({"subset", s.train, "-o", part, "--labels", s.trainLabels, "--labels-out",
                   partLabels, "--indices", kept, "--indices-out", from})
                  .exit,
              0);
    const auto knn = [&](const std::string& other, const std::string& labels,
                         const std::string& tag, std::vector<std::string> more) {
        // The tag goes into the name of the suspects file, which keeps the runs apart: two of
        // these files are compared below, and one must not exist.
        std::vector<std::string> args{"knn",      s.test,       "--against",
                                      other,      "-k",         "4",
                                      "--labels", s.testLabels, "--other-labels",
                                      labels,     "--suspects", (dir / (tag + "-s.csv")).string(),
                                      "--force"};
        args.insert(args.end(), more.begin(), more.end());
        return cli(args);
    };
    const std::string n = (dir / "n.csv").string();
    ASSERT_LE(knn(part, partLabels, "part", {"--other-indices", from, "--neighbours", n}).exit, 1);
    // The neighbours named as in train.idx: the kept images nearest first, as a search of
    // train.idx itself finds them.
    const std::string all = (dir / "all.csv").string();
    // A hundred neighbours are asked for so that four kept images turn up in each row, about one
    // in three being kept. A row with fewer would leave keptFirst short and fail the comparison.
    ASSERT_EQ(cli({"knn", s.test, "--against", s.train, "-k", "100", "--neighbours", all}).exit, 0);
    const auto rows = [](const std::string& path, std::size_t k) {
        std::vector<std::vector<int>> out;
        std::istringstream lines(readText(path));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream cells(line);
            std::string cell;
            // The first cell, the image's own number, is read and dropped. k must not be more than
            // the neighbours in the file: past them come the distances, which std::stoi would cut
            // to whole numbers and take for neighbours.
            std::getline(cells, cell, ',');
            auto& row = out.emplace_back();
            while (row.size() < k && std::getline(cells, cell, ',')) row.push_back(std::stoi(cell));
        }
        return out;
    };
    const auto named = rows(n, 4), full = rows(all, 100);
    ASSERT_EQ(named.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        std::vector<int> keptFirst;
        // Leaving out the dropped images does not reorder the rest, so the first four multiples of
        // 3 are what a search of the part should find. Ties fall the same way too, because the
        // part keeps its images in the ascending order of train.idx.
        for (const int j : full[i])
            if (j % 3 == 0 && keptFirst.size() < 4) keptFirst.push_back(j);
        EXPECT_EQ(named[i], keptFirst) << "image " << i;
    }
    // The rows of n name images by their numbers in train.idx, so this run needs the same
    // --other-indices to find them in the part. Its suspects must equal those of the run that
    // searched.
    ASSERT_LE(
        knn(part, partLabels, "again", {"--other-indices", from, "--from-neighbours", n}).exit, 1);
    EXPECT_EQ(readText(dir / "again-s.csv"), readText(dir / "part-s.csv"));
    // Numbers that cannot name OTHER's images are refused before anything is written.
    const std::string short_ = writeText(dir / "short.txt", "0\n3\n");
    const std::string twice = writeText(dir / "twice.txt", std::string("0\n0\n") + keep.substr(4));
    const Ran fewer = knn(part, partLabels, "fewer", {"--other-indices", short_});
    EXPECT_EQ(fewer.exit, 2) << fewer.out;
    EXPECT_NE(fewer.out.find("lists 2 image numbers, OTHER holds 67 images"), std::string::npos)
        << fewer.out;
    const std::string reordered = writeText(dir / "reordered.txt", "3\n0\n" + keep.substr(4));
    const Ran unordered = knn(part, partLabels, "unordered", {"--other-indices", reordered});
    EXPECT_EQ(unordered.exit, 3) << unordered.out;
    EXPECT_NE(unordered.out.find("image 0 follows 3: the numbers must ascend"), std::string::npos)
        << unordered.out;
    const Ran repeated = knn(part, partLabels, "twice", {"--other-indices", twice});
    EXPECT_EQ(repeated.exit, 3) << repeated.out;
    EXPECT_NE(repeated.out.find("image 0 is listed twice"), std::string::npos) << repeated.out;
    // Without --against there is no OTHER whose images the numbers could name.
    EXPECT_EQ(cli({"knn", s.test, "--other-indices", from}).exit, 2);
    EXPECT_FALSE(fs::exists(dir / "fewer-s.csv"));
}

TEST(Knn, EveryKernelTheSettingForcesWritesTheSameBytes) {
    // Images of 10 x 10 bytes of a narrow spread, so that distances tie often; the setting
    // forces each kernel the processor runs, and names no kernel, in turn.
    const auto dir = freshDir("knn_kernels");
    std::mt19937 random(23);
    // Bytes of 100 to 103 differ by 3 at most, so the squared distance of two images is a whole
    // number from 0 to 100 * 9 = 900. With so many ties, a kernel that is off by 1 in one sum can
    // change the order of the neighbours.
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
        // The kernel is part of the file's name, so the rows of the baseline stay there to compare
        // with. --force is needed because the pass within one set writes the same names as the
        // pass between two.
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
        // Both 0 and 1 are fine: with random labels the first pass may find suspects, while the
        // second is given no labels. From 2 on the run was refused, and there would be no rows to
        // compare.
        ASSERT_LE(baseline.exit, 1) << baseline.out;
        const Bytes rows = readFile(dir / "baseline-n.csv");
        // The kernels are listed in the test's own process. The program runs on the same
        // processor, so what is listed here can be forced there.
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
        // A name that is no kernel must be refused before any output. If it fell back to another
        // kernel, a mistyped setting would look like a forced one, and the comparisons above would
        // prove nothing.
        const Ran refused = run("sse9", *sets);
        EXPECT_EQ(refused.exit, 2) << refused.out;
        EXPECT_NE(refused.out.find("TESSELO_KERNEL=sse9: no such kernel"), std::string::npos)
            << refused.out;
        EXPECT_FALSE(fs::exists(dir / "sse9-n.csv"));
    }
}
