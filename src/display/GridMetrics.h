// The arithmetic of the grid widget, as plain data: cell pitch, visible cells, scroll range
// and page step, where a cell lies and which cell a point hits. Every sum of a cell size
// and its line is kept inside int, so no size a header can produce overflows it.
#pragma once

#include <optional>

namespace tesselo {

struct CellBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const CellBox&) const = default;
};

struct GridCell {
    int col = 0;
    int row = 0;
    bool operator==(const GridCell&) const = default;
};

// First and last index of the cells that a stretch of the viewport touches (last < first
// when none).
struct CellSpan {
    int first = 0;
    int last = -1;
    bool operator==(const CellSpan&) const = default;
};

// Coordinates are kept within this distance of the viewport, far past any screen, so that a
// position plus a size still fits an int.
inline constexpr int kFarCoordinate = 1 << 29;

struct GridMetrics {
    int colCount = 1;
    int rowCount = 1;
    int colWidth = 0;
    int rowHeight = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    int leftCol = 0;
    int topRow = 0;

    // A cell and the 1-pixel line after it.
    int pitchX() const;
    int pitchY() const;
    // Whole cells that fit in the viewport, at least 1.
    int visibleCols() const;
    int visibleRows() const;
    // Scroll ranges count whole columns and rows: the last ones can be brought into view.
    int maxLeftCol() const;
    int maxTopRow() const;
    // A page moves by the visible cells less one, at least one.
    int pageCols() const;
    int pageRows() const;

    // Where cell (col, row) lies in the viewport, grid lines excluded.
    CellBox cellBox(int col, int row) const;
    // The cell under a viewport point, or nothing outside the cells.
    std::optional<GridCell> cellAt(int x, int y) const;
    // The columns and rows that the viewport stretch [from, to] touches.
    CellSpan colsIn(int from, int to) const;
    CellSpan rowsIn(int from, int to) const;
    // Right and bottom edges of the last column and row (grid lines included).
    int cellsRight() const;
    int cellsBottom() const;
};

}  // namespace tesselo
