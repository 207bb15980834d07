// Annotation positions are computed in 64 bits; one that a canvas cannot address is left out.
#pragma once

#include "basics/TextCanvas.h"

#include <climits>
#include <cstdint>
#include <string_view>

namespace tesselo {

inline void textOutAt(TextCanvas& canvas, std::int64_t x, std::int64_t y, std::string_view text) {
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return;
    canvas.TextOut(static_cast<int>(x), static_cast<int>(y), text);
}

}  // namespace tesselo
