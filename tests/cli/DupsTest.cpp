// tesselo-cli dups, run as a process: the summary and exit code, the CSV, the side file and
// the montage of a made pair of sets; sizes that differ; the outputs' rules.
#include "sidefiles/Info.h"
#include "sidefiles/SideFile.h"
#include "support/Compress.h"
#include "support/RunCli.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

TEST(Dups, ALeakBetweenTwoSetsIsReportedInEveryForm) {
    const auto dir = freshDir("dups_leak");
    Bytes test = patternData(3, 8), train = patternData(4, 8);
    for (std::uint8_t& byte : train) byte += 100;  // far from every test image
    std::copy(test.begin() + 8, test.begin() + 16, train.begin() + 24);  // test 1 = train 3
    std::copy(test.begin(), test.begin() + 8, train.begin() + 8);        // test 0 ~ train 1
    train[8] ^= 2;
    const std::string images = writeFile(dir / "test.idx", idxBytes(0x803, {3, 2, 4}, test));
    const std::string other =
        writeFile(dir / "train.idx.gz", gzipBytes(idxBytes(0x803, {4, 2, 4}, train)));
    const std::string labels = writeFile(dir / "test-labels.idx", idxBytes(0x801, {3}, {1, 2, 3}));
    const std::string otherLabels =
        writeFile(dir / "train-labels.idx", idxBytes(0x801, {4}, {1, 1, 1, 2}));
    const Ran run = cli({"dups", images, other, "--near", "1", "--labels", labels, "--other-labels",
                         otherLabels, "--csv", (dir / "pairs.csv").string(), "--montage",
                         (dir / "pairs.png").string(), "--sidefile"});
    EXPECT_EQ(run.exit, 1) << run.out;  // pairs found
    EXPECT_NE(run.out.find("2 pairs found, 4 images involved, 0 pairs disagree on the label"),
              std::string::npos)
        << run.out;
    const std::string csv = "a,b,rms,label_a,label_b\n0,1,0.707,1,1\n1,3,0.000,2,2\n";
    EXPECT_EQ(readFile(dir / "pairs.csv"), Bytes(csv.begin(), csv.end()));
    const QImage sheet(QString::fromStdString((dir / "pairs.png").string()));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet.height(), 2 * 39 + 1);  // two rows of three text lines
    // Closest first: test 1 and train 3, identical; each cell as the grid draws it at 2x.
    EXPECT_EQ(sheet.pixel(1, 1) & 0xFFFFFF, 0x070707u);           // test 1's first byte, 7
    EXPECT_EQ(sheet.pixel(9 + 1, 1) & 0xFFFFFF, 0x070707u);       // beside it, train 3
    EXPECT_EQ(sheet.pixel(8, 1) & 0xFFFFFF, 0xC0C0C0u);           // the grid's line between
    EXPECT_EQ(sheet.pixel(1, 40 + 1) & 0xFFFFFF, 0x000000u);      // row 2: test 0, first byte 0
    EXPECT_EQ(sheet.pixel(9 + 1, 40 + 1) & 0xFFFFFF, 0x020202u);  // train 1, its byte 0 ^ 2
    std::vector<std::string> lines;
    ASSERT_EQ(ReadTextLines((dir / "test.txt").string(), lines), TextRead::Read);
    EXPECT_EQ(ReadInfoRecord(lines, 0).record->texts.at(0).word, "~1");
    EXPECT_EQ(ReadInfoRecord(lines, 1).record->texts.at(0).word, "=3");
    EXPECT_TRUE(ReadInfoRecord(lines, 2).record->texts.empty());

    // The side file exists now: it may hold labels written by `labels`.
    const Ran again = cli({"dups", images, other, "--sidefile"});
    EXPECT_EQ(again.exit, 4) << again.out;
    EXPECT_NE(again.out.find("--force replaces it"), std::string::npos);
}

TEST(Dups, ExitCodesOfTheTable) {
    const auto dir = freshDir("dups_exit");
    const std::string images =
        writeFile(dir / "set.idx", idxBytes(0x803, {3, 2, 4}, patternData(3, 8)));
    const std::string wide =
        writeFile(dir / "wide.idx", idxBytes(0x803, {3, 4, 2}, patternData(3, 8)));
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{"dups", images}, 0, "0 pairs found"},
        {{"dups", images, wide}, 1, "hold images of different sizes"},
        {{"dups", images, "--near", "-1"}, 2, "--near takes 0 to 255"},
        {{"dups", images, "--other-labels", images}, 2, "--other-labels needs OTHER"},
        {{"dups", images, "--csv", images}, 2, "is the input itself"},
        {{"dups", (dir / "absent.idx").string()}, 3, "No such file"},
    };
    for (const Case& c : cases) {
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}
