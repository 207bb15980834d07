// The display switches of the window (scale, side-file boxes, RGB combine, invert), read
// when an operation runs, and the two rules that every cell size shares.
#pragma once

#include "idx/ImageShape.h"

#include <cstdint>

namespace tesselo {

// Room for the annotation texts, right of and below the image.
inline constexpr int kMargin = 12;

struct DisplayOptions {
    int scale = 1;  // 1 to 6
    bool statistic = false;
    bool info = false;
    bool rgbCombine = false;
    bool invert = false;

    // The margin of the cell bitmap: there when either side file is shown.
    int margin() const { return (statistic || info) ? kMargin : 0; }
    // Planes shown one below the other: one combined picture with RGB combine, else all.
    std::uint32_t planesShown(const ImageShape& shape) const {
        return rgbCombine ? 1 : shape.Channels;
    }
};

}  // namespace tesselo
