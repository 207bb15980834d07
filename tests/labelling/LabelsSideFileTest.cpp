// The labels side file, read back with the viewer's own statistic reader.
#include "labelling/LabelsSideFile.h"
#include "sets/FileFacts.h"

#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"
#include "sidefiles/StatisticWriter.h"
#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// The lines and the count are always passed on together to ReadStatisticRecord and
// statisticListing. The count is derived from these same lines, so the two must come from one read
// of one file.
struct Viewer {
    std::vector<std::string> lines;
    std::int32_t statCount = 0;
};

// Reads a side file as the window does when "Try to load statistic" is checked.
Viewer readAsTheViewerDoes(const std::string& sideFile) {
    Viewer v;
    Result<std::vector<std::string>> read = ReadTextLines(sideFile);
    // The helper returns a value, so it cannot use ASSERT, which returns nothing. A failed read is
    // recorded here and leaves the lines empty, and the caller goes on with them.
    EXPECT_TRUE(read.ok());
    if (read.ok()) v.lines = std::move(*read);
    // The count comes from the side file's own text, not from the job, so a test that checks it
    // checks what was really written.
    v.statCount = static_cast<std::int32_t>(statisticValueLines(v.lines).size());
    return v;
}

// The ends of a byte, 0 and 255, are both here. The first three labels differ from their image's
// number, so a record that gave the number in place of the label would be noticed.
const Bytes kLabels{7, 0, 255, 3};

// Each image is 2 x 2, so the four need 4 x 4 = 16 bytes of data. The tests expect the side file
// as set.txt, a name that follows from set.idx.
std::string fourImages(const std::filesystem::path& dir) {
    return writeFile(dir / "set.idx", idxBytes(0x803, {4, 2, 2}, patternData(4, 4)));
}

// Four images, their labels and a values CSV of this text, written to a side file that is
// read back as the viewer reads it.
Viewer labelledWithValues(const std::string& name, const std::string& csv) {
    const auto dir = freshDir(name);
    LabelsJob job;
    job.images = fourImages(dir);
    job.labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, kLabels));
    job.valuesCsv = writeText(dir / "values.csv", csv);
    const Result<std::string> written = writeLabelsSideFile(job);
    const Result<void> r = written.status();
    // The path is taken only from a result that holds one. The outcome is checked by EXPECT on the
    // next line, for the same reason as in readAsTheViewerDoes, so a failure does not end the
    // helper.
    const std::string sideFile = written.ok() ? *written : std::string();
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message;
    return readAsTheViewerDoes(sideFile);
}

}  // namespace

TEST(LabelsSideFile, EveryImageGetsItsLabelAndNoValueLines) {
    const auto dir = freshDir("labels_plain");
    LabelsJob job;
    job.images = fourImages(dir);
    // The labels are compressed here, while the images are plain: the job must unpack the label
    // file itself.
    job.labels = writeFile(dir / "labels.gz", gzipBytes(idxBytes(0x801, {4}, kLabels)));
    const Result<std::string> written = writeLabelsSideFile(job);
    ASSERT_TRUE(written.ok()) << written.status().message;
    const std::string& sideFile = *written;
    // The name and folder follow the image file, not labels.gz: the last three characters of
    // set.idx give way to txt.
    EXPECT_EQ(sideFile, (dir / "set.txt").string());
    const Viewer v = readAsTheViewerDoes(sideFile);
    // Without a values CSV there are no value lines, so each record must be found with a count of
    // 0.
    EXPECT_EQ(v.statCount, 0);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const auto record = ReadStatisticRecord(v.lines, v.statCount, i);
        ASSERT_TRUE(record) << i;
        EXPECT_EQ(record->label, kLabels[i]) << i;
    }
    // Index 4 is one past the last of the four images and must give no record, rather than the
    // last one again.
    EXPECT_FALSE(ReadStatisticRecord(v.lines, v.statCount, 4));
    EXPECT_EQ(statisticListing(v.lines, v.statCount, 2),
              (std::vector<std::string>{"", "index=2\tlabel=255"}));
}

TEST(LabelsSideFile, AByteOrderMarkLeavesTheFirstRowData) {
    const Viewer v = labelledWithValues("labels_bom",
                                        "\xEF\xBB\xBF"
                                        "5\n6\n7\n8\n");
    // Image 0 must get the 5 of the first row. With the mark left on it, that cell would not look
    // like a number and the row could pass for a header.
    const auto record = ReadStatisticRecord(v.lines, v.statCount, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->values[0].integer, 5);
}

// The text mixes what a CSV may bring: a header with a space after its comma, one CRLF line end,
// an exponent, negative values and an empty last line. Four rows of data must remain for the four
// images.
TEST(LabelsSideFile, ValuesBecomeValueLinesTruncatedTowardZero) {
    const Viewer v = labelledWithValues(
        "labels_values", "predicted, confidence\n7,0.93\n1,0.5\r\n-2.7,1e-3\n3,-0.25\n\n");
    // One value line for each column: predicted and confidence make 2, whatever the number of
    // images.
    EXPECT_EQ(v.statCount, 2);
    const auto record = ReadStatisticRecord(v.lines, v.statCount, 2);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->label, 255);
    // Truncation, not rounding: -2.7 gives -2, where rounding to the nearest or down would give
    // -3. The fraction is still kept in the record's real value.
    EXPECT_EQ(record->values[0].integer, -2);
    EXPECT_FLOAT_EQ(*record->values[0].real, -2.7f);
    EXPECT_EQ(record->values[1].integer, 0);
    EXPECT_FLOAT_EQ(*record->values[1].real, 0.001f);
    // Row 3 holds -0.25, which goes up to 0; rounding down would give -1.
    EXPECT_EQ(ReadStatisticRecord(v.lines, v.statCount, 3)->values[1].integer, 0);
}

// Each case spoils one thing in an otherwise good job. It must fail with the right outcome, say
// why, and leave no side file behind.
TEST(LabelsSideFile, MismatchesWriteNothing) {
    const auto dir = freshDir("labels_mismatch");
    const std::string images = fourImages(dir);
    struct Case {
        const char* name;
        Bytes labels;
        std::string csv;  // empty: no values
        Outcome outcome;
        // A part of the message that must occur somewhere in it, so the text around it, such as a
        // path, is not tied down.
        const char* says;
    };
    // Files that can be read but do not fit expect Problems; only the damaged one expects
    // Unreadable. The two number cases stop at different limits: 1e400 is past what a double holds
    // (about 1.8e308), while 3e10 is a good double but past 2147483647.
    const Case cases[] = {
        {"three labels", idxBytes(0x801, {3}, {1, 2, 3}), "", Outcome::Problems,
         "holds 3 labels, the image file 4 images"},
        {"not a label file", idxBytes(0x803, {4, 1, 1}, {1, 2, 3, 4}), "", Outcome::Problems,
         "is not a label file"},
        {"labels with trailing bytes", idxBytes(0x801, {4}, {1, 2, 3, 4, 5}), "", Outcome::Problems,
         "1 trailing bytes follow the announced data"},
        {"a number past a double", idxBytes(0x801, {4}, kLabels), "1\n2\n1e400\n4\n",
         Outcome::Problems, "1e400 is out of range"},
        {"labels cut short", idxBytes(0x801, {4}, {1, 2}), "", Outcome::Problems,
         "shorter than announced"},
        {"five rows", idxBytes(0x801, {4}, kLabels), "1\n2\n3\n4\n5\n", Outcome::Problems,
         "line 5 is one row more than the 4 images"},
        {"three rows", idxBytes(0x801, {4}, kLabels), "1\n2\n3\n", Outcome::Problems,
         "has 3 rows, the image file 4 images"},
        {"a word", idxBytes(0x801, {4}, kLabels), "1\n2\nthree\n4\n", Outcome::Problems,
         "line 3, column 1: \"three\" is not a number"},
        {"too large", idxBytes(0x801, {4}, kLabels), "1\n2\n3e10\n4\n", Outcome::Problems,
         "does not fit a 32-bit integer"},
        {"uneven", idxBytes(0x801, {4}, kLabels), "1,2\n2\n3,3\n4,4\n", Outcome::Problems,
         "line 2 has 1 columns, the first row 2"},
        {"damaged", Bytes{0x1F, 0x8B, 8, 0, 0, 0}, "", Outcome::Unreadable, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job for each case, so that no values file is carried over from the case before.
        LabelsJob job;
        job.images = images;
        job.labels = writeFile(dir / "labels.idx", c.labels);
        // An earlier case's values.csv may still be on the disk; it plays no part unless the job
        // names it.
        if (!c.csv.empty()) job.valuesCsv = writeText(dir / "values.csv", c.csv);
        const Result<void> result = writeLabelsSideFile(job).status();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        // The folder is shared by all the cases and never emptied between them, so a side file
        // written by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "set.txt"));
    }
}

TEST(LabelsSideFile, AnExistingSideFileIsReplacedOnlyWhenForced) {
    const auto dir = freshDir("labels_existing");
    LabelsJob job;
    job.images = fourImages(dir);
    job.labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, kLabels));
    writeText(dir / "set.txt", "mine");
    // Without force the refusal comes as Unwritable, not Problems: the input is good and only the
    // target is in the way.
    EXPECT_EQ(writeLabelsSideFile(job).status().outcome, Outcome::Unwritable);
    // The bytes are compared, not just the presence of the file, so a refusal that had already
    // emptied or cut it would be caught.
    EXPECT_EQ(readFile(dir / "set.txt"), (Bytes{'m', 'i', 'n', 'e'}));
    job.force = true;
    EXPECT_EQ(writeLabelsSideFile(job).status().outcome, Outcome::Done);
    // The old text was 4 bytes long, so any other size shows that it was replaced.
    EXPECT_NE(readFile(dir / "set.txt").size(), 4u);
}

TEST(LabelsSideFile, QmnistsExtendedLabelsGiveClassAndValueLines) {
    const auto dir = freshDir("labels_qmnist");
    LabelsJob job;
    job.images = fourImages(dir);
    // Column 0 repeats kLabels, and the next three columns differ from row to row, so a value
    // taken from the wrong row or column shows.
    job.labels =
        writeFile(dir / "qmnist-labels.idx", extendedLabelBytes({{7, 3, 100, 42, 0, 1, 2, 3},
                                                                 {0, 4, 200, 43, 0, 1, 2, 3},
                                                                 {255, 5, 300, 44, 0, 1, 2, 3},
                                                                 {3, 6, 400, 45, 0, 1, 2, 3}}));
    const Result<std::string> written = writeLabelsSideFile(job);
    const Result<void> r = written.status();
    const std::string sideFile = written.ok() ? *written : std::string();
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    const Viewer v = readAsTheViewerDoes(sideFile);
    // Each row has eight columns. The first becomes the label and the other seven become value
    // lines.
    EXPECT_EQ(v.statCount, 7);  // columns 1 to 7
    const auto record = ReadStatisticRecord(v.lines, v.statCount, 2);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->label, 255);
    // The two values below are read by index, so the test must stop here if they are not there.
    ASSERT_GE(record->values.size(), 2u);
    // values[i] holds column i + 1, since the class is not among the values: row 2 is 255, 5, 300,
    // so values[0] is 5 and values[1] is 300.
    EXPECT_EQ(record->values[0].integer, 5);    // the writer
    EXPECT_EQ(record->values[1].integer, 300);  // the second column

    // The same file is also given to inspectFile, so that both readers agree on what an extended
    // label file is.
    const Result<FileFacts> facts = inspectFile(job.labels);
    ASSERT_TRUE(facts.ok());
    EXPECT_TRUE(facts->isExtendedLabels());
    EXPECT_EQ(facts->wholeItems, 4u);
    EXPECT_EQ((*facts->classCounts)[255], 1u);
    EXPECT_TRUE(facts->problems.empty());

    // A class past a byte cannot be a label.
    job.labels = writeFile(dir / "bad-labels.idx", extendedLabelBytes({{7, 0, 0, 0, 0, 0, 0, 0},
                                                                       {256, 0, 0, 0, 0, 0, 0, 0},
                                                                       {1, 0, 0, 0, 0, 0, 0, 0},
                                                                       {2, 0, 0, 0, 0, 0, 0, 0}}));
    // The side file of the first run is still there. Without force the job could be refused for
    // that, and the class would not be what is tested.
    job.force = true;
    const Result<void> refused = writeLabelsSideFile(job).status();
    EXPECT_EQ(refused.outcome, Outcome::Problems);
    // Rows are counted from 0 here, so row 1 is the second one; the messages about a CSV count its
    // lines from 1.
    EXPECT_NE(refused.message.find("row 1 has the class 256, past 0-255"), std::string::npos)
        << refused.message;
}

TEST(LabelsSideFile, TheSideFileIsBesideTheSetInItsFolder) {
    const auto dir = freshDir("labels_beside");
    // The folder must exist before the sets are written into it.
    std::filesystem::create_directories(dir / "sub");
    const std::string labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, kLabels));
    struct Case {
        const char* set;   // inside dir
        const char* side;  // inside dir; empty: refused before any work
    };
    // The last three characters of the file's own name become txt, with no regard to a dot: a.idx
    // gives a.txt and abcd gives atxt. A name of three characters or fewer would have nothing of
    // its own left.
    const Case cases[] = {
        {"sub/a.idx", "sub/a.txt"},
        {"sub/abcd", "sub/atxt"},  // four characters: the first stays
        {"sub/abc", ""},           // the whole name would be "txt"
        {"sub/ab", ""},
        {"sub/a", ""},  // built from the whole path, "sutxt" landed in dir
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        LabelsJob job;
        job.images = writeFile(dir / c.set, idxBytes(0x803, {4, 2, 2}, patternData(4, 4)));
        job.labels = labels;
        const Result<std::string> written = writeLabelsSideFile(job);
        const Result<void> r = written.status();
        const std::string sideFile = written.ok() ? *written : std::string();
        // An empty side name marks a refusal; the checks after the continue are for those cases
        // only.
        if (*c.side) {
            ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
            EXPECT_EQ(sideFile, (dir / c.side).string());
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.side));
            continue;
        }
        EXPECT_EQ(r.outcome, Outcome::Usage);
        EXPECT_NE(r.message.find("3 characters or fewer"), std::string::npos) << r.message;
    }
    // Nothing but the sets, their side files and the labels.
    std::vector<std::string> names;
    // The walk takes in subfolders and keeps paths relative to dir, so a side file put in the
    // wrong folder appears as an extra name.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(e.path().lexically_relative(dir).string());
    // The walk gives its entries in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"labels.idx", "sub", "sub/a", "sub/a.idx", "sub/a.txt",
                                        "sub/ab", "sub/abc", "sub/abcd", "sub/atxt"}));
}

TEST(LabelsSideFile, ClassNamesLongerThanARecordHoldsAreRefused) {
    // At the largest index and label the longest name still fills one line of the viewer.
    const std::string longest(kMaxRecordName, 'n');
    // The largest index has 10 digits and the largest label 3, so nothing can make the text before
    // the name longer.
    const std::string record = statisticRecord(4294967295u, 255, {}, "", longest);
    const auto lines = splitTextLines(record);
    ASSERT_EQ(lines.size(), 2u);
    // "index=4294967295", a tab, "label=255" and a tab take 27 bytes; with a name of 970 bytes
    // that makes 997.
    EXPECT_EQ(lines[1].size(), 997u);

    const auto dir = freshDir("labels_long_names");
    struct Case {
        std::size_t length;
        Outcome outcome;
    };
    // The limit is tried on both sides: a name of exactly kMaxRecordName bytes is taken, and one
    // byte more is refused.
    for (const Case c :
         {Case{kMaxRecordName, Outcome::Done}, Case{kMaxRecordName + 1, Outcome::Usage}}) {
        SCOPED_TRACE(c.length);
        // The first turn writes a side file. Left in place, it would spoil the second turn's check
        // that none was written.
        std::filesystem::remove(dir / "set.txt");
        LabelsJob job;
        job.images = fourImages(dir);
        // Labels 0 and 1 alternate, so records with the short and the long name follow each other.
        job.labels = writeFile(dir / "labels.idx", idxBytes(0x801, {4}, {0, 1, 0, 1}));
        job.names = writeText(dir / "names.txt", "short\n" + std::string(c.length, 'x') + "\n");
        const Result<std::string> written = writeLabelsSideFile(job);
        const Result<void> r = written.status();
        const std::string sideFile = written.ok() ? *written : std::string();
        ASSERT_EQ(r.outcome, c.outcome) << r.message;
        if (c.outcome != Outcome::Done) {
            // The number is written out, so this also fixes kMaxRecordName at 970: a change of the
            // constant must be made here too.
            EXPECT_NE(r.message.find("the name of class 1 is 971 bytes"), std::string::npos)
                << r.message;
            EXPECT_FALSE(std::filesystem::exists(dir / "set.txt"));
            continue;
        }
        // Every record in its place, the long name whole in its listing.
        const Viewer v = readAsTheViewerDoes(sideFile);
        // A name broken over two lines would shift the records after it, so all four are checked,
        // not only those with the long name.
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto read = ReadStatisticRecord(v.lines, v.statCount, i);
            ASSERT_TRUE(read) << i;
            EXPECT_EQ(read->label, i % 2) << i;
        }
        EXPECT_EQ(statisticListing(v.lines, v.statCount, 3).back(),
                  "index=3\tlabel=1\t" + std::string(c.length, 'x'));
    }
}
