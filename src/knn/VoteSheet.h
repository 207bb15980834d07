// The suspects that knn found, drawn as a contact sheet: a row a suspect, most certain
// first, the suspect's cell then its neighbours' cells nearest first, each drawn by the
// viewer's cell renderer with its label (or its class's name where it fits), its number
// under it, and the vote in words at the row's end.
#pragma once

#include "basics/Bitmap.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "knn/Predictions.h"
#include "sets/ClassNames.h"
#include "sets/HeldImages.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tesselo {

struct SuspectSheetJob {
    const HeldImages* images = nullptr;
    // The bytes of image j of the neighbours' set.
    std::function<std::span<const std::uint8_t>(std::uint32_t)> neighbourImage{};
    const NeighbourTable* table = nullptr;
    std::span<const Suspect> suspects{};  // in the order drawn; at most what fits is drawn
    std::span<const std::uint8_t> labels{};
    std::span<const std::uint8_t> otherLabels{};
    const ClassNames* names = nullptr;
    DisplayOptions options{.scale = 2};
    std::uint32_t largestNumber = 0;  // of the images of either set, to make room for it
    // The number written under a neighbour's cell; none: its number in its set.
    std::function<std::uint32_t(std::uint32_t)> neighbourNumber{};
};

struct SuspectSheet {
    Bitmap sheet;
    std::uint32_t drawn = 0;
};

// Problems when a row would be wider than a sheet may be.
Result<SuspectSheet> drawSuspectSheet(const SuspectSheetJob& job, const CanvasFor& canvasFor);

// How wide the number `largest` is written under a cell.
int numberWidth(std::uint32_t largest, const CanvasFor& canvasFor);

// A usage error (-k or the scale is too large) when a suspect's row at these options, its
// columns at least `numberWidth` wide, would be wider than a sheet may be; asked before
// any search.
Result<void> suspectRowFits(const ImageShape& shape, const DisplayOptions& options, std::uint32_t k,
                            int numberWidth);

// The rows the sheet can hold, to fetch only their neighbours' images.
std::uint32_t suspectRowsThatFit(const ImageShape& shape, const DisplayOptions& options);

}  // namespace tesselo
