// The statistic file: the count of value lines, records, texts and the listing.
#include "sidefiles/Statistic.h"

#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;
using Lines = std::vector<std::string>;

namespace {

// Title, then records of a label line and two value lines, separated by empty lines.
const Lines kTwoValueFile{
    "title", "index=0\tlabel=5",  "5\t-\t0.5", "3\t-\t0.25",
    "",      "index=1\tlabel=8",  "7\t-\t1.5", "2\t-\t2.5",
    "",      "index=2\tlabel=-1", "1\t-\t0",   "x\t-\t0",
};

}  // namespace

// Value lines start at entry 2, after the title and the first label line; their count is what the
// record lookups below take as their second argument.
TEST(Statistic, ValueLinesRunToTheFirstEmptyLineTwentyAtMost) {
    struct Case {
        const char* name;
        Lines lines;
        std::size_t count;
    };
    // Title, label line and 21 value lines: one value line more than the limit of 20.
    Lines twentyTwo{"t", "l"};
    for (int i = 0; i < 21; ++i) twentyTwo.push_back("1\t-\t1");
    const Case cases[] = {
        {"two value lines", kTwoValueFile, 2},
        {"entry 2 empty", {"t", "l", "", "x"}, 0},
        {"twenty at most", twentyTwo, 20},
        {"one record, no empty line", {"t", "l", "1\t-\t1", "2\t-\t2", "3\t-\t3"}, 3},
        {"spaces count as a line", {"t", "l", "  ", ""}, 1},
        {"empty file", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statisticValueLines(c.lines).size(), c.count);
    }
    EXPECT_EQ(statisticValueLines(kTwoValueFile), (Lines{"5\t-\t0.5", "3\t-\t0.25"}));
}

// With n value lines a record takes n + 2 entries, so its label line is entry 1 + index * (n + 2):
// for n = 2, record 1 is at 5 and record 3 would be at 13, past the 12 entries.
TEST(Statistic, RecordsAreFoundByPosition) {
    const auto first = ReadStatisticRecord(kTwoValueFile, 2, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, 8);
    ASSERT_EQ(first->values.size(), 2u);
    EXPECT_EQ(first->values[0].integer, 7);
    EXPECT_FLOAT_EQ(*first->values[1].real, 2.5f);

    const auto third = ReadStatisticRecord(kTwoValueFile, 2, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->label, -1);
    EXPECT_EQ(third->values[1].integer, std::nullopt);  // "x" does not match

    EXPECT_FALSE(ReadStatisticRecord(kTwoValueFile, 2, 3));
    EXPECT_FALSE(ReadStatisticRecord({}, 0, 0));
    // The largest 32-bit index must find nothing either, though its position does not fit in 32
    // bits.
    EXPECT_FALSE(ReadStatisticRecord(kTwoValueFile, 2, 0xFFFFFFFF));
}

// The label and the integers are drawn, the reals are not. The label stands 2 right of the scaled
// width: 28 * 2 + 2 = 58. The values start 16 left of that width, 18 apart, with y 2 less than the
// drawn height: 28 * 2 - 2 = 54, or 3 * 32 - 2 = 94 when three planes are stacked.
TEST(Statistic, TextsGoBesideAndUnderTheImageAtItsScale) {
    const StatisticRecord record{5, {{7, 1.f}, {3, 2.f}}};
    struct Case {
        const char* name;
        int scale;
        StatisticPlacement placement;
        std::vector<WrittenText> texts;
    };
    const Case cases[] = {
        {"grey 28 x 28 at 2x",
         2,
         {{28, 28, 1}, false},
         {{58, 0, "5"}, {40, 54, "7"}, {58, 54, "3"}}},
        {"three planes combined",
         1,
         {{28, 32, 3}, true},
         {{30, 0, "5"}, {12, 30, "7"}, {30, 30, "3"}}},
        {"three planes stacked",
         1,
         {{28, 32, 3}, false},
         {{30, 0, "5"}, {12, 94, "7"}, {30, 94, "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        DrawStatisticTexts(canvas, c.scale, &record, c.placement);
        EXPECT_EQ(canvas.written, c.texts);
    }
}

TEST(Statistic, ValuesNotReadAreNotDrawn) {
    RecordingCanvas canvas;
    const StatisticRecord partial{std::nullopt, {{std::nullopt, std::nullopt}}};
    DrawStatisticTexts(canvas, 1, &partial, {{28, 28, 1}, false});
    EXPECT_TRUE(canvas.written.empty());
    const StatisticRecord labelOnly{-1, {}};
    DrawStatisticTexts(canvas, 1, &labelOnly, {{28, 28, 1}, false});
    EXPECT_EQ(canvas.written, (std::vector<WrittenText>{{30, 0, "-1"}}));
    DrawStatisticTexts(canvas, 1, nullptr, {{28, 28, 1}, false});
    // The canvas keeps the text of the call before, so a count still at 1 shows that a null record
    // draws nothing.
    EXPECT_EQ(canvas.written.size(), 1u);
}

TEST(Statistic, ASelectedRecordIsListedWithItsValueLinesNumbered) {
    Lines lines;
    for (int i = 0; i < 16; ++i) lines.push_back("e" + std::to_string(i));
    // Record 3 starts at entry 3 * (2 + 2) = 12, its separator; the label line follows, then the
    // value lines numbered from 0. Record 4 would start at 16, the end, and gives nothing.
    EXPECT_EQ(statisticListing(lines, 2, 3), (Lines{"e12", "e13", "0\te14", "1\te15"}));
    EXPECT_EQ(statisticListing(lines, 2, 4), Lines{});
    EXPECT_EQ(statisticListing({"a", "b", "c"}, 0, 1), Lines{"c"});
    EXPECT_EQ(statisticListing(lines, 20, 0).size(), 16u);
}
