// Grid arithmetic in 64 bits, clamped back to int where a widget needs it.
#include "display/GridMetrics.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tesselo {
namespace {

int far(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, -kFarCoordinate, kFarCoordinate));
}

int pitch(int size) {
    // The upper bound leaves room for the added line, and the result is at least 1, so dividing by
    // a pitch cannot divide by zero.
    return std::clamp(size, 0, INT_MAX - 1) + 1;
}

int fitting(int length, int pitch) {
    return std::max(1, std::max(length, 0) / pitch);
}

// Which cell of pitch `p` the viewport position `at` lies in, counted from `first`.
std::int64_t cellOf(int at, int p, int first) {
    // Integer division rounds towards zero, so -5 / 69 would name the first cell; negative
    // positions therefore get the cell before it.
    return std::int64_t{first} + (at < 0 ? -1 : at / p);
}

// With pitch 69, first 2 and count 10, the stretch 0 to 200 gives cells 2 to 4. An empty grid
// makes hi -1, below lo, and so returns the empty span.
CellSpan spanIn(int from, int to, int p, int first, int count) {
    const std::int64_t lo = std::max<std::int64_t>(cellOf(std::max(from, 0), p, first), 0);
    const std::int64_t hi = std::min<std::int64_t>(cellOf(to, p, first), count - 1);
    if (to < 0 || hi < lo) return {};
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

}  // namespace

int GridMetrics::pitchX() const {
    return pitch(colWidth);
}
int GridMetrics::pitchY() const {
    return pitch(rowHeight);
}

int GridMetrics::visibleCols() const {
    return fitting(viewWidth, pitchX());
}
int GridMetrics::visibleRows() const {
    return fitting(viewHeight, pitchY());
}

int GridMetrics::maxLeftCol() const {
    // Ten columns with 4 visible give 6, which shows columns 6 to 9; the result is 0 when all of
    // them fit.
    return std::max(0, colCount - visibleCols());
}
int GridMetrics::maxTopRow() const {
    return std::max(0, rowCount - visibleRows());
}

int GridMetrics::pageCols() const {
    // With 4 cells visible a page moves by 3, keeping one in view for continuity.
    return std::max(1, visibleCols() - 1);
}
int GridMetrics::pageRows() const {
    return std::max(1, visibleRows() - 1);
}

CellBox GridMetrics::cellBox(int col, int row) const {
    // Widened before subtracting and multiplying, then clamped. Cells scrolled off to the left get
    // negative positions: column 1 with leftCol 3 and pitch 69 lies at -138.
    return {far((std::int64_t{col} - leftCol) * pitchX()),
            far((std::int64_t{row} - topRow) * pitchY()),
            std::min(std::max(colWidth, 0), kFarCoordinate),
            std::min(std::max(rowHeight, 0), kFarCoordinate)};
}

std::optional<GridCell> GridMetrics::cellAt(int x, int y) const {
    // Needed before cellOf, which would turn a negative x into leftCol - 1, possibly a real column
    // that is scrolled out of view.
    if (x < 0 || y < 0) return std::nullopt;
    // Dividing by the pitch makes a grid line belong to the cell before it: with colWidth 68, x =
    // 68 still hits leftCol.
    const std::int64_t col = cellOf(x, pitchX(), leftCol);
    const std::int64_t row = cellOf(y, pitchY(), topRow);
    if (col >= colCount || row >= rowCount) return std::nullopt;
    return GridCell{static_cast<int>(col), static_cast<int>(row)};
}

CellSpan GridMetrics::colsIn(int from, int to) const {
    return spanIn(from, to, pitchX(), leftCol, colCount);
}
CellSpan GridMetrics::rowsIn(int from, int to) const {
    return spanIn(from, to, pitchY(), topRow, rowCount);
}

int GridMetrics::cellsRight() const {
    // Measured from the viewport's left edge, so it shrinks while scrolling: 10 columns, leftCol 7
    // and pitch 69 give 207.
    return far((std::int64_t{colCount} - leftCol) * pitchX());
}
int GridMetrics::cellsBottom() const {
    return far((std::int64_t{rowCount} - topRow) * pitchY());
}

}  // namespace tesselo
