// A contact sheet: images drawn by the viewer's own cell renderer, laid out row by row as
// the grid lays them (image i at column i mod columns), with the grid's 1-pixel lines
// between the cells, so that each cell is the cell the window shows with these options.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "files/Progress.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

// The usual limit of a sprite sheet, on either side.
inline constexpr int kMaxSheetSide = 8192;

struct MontageJob {
    std::string images{};
    std::optional<std::string> labels{};  // drawn as the statistic annotation
    std::uint32_t first = 0;
    std::optional<std::uint32_t> count{};  // default: all from `first` that fit
    int columns = 30;
    DisplayOptions options{};  // scale, rgbCombine, invert; statistic follows `labels`
    bool transpose = false;    // each image's rows become columns (EMNIST's files)
    // With labels: a class's name stands under its cell where it fits the cell's width,
    // in place of the label's number beside it.
    std::optional<ClassNames> names{};
    std::optional<std::string> caption{};  // a line of text at the top of the sheet
    Progress progress{};                   // cells drawn
};

struct Montage {
    Bitmap sheet;
    std::uint32_t drawn = 0;
    std::uint32_t leftOut = 0;  // asked for (or there) but past the sheet's limit
    // With names: the cells with a name, those whose name did not fit, and when most did
    // not, the smallest scale whose cells hold every name drawn (none when not even 6's).
    std::uint32_t named = 0;
    std::uint32_t namesCut = 0;
    std::optional<int> namesFitFrom{};
};

Result<Montage> composeMontage(const MontageJob& job, const CanvasFor& canvasFor);

}  // namespace tesselo
