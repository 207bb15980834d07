// The pairs that dups found, drawn as a contact sheet: a row a pair, closest first, each
// image drawn by the viewer's own cell renderer, then their numbers, the distance and the
// labels in words, and their classes' names when given.
#pragma once

#include "basics/Bitmap.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "dups/PairSearch.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <vector>

namespace tesselo {

struct PairSheetJob {
    const HeldImages* images = nullptr;
    std::vector<ImagePair> pairs{};        // a row each, in this order
    const HeldImages* partners = nullptr;  // the second image of each pair, in that order
    const std::vector<std::uint8_t>* labels = nullptr;  // of `images`, when given
    const std::vector<std::uint8_t>* otherLabels = nullptr;
    const ClassNames* names = nullptr;  // a line of the labels' names, with labels
    DisplayOptions options{.scale = 2};
};

// How many rows of pairs of images of this shape a sheet holds at most, with a line of names
// when `named`.
std::uint32_t pairRowsThatFit(const ImageShape& shape, const DisplayOptions& options,
                              bool named = false);

struct PairSheet {
    Bitmap sheet;
    std::uint32_t drawn = 0;
};

Result<PairSheet> drawPairSheet(const PairSheetJob& job, const CanvasFor& canvasFor);

}  // namespace tesselo
