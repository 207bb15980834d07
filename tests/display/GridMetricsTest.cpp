// The grid widget's arithmetic: pitch, visible cells, scroll range, page step, cell boxes
// and hits, with cell sizes up to the limits of int.
#include "display/GridMetrics.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tesselo;

// Checks GridMetrics as plain arithmetic, with no widget: a test fills in counts, cell sizes, view
// size and scroll position, then compares the derived values. Pitch, the cell size plus a line of
// one pixel, underlies the rest: visible cells, scroll range, boxes, hits and paint spans. Cells
// of INT_MAX and empty views are included because sums and products of such sizes would overflow
// or divide badly. Positions are relative to the view, whose corner shows cell leftCol, topRow.
TEST(GridMetrics, CountsStayInRangeForOrdinaryAndExtremeSizes) {
    // Worked for 28 x 28 cells in 925 x 538: the pitch is 29, so 31 columns and 18 rows fit whole.
    // The top row can go to 334 - 18 = 316, and a page is one less than what is visible, 30 and
    // 17.
    struct Counts {
        int pitchX, pitchY, visibleCols, visibleRows, maxLeft, maxTop, pageCols, pageRows;
    };
    struct Case {
        const char* name;
        GridMetrics m;
        Counts want;
    };
    // One row a case: the grid, then the counts it must give.
    // clang-format off
    const Case cases[] = {
        {"28 x 28 cells in 925 x 538",
         {.colCount = 30, .rowCount = 334, .colWidth = 28, .rowHeight = 28, .viewWidth = 925, .viewHeight = 538},
         {.pitchX = 29, .pitchY = 29, .visibleCols = 31, .visibleRows = 18, .maxLeft = 0, .maxTop = 316, .pageCols = 30, .pageRows = 17}},
        {"fewer rows than fit",
         {.colCount = 5, .rowCount = 2, .colWidth = 10, .rowHeight = 10, .viewWidth = 100, .viewHeight = 100},
         {.pitchX = 11, .pitchY = 11, .visibleCols = 9, .visibleRows = 9, .maxLeft = 0, .maxTop = 0, .pageCols = 8, .pageRows = 8}},
        {"cells larger than the view",
         {.colCount = 3, .rowCount = 3, .colWidth = 500, .rowHeight = 500, .viewWidth = 100, .viewHeight = 100},
         {.pitchX = 501, .pitchY = 501, .visibleCols = 1, .visibleRows = 1, .maxLeft = 2, .maxTop = 2, .pageCols = 1, .pageRows = 1}},
        {"zero-sized cells",
         {.colCount = 4, .rowCount = 4, .colWidth = 0, .rowHeight = 0, .viewWidth = 3, .viewHeight = 2},
         {.pitchX = 1, .pitchY = 1, .visibleCols = 3, .visibleRows = 2, .maxLeft = 1, .maxTop = 2, .pageCols = 2, .pageRows = 1}},
        {"cells of INT_MAX",
         {.colCount = 1, .rowCount = INT_MAX, .colWidth = INT_MAX, .rowHeight = INT_MAX, .viewWidth = 925, .viewHeight = 538},
         {.pitchX = INT_MAX, .pitchY = INT_MAX, .visibleCols = 1, .visibleRows = 1, .maxLeft = 0, .maxTop = INT_MAX - 1, .pageCols = 1, .pageRows = 1}},
        {"an empty viewport",
         {.colCount = 3, .rowCount = 3, .colWidth = 5, .rowHeight = 5, .viewWidth = 0, .viewHeight = -1},
         {.pitchX = 6, .pitchY = 6, .visibleCols = 1, .visibleRows = 1, .maxLeft = 2, .maxTop = 2, .pageCols = 1, .pageRows = 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The added line must not push INT_MAX over, so the pitch stays at INT_MAX; for cells of
        // size 0 it is 1, which keeps the divisions valid.
        EXPECT_EQ(c.m.pitchX(), c.want.pitchX);
        EXPECT_EQ(c.m.pitchY(), c.want.pitchY);
        // At least one cell counts as visible, even if it is larger than the view or the view is
        // empty.
        EXPECT_EQ(c.m.visibleCols(), c.want.visibleCols);
        EXPECT_EQ(c.m.visibleRows(), c.want.visibleRows);
        // Never below 0: 30 columns with room for 31 leave nothing to scroll.
        EXPECT_EQ(c.m.maxLeftCol(), c.want.maxLeft);
        EXPECT_EQ(c.m.maxTopRow(), c.want.maxTop);
        // At least 1, or paging would stand still when a single cell is visible.
        EXPECT_EQ(c.m.pageCols(), c.want.pageCols);
        EXPECT_EQ(c.m.pageRows(), c.want.pageRows);
    }
}

TEST(GridMetrics, CellBoxesFollowTheScrollPosition) {
    const GridMetrics m{.colCount = 30,
                        .rowCount = 100,
                        .colWidth = 28,
                        .rowHeight = 40,
                        .viewWidth = 925,
                        .viewHeight = 538,
                        .leftCol = 0,
                        .topRow = 10};
    EXPECT_EQ(m.cellBox(0, 10), (CellBox{0, 0, 28, 40}));
    // Column 2 starts at 2 * 29 = 58; row 11 is one below the top row, at 41. The box leaves out
    // the line, so it is 28 x 40.
    EXPECT_EQ(m.cellBox(2, 11), (CellBox{58, 41, 28, 40}));
    EXPECT_EQ(m.cellBox(0, 9), (CellBox{0, -41, 28, 40}));  // scrolled out above
    EXPECT_EQ(m.cellsRight(), 30 * 29);
    // Measured from the scrolled top: 100 - 10 rows remain, not 100.
    EXPECT_EQ(m.cellsBottom(), 90 * 41);
}

TEST(GridMetrics, BoxesOfHugeCellsStayInsideInt) {
    const GridMetrics m{.colCount = 1,
                        .rowCount = INT_MAX,
                        .colWidth = INT_MAX,
                        .rowHeight = INT_MAX,
                        .viewWidth = 925,
                        .viewHeight = 538,
                        .topRow = 5};
    const CellBox far = m.cellBox(0, INT_MAX - 1);
    // The true offset is far beyond int, so it is held at kFarCoordinate, as is the height.
    EXPECT_EQ(far.y, kFarCoordinate);
    EXPECT_EQ(far.height, kFarCoordinate);
    EXPECT_GT(INT_MAX - far.y, far.height);  // y + height cannot overflow
    // Row 0 lies five huge rows above the view, so the limit applies on the negative side too.
    EXPECT_EQ(m.cellBox(0, 0).y, -kFarCoordinate);
    EXPECT_EQ(m.cellsBottom(), kFarCoordinate);
    // The top row alone fills the view, so its last pixel still hits row 5.
    EXPECT_EQ(m.cellAt(10, 537), (GridCell{0, 5}));
}

TEST(GridMetrics, PointsHitTheirCellOrNone) {
    // The pitch is 11 by 21 and column 0 is scrolled out. Column 1 takes x from 0 to 10 and column
    // 2 from 11 to 21; row 0 takes y from 0 to 20 and row 1 from 21 to 41.
    const GridMetrics m{.colCount = 3,
                        .rowCount = 2,
                        .colWidth = 10,
                        .rowHeight = 20,
                        .viewWidth = 100,
                        .viewHeight = 100,
                        .leftCol = 1,
                        .topRow = 0};
    struct Case {
        int x, y;
        std::optional<GridCell> cell;
    };
    const Case cases[] = {
        {0, 0, GridCell{1, 0}},   {10, 20, GridCell{1, 0}},  // the lines belong to the cell before
        {11, 21, GridCell{2, 1}}, {22, 0, std::nullopt},     // past the last column
        {0, 42, std::nullopt},    {-1, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(m.cellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(GridMetrics, PaintAreasCoverTheCellsTheyTouch) {
    const GridMetrics m{.colCount = 10,
                        .rowCount = 10,
                        .colWidth = 9,
                        .rowHeight = 9,
                        .viewWidth = 100,
                        .viewHeight = 100,
                        .leftCol = 2,
                        .topRow = 0};
    // 100 pixels at a pitch of 10 would reach column 11, but the span ends at the last one, 9.
    EXPECT_EQ(m.colsIn(0, 99), (CellSpan{2, 9}));
    // Both ends are inclusive: 10 to 19 is exactly the second visible column, 2 + 1 = 3.
    EXPECT_EQ(m.colsIn(10, 19), (CellSpan{3, 3}));
    // Pixel 9 is the line of column 2, so a repaint of it must include that column.
    EXPECT_EQ(m.colsIn(9, 10), (CellSpan{2, 3}));
    EXPECT_EQ(m.rowsIn(0, 9), (CellSpan{0, 0}));
    EXPECT_EQ(m.rowsIn(95, 99), (CellSpan{9, 9}));
    const CellSpan none = m.rowsIn(-5, -1);
    // An empty span has last before first, so a loop from first to last does not run.
    EXPECT_LT(none.last, none.first);
}
