// The info file: parameter count, positions and the words of each image.
#include "sidefiles/Info.h"

#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;
using Lines = std::vector<std::string>;

namespace {

// Reads the record of one image and returns what drawing it writes. A lookup can succeed without a
// record; drawing then gets a null pointer and is expected to write nothing.
std::vector<WrittenText> drawn(const Lines& lines, std::uint32_t image, int scale = 1) {
    const InfoLookup lookup = ReadInfoRecord(lines, image);
    EXPECT_TRUE(lookup.result.ok());
    RecordingCanvas canvas;
    DrawInfoTexts(canvas, scale, lookup.record ? &*lookup.record : nullptr);
    return canvas.written;
}

}  // namespace

TEST(Info, ParameterCountOutsideZeroToTenAbandonsTheCell) {
    for (const char* count : {"Parameters=11", "Parameters=-1"}) {
        SCOPED_TRACE(count);
        const InfoLookup lookup = ReadInfoRecord({count, "1,1", "x", "w"}, 0);
        EXPECT_EQ(lookup.result.outcome, Outcome::Problems);
        // "Parameters=" has 11 characters, so the pointer moved on by 11 leaves "11" or "-1".
        EXPECT_NE(lookup.result.message.find(count + 11), std::string::npos);  // the count
        EXPECT_FALSE(lookup.record);
    }
    // Ten is the largest count accepted: ten positions, the line that is not read, then eleven
    // words for image 0.
    Lines ten{"Parameters=10"};
    for (int j = 0; j < 10; ++j) ten.push_back(std::to_string(j) + ",0");
    ten.push_back("unused");
    ten.push_back("a b c d e f g h i j k");
    const InfoLookup lookup = ReadInfoRecord(ten, 0);
    EXPECT_TRUE(lookup.result.ok());
    ASSERT_TRUE(lookup.record);
    EXPECT_EQ(lookup.record->texts.size(), 10u);  // the eleventh word is ignored
    EXPECT_EQ(lookup.record->texts.back().word, "j");
}

TEST(Info, WordsGoToTheirScaledPositions) {
    // Scale 2 turns 3,4 into 6,8 and 10,1 into 20,2. Spaces around numbers and between words do
    // not matter, and the third word has no position.
    const Lines lines{"Parameters=2", "3,4", " 10, 1", "not read", "  first   second  third"};
    EXPECT_EQ(drawn(lines, 0, 2), (std::vector<WrittenText>{{6, 8, "first"}, {20, 2, "second"}}));
}

TEST(Info, ImageLinesFollowTheUnreadLine) {
    // The words of image n are at index count + 2 + n: with two parameters, image 0 is at index 4.
    const Lines lines{"Parameters=2", "0,0", "5,0", "never", "a b", "c d"};
    EXPECT_EQ(drawn(lines, 0), (std::vector<WrittenText>{{0, 0, "a"}, {5, 0, "b"}}));
    EXPECT_EQ(drawn(lines, 1), (std::vector<WrittenText>{{0, 0, "c"}, {5, 0, "d"}}));
    EXPECT_TRUE(drawn(lines, 2).empty());  // no line for image 2
}

TEST(Info, WordsAreCutToNineCharacters) {
    // The second word has ten characters and loses its last.
    const Lines lines{"Parameters=2", "0,0", "0,9", "", "123456789 1234567890"};
    EXPECT_EQ(drawn(lines, 0),
              (std::vector<WrittenText>{{0, 0, "123456789"}, {0, 9, "123456789"}}));
}

TEST(Info, UnreadValuesLeaveTheirWordOut) {
    struct Case {
        const char* name;
        Lines lines;
        std::vector<WrittenText> texts;
    };
    // Words and positions are paired by place: when the first position cannot be read, "a" is left
    // out and "b" keeps 2,2 instead of moving up. None of these cases is an error, as drawn
    // checks.
    const Case cases[] = {
        {"no parameter line", {"Params=1", "0,0", "", "w"}, {}},
        {"zero parameters", {"Parameters=0", "", "w"}, {}},
        {"position without y", {"Parameters=2", "1", "2,2", "", "a b"}, {{2, 2, "b"}}},
        {"fewer words than parameters", {"Parameters=2", "1,1", "2,2", "", "a"}, {{1, 1, "a"}}},
        {"empty file", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.lines, 0), c.texts);
    }
}
