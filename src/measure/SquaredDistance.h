// The distance of the searches: the sum of the squared differences of two images' bytes,
// which the root-mean-square difference is the square root of over the byte count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tesselo {

// Given up (returning more than `limit`) once past it, a part at a time.
inline std::uint64_t squaredDistance(const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                                     std::uint64_t limit = UINT64_MAX) {
    std::uint64_t total = 0;
    for (std::size_t start = 0; start < n; start += 256) {
        const std::size_t end = std::min(n, start + 256);
        std::uint32_t part = 0;  // 256 x 255^2 fits 32 bits
        for (std::size_t k = start; k < end; ++k) {
            const int d = int{a[k]} - int{b[k]};
            part += static_cast<std::uint32_t>(d * d);
        }
        total += part;
        if (total > limit) return total;
    }
    return total;
}

// The root-mean-square byte difference of two images `squares` apart.
inline double rootMeanSquare(std::uint64_t squares, std::uint32_t imageBytes) {
    return std::sqrt(static_cast<double>(squares) / std::max<std::uint32_t>(imageBytes, 1));
}

// That distance as every list writes it: three decimals ("12.345").
inline std::string rmsText(std::uint64_t squares, std::uint32_t imageBytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rootMeanSquare(squares, imageBytes));
    return text;
}

}  // namespace tesselo
