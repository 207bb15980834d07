// The pairs that dups found, drawn as a contact sheet: a row a pair, closest first, each
// image drawn by the viewer's own cell renderer, then their numbers, the distance and the
// labels in words.
#pragma once

#include "basics/Bitmap.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "jobs/Duplicates.h"

#include <cstdint>
#include <vector>

namespace tesselo {

struct PairSheetJob {
    const HeldImages* images = nullptr;
    const HeldImages* other = nullptr;  // the first set again for pairs within it
    std::vector<ImagePair> pairs{};
    const std::vector<std::uint8_t>* labels = nullptr;  // of `images`, when given
    const std::vector<std::uint8_t>* otherLabels = nullptr;
    std::uint32_t count = 50;  // pairs at most
    DisplayOptions options{.scale = 2};
};

struct PairSheet {
    Bitmap sheet;
    std::uint32_t drawn = 0;
};

Result drawPairSheet(const PairSheetJob& job, const CanvasFor& canvasFor, PairSheet& out);

}  // namespace tesselo
