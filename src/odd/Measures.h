// The measures odd takes of each image and the rules that flag it, all in whole numbers so
// that no rounding decides a flag; a measure is said in thousandths, rounded down.
#pragma once

#include "idx/ImageShape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// Sums of squares of a whole set's bytes pass 64 bits: 128 bits hold them exactly.
__extension__ typedef unsigned __int128 Wide;

// In the order of their names, which is the CSV's order within an image.
enum class Check : std::uint8_t { Blank, Faint, Inverted, OffCentre, Outlier };
inline constexpr std::size_t kChecks = 5;
inline constexpr std::array<Check, kChecks> kAllChecks{Check::Blank, Check::Faint, Check::Inverted,
                                                       Check::OffCentre, Check::Outlier};

std::string_view nameOf(Check check);

// A measure in thousandths as text with three decimals ("1.250").
std::string thousandthsText(std::uint64_t thousandths);

// An image a check flags, with its measure.
struct Flag {
    std::uint32_t index = 0;
    Check check = Check::Blank;
    std::uint64_t thousandths = 0;  // the measure, in thousandths rounded down

    auto operator<=>(const Flag&) const = default;
};

// The flags of one check, most telling first: the faintest, the farthest off centre or from
// their class's average; blank and inverted ones (and ties) by number.
std::vector<Flag> mostTelling(const std::vector<Flag>& flags, Check check);

// The value every byte has, for an image of two bytes or more whose bytes all have one;
// nothing otherwise (a one-byte image has nothing to be blank against).
std::optional<std::uint8_t> blankValue(std::span<const std::uint8_t> image);

// An image's background: the lower median of its outermost ring of pixels, in every plane
// (all of a plane under 3 pixels wide or high); 0 for an image of no byte.
std::uint8_t ringBackground(std::span<const std::uint8_t> image, const ImageShape& shape);

// The lower median of counts of the values 0-255 (0 for no value).
std::uint8_t lowerMedian(const std::array<std::uint64_t, 256>& counts);

// Whether an image has pixels inside its ring, so that its ring can be its background: at
// least 3 x 3 pixels. The ring of a smaller image is the whole image.
bool hasInside(const ImageShape& shape);

// Whether two backgrounds lie on either side of mid-grey (0-127 dark, 128-255 light).
bool onOtherSides(std::uint8_t a, std::uint8_t b);

// What differs from the set's background: each byte weighs its distance from it.
struct Ink {
    std::uint64_t total = 0;
    // The weights times each pixel's centre in half pixels from the left and top edges
    // (2x + 1, 2y + 1), so that the centre of mass is exact: atX / total half pixels.
    Wide atX = 0;
    Wide atY = 0;
};

Ink inkOf(std::span<const std::uint8_t> image, const ImageShape& shape, std::uint8_t background);

// Faint: 8 x ink under the class's median ink. The measure: ink / median.
bool isFaint(std::uint64_t ink, std::uint64_t classMedian);
std::uint64_t faintThousandths(std::uint64_t ink, std::uint64_t classMedian);

// Off-centre: the ink's centre of mass more than 1/5 of the width from the image's centre
// across, or more than 1/5 of the height up or down. The measure: the larger of the two
// offsets as a fraction of its side.
struct Offset {
    bool off = false;
    std::uint64_t thousandths = 0;
};
Offset offsetOf(const Ink& ink, const ImageShape& shape);

// Sum over the bytes of (count x byte - sum)^2, `sums` the class's sums by byte and `count`
// its images: the squared distance to the class's average image, times count^2.
Wide scaledSquares(std::span<const std::uint8_t> image, std::span<const std::uint64_t> sums,
                   std::uint64_t count);

// The root-mean-square byte difference from the class's average image, in thousandths
// rounded down: floor(1000 x sqrt(scaled / (count^2 x bytes))).
std::uint32_t rmsThousandths(Wide scaled, std::uint64_t count, std::uint64_t bytes);

// The lower median of `values` (reordered); 0 for none.
std::uint64_t lowerMedian(std::vector<std::uint64_t>& values);

// The upper Tukey fence of a class's distances: Q3 + 3 (Q3 - Q1), the quartiles the values at
// ranks floor((n - 1) / 4) and ceil(3 (n - 1) / 4) of the n sorted distances, from 0.
struct Fence {
    std::uint64_t q1 = 0;
    std::uint64_t q3 = 0;
    std::uint64_t fence() const { return q3 + 3 * (q3 - q1); }
};
Fence fenceOf(std::vector<std::uint32_t>& distances);  // reordered

}  // namespace tesselo
