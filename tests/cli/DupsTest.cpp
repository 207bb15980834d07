// tesselo-cli dups, run as a process: the summary and exit code, the CSV, the side file and
// the montage of a made pair of sets; sizes that differ; the outputs' rules; outputs alike
// whatever the search's blocks; memory bounded whatever the pairs and the second set.
#include "sidefiles/Info.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"
#include "support/Compress.h"
#include "support/PeakMemory.h"
#include "support/RunCli.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <random>
#include <set>
#include <sstream>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

// Runs tesselo-cli with `blockBytes` as its search block setting (none when 0).
Ran cliInBlocks(std::uint64_t blockBytes, const std::vector<std::string>& arguments) {
    if (blockBytes == 0) return cli(arguments);
    return cliWith("TESSELO_SEARCH_BLOCK_BYTES=" + std::to_string(blockBytes), arguments);
}

// Whether the CSV's rows ascend by a, then b, each pair once.
bool rowsAscend(const Bytes& csv) {
    std::istringstream lines(std::string(csv.begin(), csv.end()));
    std::string line;
    std::getline(lines, line);  // the header
    // Starting at (-1, -1) lets the first row be as small as 0,1 and still count as ascending.
    // With no rows after the header the loop does not run and the answer is true, so a caller that
    // needs rows has to count them itself.
    std::pair<long, long> last{-1, -1};
    while (std::getline(lines, line)) {
        // Looking for the first comma is enough: std::stol stops where the number ends, so for
        // 0,1,0.707,1,1 the text after that comma gives b = 1. The columns after b can change
        // without touching this check.
        const std::size_t comma = line.find(',');
        const std::pair<long, long> row{std::stol(line.substr(0, comma)),
                                        std::stol(line.substr(comma + 1))};
        // The comparison is strict, by a and then by b, so a pair written twice fails as well as
        // one out of order: after 1,3 another 1,3 is refused and 2,3 passes.
        if (!(last < row)) return false;
        last = row;
    }
    return true;
}

}  // namespace

// Two planted pairs are followed through one run. The outputs present them differently: the CSV
// goes by image number, the montage by distance, and the side file by image of the first set.
TEST(Dups, ALeakBetweenTwoSetsIsReportedInEveryForm) {
    const auto dir = freshDir("dups_leak");
    Bytes test = patternData(3, 8), train = patternData(4, 8);
    for (std::uint8_t& byte : train) byte += 100;  // far from every test image
    // Images are 2 x 4 = 8 bytes, so image n starts at byte 8n: bytes 8 to 15 are test 1 and byte
    // 24 is where train 3 begins. The next copy puts test 0 over train 1 in the same way.
    std::copy(test.begin() + 8, test.begin() + 16, train.begin() + 24);  // test 1 = train 3
    std::copy(test.begin(), test.begin() + 8, train.begin() + 8);        // test 0 ~ train 1
    // One byte changed by 2 gives an RMS of sqrt(2 * 2 / 8) = 0.707, which the CSV shows and
    // --near 1 lets in. The byte was 0, the first of test 0, and becomes the 2 that the montage
    // check expects.
    train[8] ^= 2;
    const std::string images = writeFile(dir / "test.idx", idxBytes(0x803, {3, 2, 4}, test));
    const std::string other =
        writeFile(dir / "train.idx.gz", gzipBytes(idxBytes(0x803, {4, 2, 4}, train)));
    // The labels agree on both pairs: test 0 and train 1 have label 1, test 1 and train 3 have
    // label 2. Changing one here changes the count of disagreements and the label columns of the
    // CSV.
    const std::string labels = writeFile(dir / "test-labels.idx", idxBytes(0x801, {3}, {1, 2, 3}));
    const std::string otherLabels =
        writeFile(dir / "train-labels.idx", idxBytes(0x801, {4}, {1, 1, 1, 2}));
    const Ran run = cli({"dups", images, other, "--near", "1", "--labels", labels, "--other-labels",
                         otherLabels, "--csv", (dir / "pairs.csv").string(), "--montage",
                         (dir / "pairs.png").string(), "--sidefile"});
    EXPECT_EQ(run.exit, 1) << run.out;  // pairs found
    // Images are counted per set: tests 0 and 1 and trains 1 and 3 make four, although the number
    // 1 occurs in both sets.
    EXPECT_NE(run.out.find("2 pairs found, 4 images involved, 0 pairs disagree on the label"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("a is an image of " + images + ", b of " + other), std::string::npos)
        << run.out;
    const std::string csv = "a,b,rms,label_a,label_b\n0,1,0.707,1,1\n1,3,0.000,2,2\n";
    EXPECT_EQ(readFile(dir / "pairs.csv"), Bytes(csv.begin(), csv.end()));
    const QImage sheet(QString::fromStdString((dir / "pairs.png").string()));
    ASSERT_FALSE(sheet.isNull());
    // A row is 39 pixels high, three text lines of 13, because an image of 2 rows at 2x takes only
    // 4. One pixel of line separates the rows, so the second starts at y = 40.
    EXPECT_EQ(sheet.height(), 2 * 39 + 1);  // two rows of three text lines
    // Closest first: test 1 and train 3, identical; each cell as the grid draws it at 2x.
    EXPECT_EQ(sheet.pixel(1, 1) & 0xFFFFFF, 0x070707u);           // test 1's first byte, 7
    // QImage::pixel returns ARGB, so the mask drops the alpha. A cell is 4 columns at 2x, 8 pixels
    // wide, which puts the line between the images at x = 8 and the second image at x = 9.
    EXPECT_EQ(sheet.pixel(9 + 1, 1) & 0xFFFFFF, 0x070707u);       // beside it, train 3
    EXPECT_EQ(sheet.pixel(8, 1) & 0xFFFFFF, 0xC0C0C0u);           // the grid's line between
    EXPECT_EQ(sheet.pixel(1, 40 + 1) & 0xFFFFFF, 0x000000u);      // row 2: test 0, first byte 0
    EXPECT_EQ(sheet.pixel(9 + 1, 40 + 1) & 0xFFFFFF, 0x020202u);  // train 1, its byte 0 ^ 2
    const Result<std::vector<std::string>> side = ReadTextLines((dir / "test.txt").string());
    ASSERT_TRUE(side.ok());
    const std::vector<std::string>& lines = *side;
    // A "~" marks a near partner and "=" an identical one, followed by the partner's number in
    // OTHER. Test 2 has no partner and so no text.
    EXPECT_EQ(ReadInfoRecord(lines, 0).record->texts.at(0).word, "~1");
    EXPECT_EQ(ReadInfoRecord(lines, 1).record->texts.at(0).word, "=3");
    EXPECT_TRUE(ReadInfoRecord(lines, 2).record->texts.empty());

    // The side file exists now: it may hold labels written by `labels`.
    const Ran again = cli({"dups", images, other, "--sidefile"});
    EXPECT_EQ(again.exit, 4) << again.out;
    EXPECT_NE(again.out.find("--force replaces it"), std::string::npos);
}

TEST(Dups, EachOutcomeEndsInItsExitCode) {
    const auto dir = freshDir("dups_exit");
    const std::string images =
        writeFile(dir / "set.idx", idxBytes(0x803, {3, 2, 4}, patternData(3, 8)));
    const std::string wide =
        writeFile(dir / "wide.idx", idxBytes(0x803, {3, 4, 2}, patternData(3, 8)));
    // Of another image size, found from the headers before any image is read: 5 GB of holes,
    // and a compressed set cut short.
    const std::string hugeWide =
        sparseSet(dir / "huge-wide.idx", 0x803, {1000000000, 1, 5}, 5000000000);
    Bytes cut = gzipBytes(idxBytes(0x803, {1000, 4, 2}, patternData(1000, 8)));
    // The first half of the stream still gives the header with its 4 x 2 size, but not the 1000
    // images. Exit 2 instead of 3 in the table shows that sizes are compared before the damage is
    // reached.
    cut.resize(cut.size() / 2);
    const std::string cutWide = writeFile(dir / "cut-wide.idx.gz", cut);
    // 300,000,000 images of 8 bytes are 2.4 GB, past the 2 GB limit. The limit is on the first
    // set: a later test searches a second set of 3.4 GB.
    const std::string huge = sparseSet(dir / "huge.idx", 0x803, {300000000, 2, 4}, 2400000000);
    Bytes cutShort = idxBytes(0x803, {3, 2, 4}, patternData(3, 8));
    // Dropping 8 bytes takes away one whole image while the header goes on announcing 3.
    cutShort.resize(cutShort.size() - 8);
    const std::string shortSet = writeFile(dir / "short.idx", cutShort);
    const std::string two = writeFile(dir / "two.idx", idxBytes(0x801, {2}, {0, 1}));
    const std::string class300 =
        writeFile(dir / "qmnist.idx", extendedLabelBytes({{0}, {300}, {1}}, true));
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{"dups", images}, 0, "0 pairs found"},
        // 1 says only that pairs were found: a refusal is 2 or 3.
        {{"dups", images, wide}, 2, "hold images of different sizes"},
        {{"dups", images, hugeWide}, 2, "hold images of different sizes"},
        {{"dups", images, cutWide}, 2, "hold images of different sizes"},
        {{"dups", huge, images}, 3, "sets over 2 GB are not searched yet"},
        {{"dups", images, shortSet}, 3, "the data is shorter than announced"},
        {{"dups", images, "--labels", two}, 2, "holds 2 labels, the image file 3 images"},
        {{"dups", images, "--labels", class300}, 3, "class 300"},
        {{"dups", images, "--count", "0"}, 2, "--count takes a whole number from 1"},
        {{"dups", images, "--near", "-1"}, 2, "--near takes 0 to 255"},
        {{"dups", images, "--other-labels", images}, 2, "--other-labels needs OTHER"},
        {{"dups", images, "--names", "digits"}, 2, "--names needs --labels"},
        {{"dups", images, "--csv", images}, 2, "is the input itself"},
        {{"dups", (dir / "absent.idx").string()}, 3, "No such file"},
    };
    // The words are checked besides the code because several refusals share one: a run refused for
    // another reason with the same exit code would otherwise pass.
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

TEST(Dups, NamesGoIntoTheSummaryTheCsvAndTheMontage) {
    const auto dir = freshDir("dups_names");
    // Images 0 = 1 and 2 = 3, each pair of two classes; image 4 alone.
    Bytes data = patternData(5, 8);
    std::copy(data.begin(), data.begin() + 8, data.begin() + 8);
    std::copy(data.begin() + 16, data.begin() + 24, data.begin() + 24);
    const std::string images = writeFile(dir / "set.idx", idxBytes(0x803, {5, 2, 4}, data));
    // The pairs 0,1 and 2,3 carry the same two classes the opposite way round, 0 / 6 and 6 / 0.
    // They are listed as two disagreements of 1 and not as one of 2, since the order is label of
    // a, then label of b.
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {5}, {0, 6, 6, 0, 1}));
    // A names file gives class n on line n, counted from 0. The five empty lines hold the places
    // of classes 1 to 5, so shirt is class 6.
    const std::string names = writeText(dir / "names.txt", "top, short\n\n\n\n\n\nshirt\n");
    struct Case {
        std::string names;
        const char* csv;
        const char* disagree;
    };
    const Case cases[] = {
        {"fashion-mnist",
         "a,b,rms,label_a,label_b,name_a,name_b\n0,1,0.000,0,6,T-shirt/top,Shirt\n"
         "2,3,0.000,6,0,Shirt,T-shirt/top\n",
         "they disagree as label of a / label of b: 0 (T-shirt/top) / 6 (Shirt) 1, "
         "6 (Shirt) / 0 (T-shirt/top) 1\n"},
        {names,  // a name with a comma is quoted, as given
         "a,b,rms,label_a,label_b,name_a,name_b\n0,1,0.000,0,6,\"top, short\",shirt\n"
         "2,3,0.000,6,0,shirt,\"top, short\"\n",
         "0 (top, short) / 6 (shirt) 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        // Both cases write the same pairs.csv and pairs.png, so the second would be refused
        // without --force.
        const Ran run = cli({"dups", images, "--labels", labels, "--names", c.names, "--csv",
                             (dir / "pairs.csv").string(), "--montage",
                             (dir / "pairs.png").string(), "--force"});
        EXPECT_EQ(run.exit, 1) << run.out;
        EXPECT_NE(run.out.find("2 pairs found, 4 images involved, 2 pairs disagree on the label\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.disagree), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("a and b are images of " + images + ", a the smaller number"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(readText(dir / "pairs.csv"), c.csv);
        const QImage sheet(QString::fromStdString((dir / "pairs.png").string()));
        // The names add one text line of 13 pixels to the 39 of a montage without them, hence rows
        // of 52 with one line pixel between.
        EXPECT_EQ(sheet.height(), 2 * 52 + 1);  // two rows of four text lines: names the fourth
    }
    // Without --names, the CSV keeps the columns others read.
    ASSERT_EQ(cli({"dups", images, "--labels", labels, "--csv", (dir / "plain.csv").string()}).exit,
              1);
    EXPECT_EQ(readText(dir / "plain.csv"),
              "a,b,rms,label_a,label_b\n0,1,0.000,0,6\n2,3,0.000,6,0\n");
}

TEST(Dups, OutputsAreTheSameWhateverTheBlocksOfTheSearch) {
    // Few grey levels, so that identical and near pairs are many, within and between sets.
    const auto dir = freshDir("dups_blocks");
    // An image is 6 bytes of 3 levels, so 3^6 = 729 different ones are possible. 300 images make
    // 44,850 pairs, about 61 of them identical; 300 against 250 make 75,000, about 103. That
    // leaves room above the 40 lines asked for below, even with --near 0.
    Bytes first(300 * 6), second(250 * 6), labels(300), otherLabels(250);
    // The seed is fixed and std::mt19937 gives the same sequence everywhere, so the sets, and with
    // them the number of pairs, stay the same from run to run.
    std::mt19937 random(7);
    for (Bytes* bytes : {&first, &second})
        for (std::uint8_t& byte : *bytes) byte = static_cast<std::uint8_t>(random() % 3);
    for (std::size_t k = 0; k < labels.size(); ++k) labels[k] = static_cast<std::uint8_t>(k % 4);
    for (std::size_t k = 0; k < otherLabels.size(); ++k)
        otherLabels[k] = static_cast<std::uint8_t>(k % 3);
    const std::string images = writeFile(dir / "first.idx", idxBytes(0x803, {300, 2, 3}, first));
    const std::string other =
        writeFile(dir / "second.idx.gz", gzipBytes(idxBytes(0x803, {250, 2, 3}, second)));
    const std::string l = writeFile(dir / "first-labels.idx", idxBytes(0x801, {300}, labels));
    const std::string ol =
        writeFile(dir / "second-labels.idx", idxBytes(0x801, {250}, otherLabels));
    const auto outputs = [&](const std::string& name) {
        return std::vector<std::string>{"--csv", (dir / (name + ".csv")).string(), "--montage",
                                        (dir / (name + ".png")).string(), "--force"};
    };
    // At 0.8 the squared differences may add up to 0.64 * 6 = 3.84, so three bytes may differ by 1
    // (RMS 0.707) but not four (0.816). At 0 just the identical images pair up.
    for (const char* near : {"0", "0.8"}) {
        SCOPED_TRACE(near);
        struct Run {
            std::vector<std::string> args;
            const char* name;
        };
        std::vector<std::string> within{"dups", images, "--near", near, "--labels", l};
        std::vector<std::string> between{
            "dups", images, other, "--near", near, "--labels", l, "--other-labels", ol};
        for (auto* args : {&within, &between}) {
            auto whole = *args, blocks = *args;
            for (const auto& o : outputs("whole")) whole.push_back(o);
            for (const auto& o : outputs("blocks")) blocks.push_back(o);
            whole.push_back("--sidefile");
            const Ran once = cliInBlocks(0, whole);
            // The side file takes its name from first.idx and not from an option, so both runs
            // write first.txt. It has to be moved aside before the second run, whose --force would
            // replace it and leave nothing to compare.
            fs::rename(dir / "first.txt", dir / "whole.txt");
            blocks.push_back("--sidefile");
            // A few images a block: dozens of blocks, the pairs of one image in many.
            const Ran inBlocks = cliInBlocks(200, blocks);
            fs::rename(dir / "first.txt", dir / "blocks.txt");
            EXPECT_EQ(once.exit, 1) << once.out;
            EXPECT_EQ(inBlocks.exit, 1) << inBlocks.out;
            // What was found is said alike; the paths written differ by name.
            const auto found = [](const std::string& said) {
                return said.substr(0, said.find('\n'));
            };
            EXPECT_EQ(found(inBlocks.out), found(once.out));
            // Two equal first lines prove little if both runs ended in the same message of another
            // kind, so the summary's words are looked for too.
            EXPECT_NE(found(once.out).find("pairs found"), std::string::npos) << once.out;
            const Bytes csv = readFile(dir / "whole.csv");
            // The count includes the header. It makes sure that real rows are compared: two CSVs
            // with a header alone would be equal as well, and rowsAscend would accept them.
            EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 40);
            EXPECT_EQ(readFile(dir / "blocks.csv"), csv);
            EXPECT_EQ(readFile(dir / "blocks.png"), readFile(dir / "whole.png"));
            EXPECT_EQ(readFile(dir / "blocks.txt"), readFile(dir / "whole.txt"));
            EXPECT_TRUE(rowsAscend(csv));
        }
    }
}

TEST(Dups, PairsAreCountedNotHeld) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    // 3,000 identical images: 4,498,500 pairs, 72 MB as pairs held together.
    const auto dir = freshDir("dups_many_pairs");
    const std::string images =
        writeFile(dir / "same.idx", idxBytes(0x803, {3000, 1, 1}, Bytes(3000, 9)));
    int exit = -1;
    const double megabytes =
        peakMegabytes({"dups", images, "--sidefile", "--montage", (dir / "same.png").string()},
                      exit, dir / "said.txt");
    EXPECT_EQ(exit, 1);
    // The 3000 * 2999 / 2 = 4,498,500 pairs would take 72 MB at 16 bytes each, so a search that
    // held them together would pass this limit by the pairs alone.
    EXPECT_LT(megabytes, 40);
    const Bytes said = readFile(dir / "said.txt");
    EXPECT_NE(
        std::string(said.begin(), said.end()).find("4498500 pairs found, 3000 images involved"),
        std::string::npos);
    const Result<std::vector<std::string>> side = ReadTextLines((dir / "same.txt").string());
    ASSERT_TRUE(side.ok());
    const std::vector<std::string>& lines = *side;
    // With every partner at the same distance the smallest number is named. Image 0 cannot name
    // itself and gets 1; image 2999 gets 0.
    EXPECT_EQ(ReadInfoRecord(lines, 0).record->texts.at(0).word, "=1");
    EXPECT_EQ(ReadInfoRecord(lines, 2999).record->texts.at(0).word, "=0");
    // The montage stops at 50 pairs. Rows of 39 pixels with 49 lines between them give 50 * 40 - 1
    // = 1999, so a row keeps the height of three text lines even without labels.
    EXPECT_EQ(QImage(QString::fromStdString((dir / "same.png").string())).height(), 50 * 40 - 1);
}

TEST(Dups, TheSecondSetIsReadInBlocksWhateverItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    // 20 images against 4,400,000 (3.4 GB, sparse: every image black), one of them black.
    const auto dir = freshDir("dups_large_other");
    const std::string images = twentyWithOneBlack(dir / "twenty.idx");
    // The size is 3,449,600,000 bytes, more than a 32-bit int can hold, so the ull suffix is
    // needed for the multiplication itself.
    const std::string other =
        sparseSet(dir / "large.idx", 0x803, {4400000, 28, 28}, 4400000ull * 784);
    int exit = -1;
    const double megabytes = peakMegabytes(
        {"dups", images, other, "--montage", (dir / "pairs.png").string()}, exit, dir / "said.txt");
    EXPECT_EQ(exit, 1);
    EXPECT_LT(megabytes, 160);
    const Bytes said = readFile(dir / "said.txt");
    // The one black image pairs with all 4,400,000 images of OTHER, so the images involved are one
    // more than the pairs.
    EXPECT_NE(
        std::string(said.begin(), said.end()).find("4400000 pairs found, 4400001 images involved"),
        std::string::npos);
    const QImage sheet(QString::fromStdString((dir / "pairs.png").string()));
    // Here the image sets the row height: 28 rows at 2x are 56 pixels, more than the 39 of three
    // text lines.
    EXPECT_EQ(sheet.height(), 50 * 57 - 1);  // the closest 50 pairs, rows of 56 pixels
}

TEST(Dups, TheSideFileIsBesideTheSetInItsFolder) {
    const auto dir = freshDir("dups_side_file");
    fs::create_directories(dir / "sub");
    const Bytes twins = idxBytes(0x803, {2, 1, 2}, {5, 6, 5, 6});
    writeFile(dir / "sub" / "abcd", twins);
    writeFile(dir / "sub" / "ab", twins);
    // Running from inside the folder keeps the path short and relative. The path sub/ab has six
    // characters but its name two, so a length rule applied to the path would let it through.
    const auto inDir = [&](const std::string& arguments) {
        return runShell("cd " + quoted(dir.string()) + " && " + quoted(TESSELO_CLI) + " " +
                        arguments);
    };
    const Ran beside = inDir("dups sub/abcd --sidefile");
    EXPECT_EQ(beside.exit, 1) << beside.out;
    // The side file's name is the set's with its last three characters replaced by txt: abcd
    // becomes atxt.
    const Result<std::vector<std::string>> side = ReadTextLines((dir / "sub" / "atxt").string());
    ASSERT_TRUE(side.ok());
    const std::vector<std::string>& lines = *side;
    EXPECT_EQ(ReadInfoRecord(lines, 0).record->texts.at(0).word, "=1");
    // A name of 3 characters or fewer has no side file of its own: refused before the search.
    for (const char* arguments : {"dups sub/ab --sidefile", "dups sub/ab --sidefile --force"}) {
        const Ran run = inDir(arguments);
        EXPECT_EQ(run.exit, 2) << run.out;
        EXPECT_NE(run.out.find("3 characters or fewer has no side file"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("pairs found"), std::string::npos) << run.out;
    }
    // The whole tree is listed and not just sub. Replacing the last three characters of the path
    // sub/ab would give subtxt, one folder up, and comparing the full set of names catches such a
    // stray file.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    EXPECT_EQ(names, (std::set<std::string>{"sub", "sub/ab", "sub/abcd", "sub/atxt"}));
}

// The viewer reads one side file per set, beside a plain set: none is written beside a
// compressed download, nor over labels, whatever --force says; an info file dups made
// earlier is replaced with --force as before.
TEST(Dups, TheSideFileGoesOnlyWhereTheViewerReadsItAndNeverOverLabels) {
    const auto dir = freshDir("dups_side_rules");
    const Bytes twins = idxBytes(0x803, {2, 1, 2}, {5, 6, 5, 6});
    const Bytes twoLabels = idxBytes(0x801, {2}, {3, 3});
    const std::string gz = writeFile(dir / "a-images-ubyte.gz", gzipBytes(twins));
    const std::string xz = writeFile(dir / "b-images-ubyte.xz", xzBytes(twins));
    const std::string labels = writeFile(dir / "labels.idx", twoLabels);
    const std::string labelled = writeFile(dir / "labelled.idx", twins);
    // This makes labelled.txt, a side file with labels, whose bytes are kept for the comparison at
    // the end. The dups run below makes info.txt, which holds no labels and which --force may
    // therefore replace.
    ASSERT_EQ(cli({"labels", labelled, labels}).exit, 0);
    const Bytes labelsSideFile = readFile(dir / "labelled.txt");
    const std::string info = writeFile(dir / "info.idx", twins);
    ASSERT_EQ(cli({"dups", info, "--sidefile"}).exit, 1);
    const std::string csv = (dir / "pairs.csv").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::vector<const char*> says;
    };
    const char* pointsOn[] = {"open", "unpack"};
    const Case cases[] = {
        {{"dups", gz, "--sidefile", "--csv", csv}, 2, {"gzip-compressed", "a-images-ubytetxt"}},
        {{"labels", xz, labels}, 2, {"xz-compressed", "b-images-ubytetxt"}},
        {{"labels", gz, labels, "--force"}, 2, {"gzip-compressed"}},
        {{"dups", labelled, "--sidefile", "--csv", csv}, 4, {"holds labels", "--values-out"}},
        {{"dups", labelled, "--sidefile", "--csv", csv, "--force"},
         4,
         {"holds labels", "--force or not", "labels IMAGES LABELS --values FILE.csv"}},
        {{"dups", info, "--sidefile", "--force"}, 1, {"info side file written to"}},
    };
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        for (const char* said : c.says) EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
        // In this table exit 2 stands for a compressed set, and the message has to name both
        // commands that help with one.
        if (c.exit == 2) {
            for (const char* command : pointsOn)
                EXPECT_NE(run.out.find(std::string("tesselo-cli ") + command), std::string::npos)
                    << run.out;
        }
        // A refusal has to come before the search, so no count may be said. The same cases ask for
        // pairs.csv, which is why it must be missing from the listing below.
        if (c.exit != 1) {
            EXPECT_EQ(run.out.find("found"), std::string::npos) << run.out;
        }
    }
    // Nothing was written: no side file beside the downloads, no CSV, the labels as they were.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    EXPECT_EQ(names,
              (std::set<std::string>{"a-images-ubyte.gz", "b-images-ubyte.xz", "labels.idx",
                                     "labelled.idx", "labelled.txt", "info.idx", "info.txt"}));
    EXPECT_EQ(readFile(dir / "labelled.txt"), labelsSideFile);
}

// Each image's closest partner and RMS, as a CSV that labels --values writes beside the
// labels: within one set (either image of a pair), and between two (the partner in OTHER).
TEST(Dups, ClosestPartnersGoBesideTheLabelsThroughLabelsValues) {
    const auto dir = freshDir("dups_values_out");
    // Image 0 and 2 identical, 1 near 0 (RMS 1), 3 far from all; OTHER: image 3 again, and 0.
    const Bytes set = idxBytes(0x803, {4, 1, 2}, {10, 10, 10, 12, 10, 10, 200, 90});
    const std::string images = writeFile(dir / "set.idx", set);
    const std::string other =
        writeFile(dir / "other.idx", idxBytes(0x803, {3, 1, 2}, {0, 255, 200, 90, 10, 10}));
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, {1, 1, 1, 2}));
    struct Case {
        std::vector<std::string> args;
        std::string csv;
        int partner[4];
        int rmsWhole[4];  // the value line's integer: the RMS rounded toward zero
    };
    // Images 0 and 1 differ by 2 in one of two bytes: sqrt(4 / 2) = 1.414, within --near 2. Image
    // 1 is as far from 0 as from 2 and takes the smaller number. Image 3 has no partner within the
    // set, written -1,-1, but finds its copy as image 1 of OTHER.
    const Case cases[] = {
        {{"dups", images, "--near", "2"},
         "partner,rms\n2,0.000\n0,1.414\n0,0.000\n-1,-1\n",
         {2, 0, 0, -1},
         {0, 1, 0, -1}},
        {{"dups", images, other, "--near", "2"},
         "partner,rms\n2,0.000\n2,1.414\n2,0.000\n1,0.000\n",
         {2, 2, 2, 1},
         {0, 1, 0, 0}},
    };
    const std::string partners = (dir / "partners.csv").string();
    for (const Case& c : cases) {
        auto args = c.args;
        for (const std::string& more :
             {std::string("--values-out"), partners, std::string("--force")})
            args.push_back(more);
        const Ran found = cli(args);
        EXPECT_EQ(found.exit, 1) << found.out;
        EXPECT_NE(found.out.find("closest partners written to " + partners), std::string::npos)
            << found.out;
        EXPECT_EQ(readText(partners), c.csv);
        const Ran labelled = cli({"labels", images, labels, "--values", partners, "--force"});
        ASSERT_EQ(labelled.exit, 0) << labelled.out;
        const Result<std::vector<std::string>> side = ReadTextLines((dir / "set.txt").string());
        ASSERT_TRUE(side.ok());
        const std::vector<std::string>& lines = *side;
        // The CSV's two columns, partner and rms, become two value lines. ReadStatisticRecord is
        // given the same count of 2 below, so the two have to change together.
        ASSERT_EQ(statisticValueLines(lines).size(), 2u);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto record = ReadStatisticRecord(lines, 2, i);
            // Asserted and not just expected, because the checks below dereference the record and
            // its label and index both values.
            ASSERT_TRUE(record && record->label && record->values.size() == 2) << i;
            EXPECT_EQ(*record->label, i == 3 ? 2 : 1) << i;
            EXPECT_EQ(record->values[0].integer, c.partner[i]) << i;
            EXPECT_EQ(record->values[1].integer, c.rmsWhole[i]) << i;
        }
    }
}
