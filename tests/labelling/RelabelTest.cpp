// A new label file with listed labels changed: byte for byte, of either kind and byte order,
// from any compression; and every row that cannot be applied refused by its line.
#include "labelling/Relabel.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Image i carries label i, so in an expected output each entry that differs from its place is a
// changed label.
const std::vector<std::uint8_t> kLabels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The job on a label file of `kLabels`, with the CSV `text`.
RelabelJob jobFor(const std::filesystem::path& dir, const std::string& text) {
    // The labels and the changes are written, while the output is only named. Tests that need
    // another label file or column replace those fields afterwards.
    return {.labels = writeFile(dir / "labels.idx", idxBytes(0x801, {10}, kLabels)),
            .out = (dir / "out.idx").string(),
            .changes = writeText(dir / "changes.csv", text)};
}

}  // namespace

TEST(Relabel, ListedLabelsChangeAndTheRestStay) {
    const auto dir = freshDir("relabel_changes");
    for (const bool big : {true, false}) {
        // The plus turns the lambda into a plain function pointer. The list needs it, because its
        // three entries must have one type.
        for (const auto& pack : {+[](const Bytes& b) { return b; }, &gzipBytes, &xzBytes}) {
            // The output of the turn before is removed, so the comparison below cannot be met by
            // an old file.
            std::filesystem::remove(dir / "out.idx");
            // The label column repeats the labels the images already have, so reading it instead
            // of predicted would change nothing. Image 3 is listed twice with the same new label,
            // which is allowed.
            RelabelJob job = jobFor(dir, "index,label,predicted\n3,3,0\n1,1,0\n8,8,0\n3,3,0\n");
            job.labels = writeFile(dir / "labels", pack(idxBytes(0x801, {10}, kLabels, big)));
            job.column = "predicted";
            const Result<Relabelled> relabelled = relabel(job);
            ASSERT_TRUE(relabelled.ok()) << relabelled.status().message;
            const Relabelled& done = *relabelled;
            // The output is plain whatever the input was packed with, and keeps the input's byte
            // order.
            EXPECT_EQ(readFile(job.out),
                      idxBytes(0x801, {10}, {0, 0, 2, 0, 4, 5, 6, 7, 0, 9}, big));
            EXPECT_EQ(done.labels, 10u);
            // Four rows name three images: the repeated row for image 3 counts once.
            EXPECT_EQ(done.listed, 3u);
            EXPECT_EQ(done.changed, 3u);
            // The first index is the old label and the second the new one: 3, 1 and 8 each moved
            // to 0.
            EXPECT_EQ(done.moves[3][0] + done.moves[1][0] + done.moves[8][0], 3u);
        }
    }
}

TEST(Relabel, QmnistsRowsKeepEveryColumnButTheClass) {
    const auto dir = freshDir("relabel_qmnist");
    // The -2 checks that a negative column comes through unchanged.
    const std::vector<std::array<std::int32_t, 8>> rows{
        {7, 3, 100, 42, 0, 1, -2, 3}, {0, 4, 200, 43, 0, 1, 2, 3}, {9, 5, 300, 44, 0, 1, 2, 3}};
    for (const bool big : {true, false}) {
        // Row 2 goes from 9 to 4, while row 0 is given the 7 it already has. That makes two listed
        // and one changed.
        RelabelJob job = jobFor(dir, "index,label\n2,4\n0,7\n");
        job.labels = writeFile(dir / "qmnist.gz", gzipBytes(extendedLabelBytes(rows, big)));
        std::filesystem::remove(job.out);
        const Result<Relabelled> relabelled = relabel(job);
        ASSERT_TRUE(relabelled.ok()) << relabelled.status().message;
        const Relabelled& done = *relabelled;
        auto changed = rows;
        changed[2][0] = 4;
        // The whole file is compared, so a change to any of the other seven columns fails as well.
        EXPECT_EQ(readFile(job.out), extendedLabelBytes(changed, big));
        EXPECT_EQ(done.listed, 2u);
        EXPECT_EQ(done.changed, 1u);
        EXPECT_EQ(done.moves[9][4], 1u);
    }
}

TEST(Relabel, TheSummarySaysWhatChangedByClassAndName) {
    const auto dir = freshDir("relabel_summary");
    const Result<ClassNames> read = readClassNames("fashion-mnist");
    ASSERT_TRUE(read.ok());
    // The job holds only a pointer to these names, so they must live until relabel and
    // relabelSummary are done.
    const ClassNames& names = *read;
    // Names as users type them: in the folder form and in capitals.
    RelabelJob job = jobFor(dir, "index,label\n6,t-shirt_top\n2,4\n4,COAT\n\"5\",\"0\"\n");
    job.names = &names;
    const Result<Relabelled> relabelled = relabel(job);
    ASSERT_TRUE(relabelled.ok()) << relabelled.status().message;
    const Relabelled& done = *relabelled;
    // Images 6 and 5 become 0 and image 2 becomes 4. Image 4 is given COAT, which is class 4
    // already, so it is listed but not changed.
    EXPECT_EQ(readFile(job.out), idxBytes(0x801, {10}, {0, 1, 4, 3, 4, 0, 0, 7, 8, 9}));
    // The moves come in the order of the old class, 2, 5, 6, not in the order of the CSV, which
    // starts with image 6.
    EXPECT_EQ(relabelSummary(job, done), "3 of 10 labels changed, written to " + job.out +
                                             " (4 images listed, 1 already with that label)\n"
                                             "  2 Pullover -> 4 Coat: 1\n"
                                             "  5 Sandal -> 0 T-shirt/top: 1\n"
                                             "  6 Shirt -> 0 T-shirt/top: 1");
}

TEST(Relabel, RowsThatCannotBeAppliedAreRefusedByTheirLine) {
    const auto dir = freshDir("relabel_refused");
    struct Case {
        // A std::string and not a char pointer, because one case holds a NUL. Its length of 17 is
        // given, since the text would otherwise end at that NUL.
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"index,label\n1,2\n10,1\n", "changes.csv\", line 3: image 10 is past the last label"},
        {"index,label\n1,256\n", "line 2: label 256 is past 255"},
        {"index,label\n1,99999999999999999999\n", "line 2: label 99999999999999999999 is past 255"},
        {"index,label\n99999999999999999999,1\n",
         "line 2: image 99999999999999999999 is past the last label (10 labels)"},
        {"index,label\n1,-1\n", "line 2: \"-1\" is not a label"},
        {"index,label\n1,Coat\n",
         "line 2: \"Coat\" is not a label (a number from 0 to 255; "
         "class names need --names)"},
        {"index,label\n\n1,2\n1,2\n4,4\n1,3\n",
         "line 6: image 1 is given label 3, and label 2 on line 3"},
        {"index,label\nx,2\n", "line 2: \"x\" is not an image number"},
        {"index,label\n1\n", "line 2: it has fewer columns than the header (1 of 2)"},
        {"index,label\n1,\"2\n", "changes.csv\", line 2: a quote is not closed"},
        {"\"index,label\n1,2\n", "changes.csv\", line 1: a quote is not closed"},
        {std::string("index,label\n1,2\0\n", 17), "changes.csv\", line 2: a NUL byte"},
        {"1,2\n", "has no header line; relabel needs the columns \"index\" and \"label\""},
        {"image,label\n1,2\n",
         "needs the columns \"index\" and \"label\"; its columns: image, label"},
        {"index,label,label\n1,2,3\n",
         "changes.csv\" names the column \"label\" more than once: columns 2 and 3"},
        {"index,label,index\n1,2,3\n",
         "names the column \"index\" more than once: columns 1 and 3"},
    };
    for (const Case& c : cases) {
        const RelabelJob job = jobFor(dir, c.text);
        const Result<void> r = relabel(job).status();
        EXPECT_EQ(r.outcome, Outcome::Problems) << c.says;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // Good rows stand before the bad one in several cases, and still nothing may be written: a
        // list is applied whole or not at all.
        EXPECT_FALSE(std::filesystem::exists(job.out)) << c.says;
    }
}
