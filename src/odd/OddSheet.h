// The images odd flagged, drawn as a contact sheet: each check's images together, from a
// row of their own, each cell drawn by the viewer's own cell renderer with its label (or its
// class's name where it fits), and its number and check under it.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "display/DisplayOptions.h"
#include "display/GridGeometry.h"
#include "display/RenderCell.h"
#include "idx/ImageShape.h"
#include "odd/Measures.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tesselo {

struct OddCell {
    std::uint32_t index = 0;
    Check check = Check::Blank;
};

struct OddLayout {
    CellSize cell{};
    int columnWidth = 0;  // the cell's, or the widest text under it
    int columns = 0;
    int rowHeight = 0;  // the cell and two lines of text
    int rows = 0;       // that a sheet holds at most
};

// How wide the texts under a cell are at most: the check's names, the number `largest`.
int oddTextWidth(std::uint32_t largest, const CanvasFor& canvasFor);

// A usage error when not even one cell fits a sheet at these options; asked before any
// image is read.
Result<OddLayout> oddLayoutOf(const ImageShape& shape, const DisplayOptions& options,
                              int textWidth);

// How many of `cells`, from the first, the sheet holds: each check starts a row.
std::size_t oddCellsThatFit(std::span<const OddCell> cells, const OddLayout& layout);

struct OddSheetJob {
    ImageShape shape{};
    std::span<const OddCell> cells{};  // each check's together; at most what fits is drawn
    std::function<std::span<const std::uint8_t>(std::uint32_t)> image{};  // the bytes of image i
    std::span<const std::uint8_t> labels{};                               // of every image
    const ClassNames* names = nullptr;
    DisplayOptions options{.scale = 2};  // statistic set with labels
    OddLayout layout{};
};

struct OddSheet {
    Bitmap sheet;
    std::uint32_t drawn = 0;
};

OddSheet drawOddSheet(const OddSheetJob& job, const CanvasFor& canvasFor);

}  // namespace tesselo
