// A pair the search finds: two images' numbers and their exact distance, what every report
// of dups and the page are written from.
#pragma once

#include "measure/SquaredDistance.h"

#include <cstdint>

namespace tesselo {

struct ImagePair {
    std::uint32_t a = 0;        // in the first set
    std::uint32_t b = 0;        // in the second set, or the first (a < b)
    std::uint64_t squares = 0;  // the sum of the squared byte differences

    double rms(std::uint32_t imageBytes) const { return rootMeanSquare(squares, imageBytes); }
    bool operator==(const ImagePair&) const = default;
};

}  // namespace tesselo
