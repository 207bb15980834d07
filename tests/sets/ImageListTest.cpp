// The image numbers of a list, or of a CSV's column, in the file's order, and the file and
// line each problem names.
#include "sets/ImageList.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

TEST(ImageList, NumbersOfAListOrAColumnInTheFilesOrder) {
    const auto dir = freshDir("image_list");
    // Column b holds 7, 3, 3: the repeated 3 must come through twice.
    const std::string dups = writeText(dir / "dups.csv", "a,b,rms\n0,7,0.000\n2,3,1.5\n0,3,2\n");
    // The blank line is passed over and the second 9 is kept. Reading a list does not refuse
    // repeats; a caller that minds them has to do so itself.
    const std::string plain = writeText(dir / "list.txt", "9\n\n1\n9\n");
    // Gathers the numbers as the reader hands them over. The callback's empty string accepts a
    // number; any other text would refuse it with that reason. With 10 images, 9 is the largest
    // number accepted. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto listed = [](const std::string& file, const std::optional<std::string>& column) {
        std::vector<std::uint32_t> images;
        const Result<void> r = readImageList(file, column, 10, [&](std::uint32_t i) {
            images.push_back(i);
            return std::string();
        });
        EXPECT_TRUE(r.ok()) << r.message;
        return images;
    };
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(listed(plain, std::nullopt), (V{9, 1, 9}));
    EXPECT_EQ(listed(dups, "b"), (V{7, 3, 3}));
}

TEST(ImageList, ProblemsNameTheFileAndTheLine) {
    const auto dir = freshDir("image_list_problems");
    struct Case {
        std::string text;
        std::optional<std::string> column;
        // A part of the message, starting after the directory, which differs from run to run.
        std::string says;
    };
    const Case cases[] = {
        {"1\n10\n", {}, "list\", line 2: image 10 is past the last image (10 images)"},
        {"1\n18446744073709551616\n",
         {},
         "list\", line 2: image 18446744073709551616 is past the last image (10 images)"},
        {"index\n1\nx\n", {}, "list\", line 3: \"x\" is not an image number"},
        {"1\n-2\n", {}, "list\", line 2: \"-2\" is not an image number"},
        {"a,b\n1,2\n3\n", "b", "list\", line 3: it has no column 2"},
        {"a,b\n1,2\n", "c", "has no column \"c\"; its columns: a, b"},
        {"a,b,b\n1,2,3\n", "b", "list\" names the column \"b\" more than once: columns 2 and 3"},
        {"1\n2\n", "b", "has no header line, so no column is named \"b\""},
        {"a\n\"1\n", {}, "list\", line 2: a quote is not closed"},
        {"4\n5\n", {}, "list\", line 2: five is refused"},
        {"\"a,b\n1,2\n", "b", "list\", line 1: a quote is not closed"},
        {std::string("\x1f\x8b\x08\0\x05\n", 6), {}, "list\", line 1: a NUL byte"},
        {std::string("\xff\xfe"
                     "5\0\r\0\n\0",
                     8),
         {},
         "list\", line 1: a NUL byte"},
        {std::string("3\n4\0\n", 5), {}, "list\", line 2: a NUL byte: lists and CSVs are"},
    };
    for (const Case& c : cases) {
        const std::string file = writeText(dir / "list", c.text);
        const Result<void> r = readImageList(file, c.column, 10, [](std::uint32_t i) {
            return i == 5 ? std::string("five is refused") : std::string();
        });
        EXPECT_EQ(r.outcome, Outcome::Problems) << c.says;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
    // A directory can be named but not read as a list, so the outcome is Unreadable and not
    // Problems, which is for faults in the text.
    EXPECT_EQ(
        readImageList(dir.string(), std::nullopt, 10, [](std::uint32_t) { return ""; }).outcome,
        Outcome::Unreadable);
}

// A CSV whose header names images in more than one of the columns the finders write (a pair's
// two images; an image and its neighbours) says nothing of which to take without --column: a
// usage error naming them. One such column, or a column named, is read as it is.
TEST(ImageList, SeveralImageColumnsNeedAColumnNamed) {
    const auto dir = freshDir("image_list_columns");
    // The label, predicted and rms columns do not count as naming images: index and nearest clash,
    // while index beside label is read without a column named. Repeated numbers, as in the two
    // rows for image 3, are handed over twice.
    const struct {
        std::string text;
        std::optional<std::string> column;
        std::string says;  // empty: read
        std::vector<std::uint32_t> images;
    } cases[] = {
        {"a,b,rms\n1,2,0.500\n", {}, "names images in several columns (a, b): say which", {}},
        {"a,b,rms,label_a,label_b\n1,2,0.500,3,3\n", "b", "", {2}},
        {"index,label,predicted,agree,nearest,rms\n4,1,2,0,7,9.000\n", {}, "(index, nearest)", {}},
        {"index,neighbour_1,neighbour_2,rms_1,rms_2\n4,5,6,1.0,2.0\n",
         {},
         "(index, neighbour_1, neighbour_2)",
         {}},
        {"index,label,predicted,agree,nearest,rms\n4,1,2,0,7,9.000\n", "index", "", {4}},
        {"index,check,value\n3,blank,0.000\n3,faint,0.100\n", {}, "", {3, 3}},
        {"index,decision,label\n8,relabel,2\n", {}, "", {8}},
        {"a\n5\n", {}, "", {5}},
    };
    for (const auto& c : cases) {
        const std::string file = writeText(dir / "list.csv", c.text);
        std::vector<std::uint32_t> images;
        const Result<void> r = readImageList(file, c.column, 10, [&](std::uint32_t i) {
            images.push_back(i);
            return std::string();
        });
        if (c.says.empty()) {
            EXPECT_TRUE(r.ok()) << c.text << r.message;
            EXPECT_EQ(images, c.images) << c.text;
        } else {
            EXPECT_EQ(r.outcome, Outcome::Usage) << c.text;
            EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
            // The refusal has to come before the first row: a caller that acts on numbers as they
            // arrive must not have received some from a guessed column.
            EXPECT_TRUE(images.empty()) << c.text;
        }
    }
}
