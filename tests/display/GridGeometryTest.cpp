// Cell sizes and column and row counts after loading, resizing, scale and plane switches.
#include "display/GridGeometry.h"

#include "display/CellRenderer.h"
#include "idx/ImageSet.h"

#include <gtest/gtest.h>

using namespace tesselo;

namespace {

// Checks the numbers that lay out the grid: cell sizes after loading and scaling, columns that
// fit, rows needed and the index of a cell's image. greySet supplies sets with counts and sizes
// but no pixel bytes. The size functions differ in the margins and planes they count, and the
// tests fix those differences with exact values. applyOldRgb is the one that changes its set, so
// its steps depend on the state left by the step before.
ImageSet greySet(std::uint32_t images, std::uint32_t x, std::uint32_t y, std::uint32_t planes = 1) {
    ImageSet set;
    set.Signature = planes == 1 ? 0x803 : 0x804;
    set.NumImages = images;
    set.SizeX = x;
    set.SizeY = y;
    set.Channels = planes;
    set.Dims = {images, y, x};
    return set;
}

}  // namespace

TEST(GridGeometry, ColumnsRoundToFivesAfterLoadingAndToTwosAfterAResize) {
    const ImageSet set = greySet(10000, 28, 28);
    const CellSize cell = loadedCellSize(set, {});
    EXPECT_EQ(cell.width, 28);
    EXPECT_EQ(cell.height, 28);
    // 925 / 28 is 33, which goes down to 30 as a multiple of 5 and to 32 as a multiple of 2.
    EXPECT_EQ(fittingColumns(925, cell.width, 5), 30);
    EXPECT_EQ(fittingColumns(925, cell.width, 2), 32);
}

TEST(GridGeometry, CellIndexIsRowTimesColumnsPlusColumn) {
    EXPECT_EQ(cellImageIndex(0, 0, 5), 0u);
    // Indexes run along a row first: 1 * 5 + 2 = 7.
    EXPECT_EQ(cellImageIndex(1, 2, 5), 7u);
    EXPECT_EQ(cellImageIndex(3, 0, 30), 90u);
}

TEST(GridGeometry, RowsAreTheImagesOverTheColumnsRoundedUp) {
    EXPECT_EQ(ceilingRows(60000, 30), 2000);
    // One image over 2000 full rows needs a row of its own.
    EXPECT_EQ(ceilingRows(60001, 30), 2001);
    EXPECT_EQ(ceilingRows(0, 30), 0);
    EXPECT_EQ(ceilingRows(7, 1), 7);
    // The image count is unsigned and can exceed int, so the rows stop at INT_MAX instead of
    // turning negative.
    EXPECT_EQ(ceilingRows(0xFFFFFFFF, 1), INT_MAX);
}

TEST(GridGeometry, ColumnWidthZeroKeepsTheCounts) {
    // No value means that nothing can be computed and the old count stands; it is not the same as
    // the 0 below, where the cells are merely too wide.
    EXPECT_EQ(fittingColumns(925, 0, 5), std::nullopt);
    // Cells wider than a fifth of the grid give no column; the grid then holds 1.
    EXPECT_EQ(fittingColumns(925, 6 * 200, 5), 0);
}

TEST(GridGeometry, EachOperationKeepsItsOwnMargins) {
    const ImageSet set = greySet(10, 28, 28);
    struct Case {
        const char* name;
        DisplayOptions options;
        CellSize loaded, scaled, bitmap;
    };
    // The margin is 12 pixels, not scaled. A statistic adds it to both sides in all three sizes: 2
    // * 28 + 12 = 68. Info adds it to the width alone on loading, to neither side on scaling, and
    // to both in the bitmap.
    const Case cases[] = {
        {"statistic at 2x", {.scale = 2, .statistic = true}, {68, 68}, {68, 68}, {68, 68}},
        {"info at 1x", {.scale = 1, .info = true}, {40, 28}, {28, 28}, {40, 40}},
        {"info at 2x", {.scale = 2, .info = true}, {68, 56}, {56, 56}, {68, 68}},
        {"none at 3x", {.scale = 3}, {84, 84}, {84, 84}, {84, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellSize loaded = loadedCellSize(set, c.options);
        const CellSize scaled = scaledCellSize(set, c.options);
        const CellSize bitmap = cellBitmapSize({28, 28, 1}, c.options);
        EXPECT_EQ(std::pair(loaded.width, loaded.height),
                  std::pair(c.loaded.width, c.loaded.height));
        EXPECT_EQ(std::pair(scaled.width, scaled.height),
                  std::pair(c.scaled.width, c.scaled.height));
        EXPECT_EQ(std::pair(bitmap.width, bitmap.height),
                  std::pair(c.bitmap.width, c.bitmap.height));
    }
}

TEST(GridGeometry, RgbSetRowHeightsDisagreeBetweenLoadAndScale) {
    const ImageSet set = greySet(10, 28, 28, 3);
    const DisplayOptions combined{.scale = 1, .rgbCombine = true};
    EXPECT_EQ(loadedCellSize(set, combined).height, 28);
    EXPECT_EQ(combinedRowHeight(set, combined), 28);
    // Without combining, the three planes stand one below the other: 3 * 28 = 84.
    EXPECT_EQ(combinedRowHeight(set, {.scale = 1}), 84);
    const DisplayOptions twice{.scale = 2, .rgbCombine = true};
    // Scaling counts all three planes even when combined, 28 * 3 * 2 = 168, while the bitmap is 28
    // * 2 = 56 high. Code that uses both must not take them as equal.
    EXPECT_EQ(scaledCellSize(set, twice).height, 168);
    EXPECT_EQ(cellBitmapSize({28, 28, 3}, twice).height, 56);
}

TEST(GridGeometry, OldRgbTogglesBetweenThirdAndWholeHeight) {
    ImageSet set = greySet(10, 28, 84);
    // The steps share one set: 84 rows become 3 planes of 28, then 1 of 84, then 3 of 28 again, so
    // switching loses nothing.
    const std::pair<bool, std::pair<std::uint32_t, std::uint32_t>> steps[] = {
        {true, {3, 28}}, {false, {1, 84}}, {true, {3, 28}}};
    for (const auto& [checked, expected] : steps) {
        ASSERT_TRUE(applyOldRgb(set, checked));
        EXPECT_EQ(set.Channels, expected.first);
        EXPECT_EQ(set.SizeY, expected.second);
        // The height follows one plane: 2 * 28 + 12 = 68 when checked, 2 * 84 + 12 = 180 when not.
        EXPECT_EQ(oldRgbRowHeight(set, {.scale = 2, .statistic = true}),
                  2 * int(expected.second) + 12);
    }
}

TEST(GridGeometry, OldRgbIgnoresOtherSignatures) {
    for (const std::uint32_t signature : {0x804u, 0x805u, 0u}) {
        ImageSet set = greySet(10, 28, 84, 3);
        // Only the signature bars the change here, since 84 rows would divide by three. A refusal
        // must leave planes and height as they were.
        set.Signature = signature;
        EXPECT_FALSE(applyOldRgb(set, true));
        EXPECT_EQ(set.Channels, 3u);
        EXPECT_EQ(set.SizeY, 84u);
    }
}
