// The neighbours a `knn --neighbours` run wrote, read back into the table they came from, so
// that the vote can be taken again (with labels a curator has since fixed) without a search.
#pragma once

#include "basics/Result.h"
#include "neighbours/Neighbours.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

struct NeighbourRows {
    std::uint32_t images = 0;      // rows the file must hold: one an image, in order
    std::uint32_t candidates = 0;  // images of the neighbours' set
    bool withinOneSet = false;     // then an image is never its own neighbour
    std::uint32_t k = 0;           // neighbours taken, the first of each row; 0: all it has
    std::uint32_t imageBytes = 0;  // to turn a distance back into a sum of squares
    // The neighbours' set's images by their numbers in the file they came from, when the
    // file was written with them; empty: the set's own numbers.
    const std::vector<std::uint32_t>* numbers = nullptr;
};

// Each row as the file orders it, nearest first, its distances as the file holds them
// (3 decimals, so rows whose distances tie there keep the file's order). Unreadable naming
// the line when the file is not such a CSV or a row is malformed; Usage when it holds
// fewer neighbours an image than asked, or rows for another count of images.
Result<NeighbourTable> readNeighbourRows(const std::string& path, const NeighbourRows& how);

}  // namespace tesselo
