// Cell sizes and column and row counts of the image grid. Each operation of the window has
// its own formula, and they deliberately differ: the column width counts both side-file
// margins after loading but only the statistic margin after a scale change; row heights
// count only the statistic margin; loading and scale changes round the column count down to
// a multiple of 5, a resize to a multiple of 2.
#pragma once

#include "display/DisplayOptions.h"

#include <cstdint>
#include <optional>

namespace tesselo {

struct ImageSet;

struct CellSize {
    int width = 0;
    int height = 0;
};

// After a file is opened: s*X + 12*any wide, k*s*Y + 12*stat high (k = 1 with RGB combine,
// else the plane count).
CellSize loadedCellSize(const ImageSet& set, const DisplayOptions& options);
// After a scale change: s*X + 12*stat wide, s*Y*planes + 12*stat high.
CellSize scaledCellSize(const ImageSet& set, const DisplayOptions& options);
// After "RGB combine" or "Invert colors": k*s*Y + 12*stat.
int combinedRowHeight(const ImageSet& set, const DisplayOptions& options);
// After "Old RGB": s*Y + 12*stat; planes do not enter.
int oldRgbRowHeight(const ImageSet& set, const DisplayOptions& options);

// Whole columns of `colWidth` that fit in `gridWidth`, rounded down to a multiple of
// `multiple`; nothing when the column width is 0 (the counts then stay as they are).
std::optional<int> fittingColumns(int gridWidth, int colWidth, int multiple);
// Rows needed for every image: NumImages div cols, plus one for a partial row.
int ceilingRows(std::uint32_t numImages, int colCount);

// Image index of grid cell (row, col): row x columns + col, in 32 bits. Image i thus lies
// in column i mod columns of row i div columns.
std::uint32_t cellImageIndex(int row, int col, int colCount);

// "Old RGB" reads a 0x803 set as three planes stacked in its Y size. Returns false, changing
// nothing, for any other signature.
bool applyOldRgb(ImageSet& set, bool checked);

}  // namespace tesselo
