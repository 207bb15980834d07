// Images projected on a few orthonormal directions of a set's greatest spread (its leading
// principal components, found by subspace iteration), each coordinate kept in whole steps.
// A projection never lengthens a difference, so the distance of two projections, less a
// stated margin for floating point and the steps, is a true lower bound of the distance of
// the images: a pair whose bound passes a limit cannot be within it, and every pair that may
// be is measured exactly in integers.
#pragma once

#include "measure/Kernels.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kBoundDims = 32;
// A coordinate in whole steps, at most kCoordSteps either side of the mean: the sum of a
// pair's squared differences over kBoundDims dimensions is exact in 32 bits
// (32 x 8190^2 < 2^31).
using Coord = std::int16_t;
inline constexpr std::int32_t kCoordSteps = 4095;
// A pair's bound: that sum, in squared steps.
using Bound = std::uint32_t;
inline constexpr Bound kNoLimit = INT32_MAX;  // no pair's bound exceeds it
// Images past this size are searched without projections: their directions would take more
// memory than a search is allowed.
inline constexpr std::uint32_t kMaxBoundedBytes = 16384;

struct Basis {
    std::uint32_t dims = 0;
    std::uint32_t imageBytes = 0;
    std::uint32_t paddedBytes = 0;  // to whole vectors, the rest zero
    std::vector<float> mean;        // paddedBytes
    std::vector<float> rows;        // dims x paddedBytes
    // How much longer a projection may be than what it projects (rows not quite
    // orthonormal in float), and per unit of an image's centred norm, how far its float
    // projection may be from the exact one.
    double stretch = 1;
    double slack = 0;
    // A coordinate's step, from the largest centred norm of the set's sample with room to
    // spare; a coordinate further out than kCoordSteps is kept at kCoordSteps, which only
    // makes a bound lower.
    double step = 1;
};
// The directions of `count` images of `imageBytes` each, one after the other in `bytes`.
Basis basisOf(std::span<const std::uint8_t> bytes, std::uint32_t count, std::uint32_t imageBytes);

// Pairs of dimensions, the last perhaps half empty.
inline std::uint32_t dimPairs(std::uint32_t dims) {
    return (dims + 1) / 2;
}

// Images [0, count) of `bytes` projected: coordinates in steps, by pairs of dimensions,
// each image's two side by side (count padded to whole vectors, with a vector of zeros past
// the last image; an odd last dimension has a partner of zeros), and each image's centred
// norm, rounded up.
struct Projected {
    std::uint32_t count = 0;
    std::size_t stride = 0;  // images a pair of dimensions
    std::vector<Coord> coords;
    std::vector<double> norms;
    double largestNorm = 0;

    std::size_t index(std::uint32_t d, std::uint32_t i) const {
        return (d / 2 * stride + i) * 2 + d % 2;
    }
    Coord at(std::uint32_t d, std::uint32_t i) const { return coords[index(d, i)]; }
    // Image i's coordinates in `dims` dimensions, with the zero partner of an odd last one.
    const Coord* pointOf(std::uint32_t i, std::uint32_t dims, std::vector<Coord>& out) const {
        out.resize(std::size_t{dimPairs(dims)} * 2);
        for (std::uint32_t d = 0; d < out.size(); ++d) out[d] = at(d, i);
        return out.data();
    }
};
void project(const Basis& basis, const std::uint8_t* bytes, std::uint32_t count, Kernel kernel,
             unsigned threads, Projected& projected);

// The largest bound a pair may have and still be within `squares` of each other, where
// `norms` is the sum of the two images' centred norms (or a bound of it); kNoLimit when
// `squares` is UINT64_MAX (no limit yet) or the limit is past every bound.
Bound boundLimit(const Basis& basis, std::uint64_t squares, double norms);

}  // namespace tesselo
