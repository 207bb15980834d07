// Every rule compares whole numbers; the one square root is taken of a whole number and
// corrected to its exact floor.
#include "odd/Measures.h"

#include <algorithm>
#include <cmath>

namespace tesselo {
namespace {

// Both bytes promote to int, so the larger must come first: a negative difference returned as
// unsigned would wrap to a huge weight.
unsigned distance(std::uint8_t a, std::uint8_t b) {
    return a > b ? a - b : b - a;
}

// The same ordering for 128-bit values, which are unsigned and would wrap below zero.
Wide absoluteDifference(Wide a, Wide b) {
    return a > b ? a - b : b - a;
}

std::uint64_t floorSqrt(std::uint64_t n) {
    // A double holds 53 bits, so a larger n is rounded before its root is taken; the loops below
    // then step down and up until root^2 <= n < (root + 1)^2. That next square must itself fit 64
    // bits.
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && root * root > n) --root;
    while ((root + 1) * (root + 1) <= n) ++root;
    return root;
}

// Guards ringBackground and inkOf, which index by the shape's sides alone and would read past the
// end of a shorter span.
bool fits(std::span<const std::uint8_t> image, const ImageShape& shape) {
    return image.size() == shape.imageBytes() && !image.empty();
}

}  // namespace

std::string thousandthsText(std::uint64_t thousandths) {
    // The remainder loses its leading zeros as a number, so they are put back: 1050 gives "1", one
    // "0" and "50", hence "1.050".
    const std::string fraction = std::to_string(thousandths % 1000);
    return std::to_string(thousandths / 1000) + "." + std::string(3 - fraction.size(), '0') +
           fraction;
}

std::string_view nameOf(Check check) {
    // Indexed by the value of Check, so the names must stand in the enum's order, one for each.
    static constexpr std::array<std::string_view, kChecks> names{"blank", "faint", "inverted",
                                                                 "off-centre", "outlier"};
    return names[static_cast<std::size_t>(check)];
}

std::optional<std::uint8_t> blankValue(std::span<const std::uint8_t> image) {
    // Also keeps front() off an empty span.
    if (image.size() < 2) return std::nullopt;
    const std::uint8_t first = image.front();
    if (std::any_of(image.begin(), image.end(), [first](std::uint8_t b) { return b != first; }))
        return std::nullopt;
    return first;
}

std::uint8_t ringBackground(std::span<const std::uint8_t> image, const ImageShape& shape) {
    if (!fits(image, shape)) return 0;
    std::array<std::uint64_t, 256> counts{};
    const std::uint64_t width = shape.SizeX, height = shape.SizeY;
    for (std::uint64_t plane = 0; plane < shape.Channels; ++plane) {
        const auto row = image.subspan(plane * width * height);
        for (std::uint64_t x = 0; x < width; ++x) {
            ++counts[row[x]];
            // In an image one row high the top row is the bottom row too, and would be counted
            // twice.
            if (height > 1) ++counts[row[(height - 1) * width + x]];
        }
        // Starts at 1 and stops before the last row, whose corners the loop above has counted. A
        // 28 x 28 plane gives 2 x 28 + 2 x 26 = 108 pixels.
        for (std::uint64_t y = 1; y + 1 < height; ++y) {
            ++counts[row[y * width]];
            if (width > 1) ++counts[row[y * width + width - 1]];
        }
    }
    return lowerMedian(counts);
}

std::uint8_t lowerMedian(const std::array<std::uint64_t, 256>& counts) {
    std::uint64_t total = 0;
    for (const std::uint64_t c : counts) total += c;
    if (total == 0) return 0;
    // The rank counts from 0 and rounds down: of four values it is 1, the second smallest. A total
    // of 0 has returned already, as total - 1 would wrap.
    const std::uint64_t rank = (total - 1) / 2;
    std::uint64_t below = 0;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        below += counts[value];
        // The first value whose running count passes the rank holds the median: with two 10s and
        // two 20s the rank is 1, and the count reaches 2 at 10.
        if (below > rank) return static_cast<std::uint8_t>(value);
    }
    return 255;  // not reached: the ranks end inside the counts
}

bool hasInside(const ImageShape& shape) {
    return shape.SizeX >= 3 && shape.SizeY >= 3;
}

bool onOtherSides(std::uint8_t a, std::uint8_t b) {
    return (a >= 128) != (b >= 128);
}

// All planes add to one total and one pair of positions, so the channels share a single centre of
// mass. An image that does not fit its shape gives no ink.
Ink inkOf(std::span<const std::uint8_t> image, const ImageShape& shape, std::uint8_t background) {
    Ink ink;
    if (!fits(image, shape)) return ink;
    const std::uint64_t width = shape.SizeX, height = shape.SizeY;
    std::size_t at = 0;
    for (std::uint64_t plane = 0; plane < shape.Channels; ++plane) {
        for (std::uint64_t y = 0; y < height; ++y) {
            // Summed by row, so that the 128-bit product with y is taken once a row rather than
            // once a pixel.
            std::uint64_t row = 0;
            for (std::uint64_t x = 0; x < width; ++x, ++at) {
                const unsigned weight = distance(image[at], background);
                if (weight == 0) continue;
                row += weight;
                ink.atX += weight * (2 * x + 1);  // under 2^41: one product in 64 bits
            }
            ink.total += row;
            ink.atY += Wide{row} * (2 * y + 1);
        }
    }
    return ink;
}

bool isFaint(std::uint64_t ink, std::uint64_t classMedian) {
    // Strictly under: with a median of 800, ink 99 is faint (792) and ink 100 is not (800). A
    // median of 0 makes no image faint.
    return Wide{ink} * 8 < classMedian;
}

std::uint64_t faintThousandths(std::uint64_t ink, std::uint64_t classMedian) {
    if (classMedian == 0) return 0;
    return static_cast<std::uint64_t>(Wide{ink} * 1000 / classMedian);
}

Offset offsetOf(const Ink& ink, const ImageShape& shape) {
    // Without ink there is no centre of mass, and the scale divided by below would be 0.
    if (ink.total == 0) return {};
    Offset offset;
    // Across: |atX / total - width| half pixels from the centre, against 2/5 of the width.
    for (const auto& [at, side] : {std::pair{ink.atX, shape.SizeX}, {ink.atY, shape.SizeY}}) {
        // The image's centre lies `side` half pixels from its edge; multiplying it by the total,
        // rather than dividing `at`, keeps the comparison exact.
        const Wide scale = Wide{side} * ink.total;
        const Wide away = absoluteDifference(at, scale);
        // One pixel of weight 1 at x = 20 in a width of 28 has at = 41, scale = 28 and away = 13:
        // 65 > 56, so it is off, by 1000 x 13 / 56 = 232 thousandths. At x = 19, 55 is not.
        offset.off = offset.off || 5 * away > 2 * scale;
        offset.thousandths =
            std::max(offset.thousandths, static_cast<std::uint64_t>(1000 * away / (2 * scale)));
    }
    return offset;
}

Wide scaledSquares(std::span<const std::uint8_t> image, std::span<const std::uint64_t> sums,
                   std::uint64_t count) {
    Wide total = 0;
    const std::size_t n = std::min(image.size(), sums.size());
    for (std::size_t k = 0; k < n; ++k) {
        // Scaling the byte by the count spares dividing the sum. In a class of two images with
        // bytes 10 and 20 the sum is 30, and the first is |20 - 30| = 10 away: 100, or 5^2 x 2^2.
        const std::uint64_t scaled = count * image[k];
        const std::uint64_t away = scaled > sums[k] ? scaled - sums[k] : sums[k] - scaled;
        total += Wide{away} * away;
    }
    return total;
}

std::uint32_t rmsThousandths(Wide scaled, std::uint64_t count, std::uint64_t bytes) {
    if (count == 0 || bytes == 0) return 0;
    const Wide whole = Wide{count} * count * bytes;
    // floor(10^6 x scaled / whole) without passing 128 bits: the quotient and the remainder
    // apart.
    const Wide millionths = 1000000 * (scaled / whole) + 1000000 * (scaled % whole) / whole;
    // Rounding down before the root does not change the root's floor. A scaled distance of 100
    // with count 2 and 1 byte gives 25000000 millionths, so 5000, a difference of 5.000.
    return static_cast<std::uint32_t>(floorSqrt(static_cast<std::uint64_t>(millionths)));
}

std::uint64_t lowerMedian(std::vector<std::uint64_t>& values) {
    if (values.empty()) return 0;
    // nth_element puts just this rank in its place, without a full sort; with an even number of
    // values it is the lower of the two middle ones.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

Fence fenceOf(std::vector<std::uint32_t>& distances) {
    // Must come first: size() - 1 would wrap on an empty vector.
    if (distances.empty()) return {};
    const std::size_t last = distances.size() - 1;
    // Adding 3 before the division by 4 rounds up: of ten distances `last` is 9, so Q3 is at rank
    // 7 and Q1 at rank 2.
    const auto upper = distances.begin() + static_cast<std::ptrdiff_t>((3 * last + 3) / 4);
    std::nth_element(distances.begin(), upper, distances.end());
    const auto lower = distances.begin() + static_cast<std::ptrdiff_t>(last / 4);
    // After the first call what lies before `upper` is no larger than it, so Q1 is sought there
    // alone and Q3 stays put. With one distance both ranks are 0 and the range is empty.
    std::nth_element(distances.begin(), lower, upper);
    return {.q1 = *lower, .q3 = *upper};
}

std::vector<Flag> mostTelling(const std::vector<Flag>& flags, Check check) {
    std::vector<Flag> of;
    for (const Flag& f : flags)
        if (f.check == check) of.push_back(f);
    std::stable_sort(of.begin(), of.end(), [check](const Flag& a, const Flag& b) {
        // Only a differing measure decides here; equal ones fall through to the image number, as
        // do all blank and inverted flags.
        if (check == Check::Faint && a.thousandths != b.thousandths)
            return a.thousandths < b.thousandths;
        if ((check == Check::OffCentre || check == Check::Outlier) &&
            a.thousandths != b.thousandths)
            return a.thousandths > b.thousandths;
        return a.index < b.index;
    });
    return of;
}

}  // namespace tesselo
